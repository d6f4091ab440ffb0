// The properties window's sheets as windows: each sheet a modeless dialog
// owned by the main window with a notebook of its pages, shown without
// taking the activation. The windows are thin: every page window writes
// its controls from its page's logic (propertypages/core) and hands what
// the user does back to it.
#pragma once

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "propertypages/PropSheetMgr.h"

class wxNotebook;

// Posted to the main window when F7 is pressed in the properties window:
// the main window passes it on to the active view.
wxDECLARE_EVENT(EVT_PROPERTIES_NEXT, wxCommandEvent);

// Makes the manager build its sheets' windows as children of `owner`, and
// show the pages' messages in boxes.
void RegisterPropertySheetWindows(wxWindow* owner);

class CPropertiesSheetDialog : public wxDialog, public ISheetWindow {
 public:
  CPropertiesSheetDialog(wxWindow* owner, CPropertiesPropSheet& sheet);
  ~CPropertiesSheetDialog() override;

  CPropertiesPropSheet& GetSheet() const { return m_sheet; }
  wxNotebook* GetNotebook() const { return m_notebook; }
  // The page window of a page kind, or null.
  wxWindow* FindPageWindow(int pageKind) const;

  // ---- ISheetWindow ----
  void ShowAt(int x, int y, int width, int height) override;
  void HideSheet() override;
  void GetSheetRect(int& x, int& y, int& width, int& height) const override;
  bool IsSheetShown() const override { return m_onScreen; }
  void SelectPageIndex(int index) override;
  void FocusActivePage() override;
  void OnSheetGone() override;

  // The toolkit's idle time visits every window of the program after each
  // input; a hidden sheet (every one but the sheet on the screen) and its
  // pages' many controls have nothing to do then, and take up their idle
  // work when the sheet is shown.
  bool SendIdleEvents(wxIdleEvent& event) override;

 private:
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnShowNotice(wxShowEvent& event);
  void OnSizeChanged(wxSizeEvent& event);
  // Where a sheet comes up that was never placed.
  wxPoint DefaultPlace() const;
  // Moved just enough to lie inside the screen's work area.
  wxPoint InsideScreen(wxPoint at) const;

  CPropertiesPropSheet& m_sheet;
  wxNotebook* m_notebook = nullptr;
  bool m_selecting = false;
  bool m_sheetGone = false;
  // The manager wants it on the screen. The toolkit's own flag can lag: a
  // map notice that arrives after a quick hide marks it shown again.
  bool m_onScreen = false;
  int m_focusAsked = 0;  // FocusActivePage calls so far
  // Where the keyboard goes back to when a page turn brings this window to
  // the front (see SelectPageIndex).
  wxWeakRef<wxWindow> m_giveBack;
  int m_giveBackAsked = 0;
  std::chrono::steady_clock::time_point m_giveBackUntil;
  // Tells whether the user's last input was a key or a pointer button.
  std::unique_ptr<wxEventFilter> m_lastInput;
};
