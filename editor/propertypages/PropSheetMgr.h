// The properties window manager: one process-wide instance that follows
// the selection of the active view (the page canvas or the device tree),
// owns the twelve sheets (one per sheet kind), shows the one that fits the
// selection at the window's stored position, and hands every document
// broadcast to the shown page so that it follows edits, Undo and Redo.
//
// The sheets are headless (core/PropertyPage.h). The window layer registers
// a factory that gives each sheet its window (SetSheetWindowFactory);
// without one the manager works the same with no windows (tests).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/PropertyPage.h"

class IPropertySelectionView;
class CDataManager;

// The sheet that fits a selection; hardKeys: bring the hard-keys page
// forward afterwards.
struct tagSheetChoice {
  int kind = SHEET_EMPTY;
  bool hardKeys = false;
  bool operator==(const tagSheetChoice&) const = default;
};

// Sheet for a device-tree selection kind, an enumTreeKind (device: the
// selected device, for the keys item, which goes by the device's type).
tagSheetChoice ChooseTreeSheet(int treeKind, CDeviceElement* device);
// Sheet for a canvas selection kind, an enumCanvasKind.
tagSheetChoice ChooseCanvasSheet(int canvasKind, CPageElement* page, CDataElement* element);

// Where a sheet of `width` x `height` comes up when asked for (x, y): moved
// just enough to lie inside the work area, so that a taller sheet replacing
// a shorter one never runs off the screen; a sheet larger than the area
// keeps its top-left corner on it.
void KeepSheetInArea(int& x, int& y, int width, int height, int areaX, int areaY, int areaWidth,
                     int areaHeight);

class CPropSheetMgr : public IPageOwner {
 public:
  using SheetWindowFactory = std::function<ISheetWindow*(CPropertiesPropSheet& sheet)>;

  static CPropSheetMgr* GetInstance();
  static bool HasInstance();
  // Writes "Property Position X" and "Property Position Y" and deletes the
  // manager.
  static void DestroyInstance();
  // The window layer's factory; the windows it makes belong to the main
  // window and call ForgetSheet when they end.
  static void SetSheetWindowFactory(SheetWindowFactory factory);

  // Builds the twelve sheets once (false when already built or a window
  // could not be made); until then nothing below acts.
  bool CreateSheets();
  bool AreSheetsCreated() const { return m_created; }

  bool IsVisible() const { return m_visible; }
  // Hiding submits what is typed first.
  void Show(bool show);
  void SetActiveView(IPropertySelectionView* view, int kind);
  IPropertySelectionView* GetActiveView() const { return m_activeView; }
  int GetActiveViewKind() const { return m_activeKind; }
  // Picks and shows the sheet for the active view's selection.
  void UpdatePropertySheet();
  void SetActivePage(int pageKind);
  void SetFocusToSheet();
  CPropertiesPropSheet* GetCurrentSheet() const { return m_current; }
  CPropertiesPropSheet* GetSheet(int kind) const;
  // Submits pending typed edits of the shown page.
  void CommitActivePage();
  // A document's broadcast after its views. A closing document sends no
  // sender and hint 0 (object: the document, or null for any).
  void OnUpdate(void* sender, int hint, void* object);
  // A sheet's window ends (with the main window): the manager stops acting.
  void ForgetSheet(CPropertiesPropSheet* sheet);

  int GetPositionX() const { return m_x; }
  int GetPositionY() const { return m_y; }
  void SetPosition(int x, int y) {
    m_x = x;
    m_y = y;
  }
  void SetMessageSink(IPropertyMessages* sink) { m_messages = sink; }

  // ---- IPageOwner ----
  void GetSelection(CDeviceElement*& device, CPageElement*& page,
                    CDataElement*& element) const override;
  IViewDocument* GetSelectionDocument() const override { return m_document; }
  void PreviewLabelText(const std::string& text) override;
  void* GetBroadcastSender() override { return this; }
  void ShowMessage(const std::string& text) override;

 private:
  CPropSheetMgr();
  ~CPropSheetMgr() override;
  void ShowSheet(int kind, int pageKind);
  void Present(CPropertiesPropSheet* sheet, bool keepSize);
  void ForgetDocument(void* document);
  // After a broadcast the views have already moved their selections: the
  // window turns to what the active view selects now, unless that is what
  // was just removed (`gone`).
  void FollowActiveView(const void* gone);
  CDataManager* CommandConfiguration(CCommand* command) const;

  bool m_created = false;
  bool m_visible = false;
  IPropertySelectionView* m_activeView = nullptr;
  int m_activeKind = 0;
  std::unique_ptr<CPropertiesPropSheet> m_sheets[SHEET_COUNT];
  CPropertiesPropSheet* m_current = nullptr;
  CDeviceElement* m_device = nullptr;
  CPageElement* m_page = nullptr;
  CDataElement* m_element = nullptr;
  IViewDocument* m_document = nullptr;
  IPropertyMessages* m_messages = nullptr;
  int m_x = 0;
  int m_y = 0;
};
