// The editor's main window: menus with images, the tool bar, the status bar
// with its lock, the painted background behind the project windows, the
// commands that are not tied to a document, files from outside (a second
// start, dropped files), the database's status messages, and the close
// sequence.
#pragma once

#include <wx/docview.h>
#include <wx/mdi.h>

#include <string>
#include <vector>

#include "../core/ShellCore.h"
#include "services/CommandIds.h"

class CChildFrame;
class CEditorDoc;
class wxFileHistory;
class wxHtmlHelpController;

// Database status (second parameter of the database's state message).
enum : long {
  DBSTATE_NOT_AVAILABLE = 0x8018,
  DBSTATE_IDLE = 0x8019,
  DBSTATE_LOADING = 0x801A,
  DBSTATE_BACKUP = 0x801B,
  DBSTATE_RESTORE = 0x801C,
};

class CMainFrame : public wxMDIParentFrame, public ICloseSteps {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Pane 0 with the lock (kept against menu prompts until unlocked), panes
  // 1 to 3 plain.
  void SetStatusPaneText(const std::string& text, int pane, bool lock);
  std::string GetStatusPaneText(int pane) const;
  bool IsStatusLocked() const { return m_statusLocked; }
  void OnDatabaseStatus(long state);
  bool IsDatabaseIdle() const { return m_databaseIdle; }

  std::vector<CChildFrame*> GetChildFrames() const;
  CChildFrame* FindChildFrame(const CEditorDoc* document) const;
  CChildFrame* GetActiveChildFrame() const;
  CEditorDoc* GetActiveDocument() const;
  CChildFrame* AddDocumentFrame(std::unique_ptr<CEditorDoc> document);
  void OnChildClosing(CChildFrame* child);
  void UpdateMenus();
  wxFileHistory* GetFileHistory() const { return m_history; }
  wxHtmlHelpController* GetHelp() const { return m_help; }
  // The background behind the project windows (grey with a centred picture).
  const wxBitmap& GetBackgroundPicture() const { return m_picture; }

  // ---- close sequence steps ----
  bool SaveAllModified() override;
  void CloseHelpWindow() override;
  void SaveToolbarState() override;
  void DestroyToolWindows() override;
  void ShowClosingStatus() override;
  void WaitForGalleryLoader() override;
  void DestroyGallery() override;
  void CloseDocumentsAndWindow() override;
  void StopDatabaseLoader() override;
  void DestroyDatabase() override;
  void RunPendingSessionAction(int action) override;
  // The order the close ran in (diagnostics and tests).
  const std::vector<std::string>& GetCloseTrace() const { return m_closeTrace; }

  void OnHelp();

 protected:
  void DoGiveHelp(const wxString& text, bool show) override;

 private:
  void BuildMenus();
  void BuildBars();
  void OnClose(wxCloseEvent& event);
  // Cut, copy, paste and delete of the focused pane (ask: only whether it
  // would run them now).
  bool RunPaneEditCommand(int id, bool ask);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnRecentFile(wxCommandEvent& event);
  void OnDropFiles(wxDropFilesEvent& event);
  void OnBackgroundPaint(wxPaintEvent& event);
  void OnBackgroundSize(wxSizeEvent& event);
  void ToggleSetting(const char* name);
  void ExportGallery();
  void PassPropertiesNext();
  void ImportGallery();

  wxFileHistory* m_history = nullptr;
  wxHtmlHelpController* m_help = nullptr;
  wxBitmap m_picture;
  bool m_statusLocked = false;
  bool m_databaseIdle = true;
  bool m_closing = false;
  std::vector<CChildFrame*> m_children;
  std::vector<std::string> m_closeTrace;
};
