// The device-function list of the device function browser: a drag source
// of IR code database functions (drag code 24).
#pragma once

#include <wx/listbox.h>

#include <string>

#include "DragObject.h"

// What the list needs of its browser and of the IR code database.
class IFunctionsListOwner {
 public:
  virtual ~IFunctionsListOwner() = default;
  virtual std::string GetBrand() = 0;
  virtual std::string GetDevice() = 0;
  virtual std::string GetModel() = 0;
  // The function's IR code text and whether it is a protected code.
  virtual void GetIRCode(const std::string& brand, const std::string& device,
                         const std::string& model, const std::string& function, std::string& code,
                         bool& protectedCode) = 0;
  // The function's stored duration in milliseconds.
  virtual int GetDuration(const std::string& brand, const std::string& device,
                          const std::string& model, const std::string& function) = 0;
};

class CFunctionsListBox : public wxListBox, public IEditorDragSource {
 public:
  CFunctionsListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
  void SetOwnerDialog(IFunctionsListOwner* owner) { m_owner = owner; }
  void DoBeginDrag() override {}

  // The payload of a drag of the given entry (what the drag carries).
  CDeviceFunctionOleDragObject MakeDragObject(int item, bool shiftDown);

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);

  IFunctionsListOwner* m_owner = nullptr;
  int m_pressedItem = wxNOT_FOUND;
  wxPoint m_pressedAt;
  bool m_shiftAtPress = false;
};
