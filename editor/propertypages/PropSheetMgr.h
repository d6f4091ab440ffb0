// The properties window manager: a process-wide singleton that follows the
// selection of one active view (1 the page canvas, 2 the device tree) and
// shows one of twelve property sheets. The sheets themselves are not built
// yet: the manager keeps its state and position and answers every call, so
// the shell and the views can call it today.
#pragma once

#include <string>

// One property sheet as the manager's callers see it.
class CPropertiesPropSheet {
 public:
  explicit CPropertiesPropSheet(int kind) : m_kind(kind) {}
  virtual ~CPropertiesPropSheet() = default;
  int GetSheetKind() const { return m_kind; }
  // Kind of the active page; 0 when no page or the empty page is active.
  virtual int GetActivePageKind() const { return m_activePage; }
  void SetActivePageKind(int kind) { m_activePage = kind; }
  // Reloads the active page from the manager's selection.
  virtual void ReloadActivePage() { ++m_reloads; }
  int GetReloadCount() const { return m_reloads; }

 private:
  int m_kind;
  int m_activePage = 0;
  int m_reloads = 0;
};

class CPropSheetMgr {
 public:
  static CPropSheetMgr* GetInstance();
  // Writes "Property Position X" and "Property Position Y" and deletes the
  // manager.
  static void DestroyInstance();
  static bool HasInstance();

  // Builds the twelve sheets once; until then the calls below that show or
  // pick a sheet have no effect.
  void CreateSheets();
  bool AreSheetsCreated() const { return m_created; }

  bool IsVisible() const { return m_visible; }
  void Show(bool show);
  // kind: 1 the page canvas, 2 the device tree.
  void SetActiveView(void* view, int kind);
  void* GetActiveView() const { return m_activeView; }
  int GetActiveViewKind() const { return m_activeKind; }
  void UpdatePropertySheet();
  void SetActivePage(int pageKind);
  void SetFocusToSheet();
  CPropertiesPropSheet* GetCurrentSheet() const { return m_current; }
  // A document's broadcast after its views (a closing document: no sender,
  // hint 0).
  void OnUpdate(void* sender, int hint, void* object);
  void PreviewLabelText(const std::string& text);

  // Window position, restored at creation and stored at destruction.
  int GetPositionX() const { return m_x; }
  int GetPositionY() const { return m_y; }
  void SetPosition(int x, int y) {
    m_x = x;
    m_y = y;
  }
  int GetUpdateCount() const { return m_updates; }
  int GetLastHint() const { return m_lastHint; }
  const std::string& GetPreviewText() const { return m_preview; }

 private:
  CPropSheetMgr();
  ~CPropSheetMgr();

  bool m_created = false;
  bool m_visible = false;
  void* m_activeView = nullptr;
  int m_activeKind = 0;
  CPropertiesPropSheet* m_current = nullptr;
  CPropertiesPropSheet* m_sheets[12] = {};
  int m_x = 0;
  int m_y = 0;
  int m_updates = 0;
  int m_lastHint = 0;
  std::string m_preview;
};
