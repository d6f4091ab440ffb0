// The page protocol of the properties window and the sheet that holds the
// pages of one sheet kind. No wxWidgets here: every page is a plain class
// that keeps the values its controls show; the window layer
// (propertypages/ui) draws controls over it, pushes what the user types into
// it and rewrites its controls when the page says it changed.
//
// A page's life on a sheet:
//   UpdateFromSelection  reload from the manager's selection (set-active,
//                        every new selection, a tab switch);
//   OnKillActive         the page is left (tab switch, new selection,
//                        window hidden, focus gone): submit typed edits;
//   ShowsObject          whether a model object is one the page shows;
//   UpdateFromCommand    an executed, undone or redone command: refresh
//                        what it changed; false for kinds the page ignores;
//   DropPendingEdits     the shown objects left the model: forget typed
//                        edits without submitting them;
//   Forget               the document closes: drop every pointer.
// Submitting: build the command, run it on the remembered history with
// record = true, refresh, broadcast with the manager as sender; a refused
// command is deleted and logged "<class> submit failed" at level 4.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/PropertyPageKinds.h"

class CCommand;
class CCommandList;
class CDataElement;
class CDeviceElement;
class CPageElement;
class IViewDocument;

// Page kinds: services/PropertyPageKinds.h (the views ask for pages by them).

// Sheet kinds: one sheet per kind, picked by the selection.
enum enumSheetKind : int {
  SHEET_EMPTY = 0,
  SHEET_BUTTON = 1,
  SHEET_PANEL = 2,
  SHEET_PAGE = 3,
  SHEET_SYSTEM = 4,
  SHEET_DEVICE = 5,
  SHEET_FIRMKEY = 6,
  SHEET_PANEL_PLAIN = 7,  // no selection leads here
  SHEET_ESCIENT = 8,
  SHEET_LUTRON = 9,
  SHEET_IMERGE = 10,
  SHEET_WMCE = 11,
  SHEET_COUNT = 12,
};

// Messages a page shows (an unreadable image, a refused label); the GUI
// shows a box, tests record them.
class IPropertyMessages {
 public:
  virtual ~IPropertyMessages() = default;
  virtual void ShowPropertyMessage(const std::string& text) = 0;
};

// What a page needs of the manager that owns its sheet.
class IPageOwner {
 public:
  virtual ~IPageOwner() = default;
  virtual void GetSelection(CDeviceElement*& device, CPageElement*& page,
                            CDataElement*& element) const = 0;
  // The document of the selection (the active view's).
  virtual IViewDocument* GetSelectionDocument() const = 0;
  virtual void PreviewLabelText(const std::string& text) = 0;
  // The sender of the pages' broadcasts, which the manager ignores.
  virtual void* GetBroadcastSender() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

class CPropertyPage {
 public:
  CPropertyPage(IPageOwner& owner, int pageKind, const char* title);
  virtual ~CPropertyPage() = default;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  int GetPageKind() const { return m_kind; }
  const std::string& GetTitle() const { return m_title; }

  virtual void UpdateFromSelection() {}
  virtual bool ShowsObject(const void* /*object*/) const { return false; }
  virtual bool UpdateFromCommand(CCommand* /*command*/) { return false; }
  virtual void OnKillActive() {}
  virtual void DropPendingEdits() {}
  virtual void Forget();

  // The window layer rewrites the page's controls when this runs.
  void SetRefreshListener(std::function<void()> listener) { m_refresh = std::move(listener); }
  IViewDocument* GetDocument() const { return m_document; }
  CCommandList* GetHistory() const { return m_history; }
  IPageOwner& GetOwner() const { return m_owner; }

 protected:
  // Takes the selection's document and its history.
  void TakeDocument();
  // Runs the command recorded; on success broadcasts it (manager as
  // sender) and gives true; a refused command is deleted and logged.
  bool Submit(std::unique_ptr<CCommand> command, const char* className, const char* method);
  void Refresh() const {
    if (m_refresh) m_refresh();
  }

  IPageOwner& m_owner;
  IViewDocument* m_document = nullptr;
  CCommandList* m_history = nullptr;

 private:
  int m_kind;
  std::string m_title;
  std::function<void()> m_refresh;
};

// A page of a kind that has no editor in this build yet: it shows nothing
// and handles no command, so the sheet keeps its tabs in their order.
class CPendingPropPage : public CPropertyPage {
 public:
  CPendingPropPage(IPageOwner& owner, int pageKind, const char* title)
      : CPropertyPage(owner, pageKind, title) {}
};

// The window of one sheet, as the manager drives it (the GUI's dialog;
// null headless).
class ISheetWindow {
 public:
  virtual ~ISheetWindow() = default;
  // Placed with its top-left corner at (x, y) and shown without taking the
  // activation; width and height above 0 resize it first.
  virtual void ShowAt(int x, int y, int width, int height) = 0;
  virtual void HideSheet() = 0;
  virtual void GetSheetRect(int& x, int& y, int& width, int& height) const = 0;
  // On screen now (its rectangle is where the user sees it).
  virtual bool IsSheetShown() const { return false; }
  // The sheet's active page changed (by kind request): bring its tab forward.
  virtual void SelectPageIndex(int index) = 0;
  virtual void FocusActivePage() = 0;
  // The sheet goes before its window (the manager ends first): the window
  // lets go of its pages at once and never reaches the sheet again.
  virtual void OnSheetGone() = 0;
};

// One sheet: its pages in tab order and the active one.
class CPropertiesPropSheet {
 public:
  CPropertiesPropSheet(int kind, IPageOwner& owner);
  ~CPropertiesPropSheet();
  CPropertiesPropSheet(const CPropertiesPropSheet&) = delete;
  CPropertiesPropSheet& operator=(const CPropertiesPropSheet&) = delete;

  int GetKind() const { return m_kind; }
  const std::string& GetTitle() const { return m_title; }
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* FindPage(int pageKind) const;
  int GetActivePageIndex() const { return m_active; }
  CPropertyPage* GetActivePage() const { return GetPage(m_active); }
  // 0 when no page or the empty page is active.
  int GetActivePageKind() const;

  // Nothing when that kind is active; else the page of that kind, or the
  // first page, becomes active (the old page is left first, the new one
  // reloads).
  void SetActivePageKind(int pageKind);
  // A tab chosen in the window.
  void SetActivePageIndex(int index);
  void RefreshActivePage();
  void CommitActivePage();
  void DropPendingEdits();
  void ForgetObjects();
  bool ShowsObject(const void* object) const;
  bool UpdateFromCommand(CCommand* command);

  void SetWindow(ISheetWindow* window) { m_window = window; }
  ISheetWindow* GetWindow() const { return m_window; }

 private:
  int m_kind;
  std::string m_title;
  std::vector<std::unique_ptr<CPropertyPage>> m_pages;
  int m_active = 0;
  ISheetWindow* m_window = nullptr;
};
