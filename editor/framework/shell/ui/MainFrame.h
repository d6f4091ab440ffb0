// The editor's main window: menus with images, the main tool bar and the
// object and layout toolboxes (dockable, their places kept between runs),
// the status bar with its lock, the painted background behind the project windows, the
// commands that are not tied to a document, files from outside (a second
// start, dropped files), the database's status messages, and the close
// sequence.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/docview.h>
#include <wx/mdi.h>

#include <string>
#include <vector>

#include "../core/MainCommands.h"
#include "../core/ShellCore.h"
#include "services/CommandIds.h"

class CChildFrame;
class CEditorDoc;
class wxFileHistory;
class wxHtmlHelpController;
class wxAuiToolBar;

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
  // 1 to 3 plain (element kind, position, size), 4 to 6 the lock keys.
  static constexpr int STATUS_PANES = 7;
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

  // ---- the keyboard ----
  // F6, Shift+F6: the keyboard to the next (previous) pane of the active
  // project: its device tree, its page canvas, the properties window while
  // it is shown. False when no project is open.
  bool MoveToNextPane(bool backwards);
  // Ctrl+F6, Ctrl+Tab (with Shift: backwards): the next project window,
  // its device tree taking the keyboard. False when there is no other.
  bool ActivateNextProject(bool backwards);
  // A key of this window's menus pressed in one of its tool windows runs
  // the command as here; false when the key is no menu key or stays with
  // the window it was pressed in.
  bool RunMenuKeyFrom(wxWindow* focus, const wxKeyEvent& key);
  wxFileHistory* GetFileHistory() const { return m_history; }
  wxHtmlHelpController* GetHelp() const { return m_help; }
  // F1: the help book's page of the focused window (or of the nearest
  // window around it that has one).
  void ShowHelpFor(wxWindow* focus);
  // Opens the help book on a page ("file.html" or "file.html#anchor").
  void ShowHelpPage(const std::string& page);
  // The background behind the project windows (grey with a centred picture).
  const wxBitmap& GetBackgroundPicture() const { return m_picture; }
  // The grey area with the picture, shown while no project is open.
  wxWindow* GetBackground() const { return m_background; }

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

  void OnHelp();
  bool EnsureHelpBook();
  // The help window keeps the place and size the user gave it; a first
  // one comes up large, over this window.
  void KeepHelpWindowPlace();

  // The three tool bars: the main one, the object toolbox and the layout
  // toolbox, each a pane of the frame's dock manager.
  wxAuiToolBar* GetMainToolBar() const { return m_mainBar; }
  // The tool-bar resources the main tool bar shows: the start's, and the
  // project tool bar that a project window loads when it opens.
  enum : int { IDR_MAINFRAME = 128, IDR_PROJECT_TOOLBAR = 129 };
  // Replaces the main tool bar's tools with a resource's; false for a
  // resource the frame does not have.
  bool LoadMainToolBar(int resource);
  wxAuiToolBar* GetObjectToolbox() const { return m_objectBar; }
  wxAuiToolBar* GetLayoutToolbox() const { return m_layoutBar; }
  wxAuiManager& GetDockManager() { return m_dock; }
  bool IsBarShown(wxAuiToolBar* bar);
  // Where the bars were and whether they were shown, as the last close
  // saved it (start-up, after the command line's project).
  void RestoreToolbarState();
  // The registry key and value of the saved tool-bar state.
  static std::string GetToolbarStateKey();
  static constexpr const char* TOOLBAR_STATE_VALUE = "Layout";

 protected:
  void DoGiveHelp(const wxString& text, bool show) override;

 private:
  void BuildMenus();
  void BuildBars();
  void OnClose(wxCloseEvent& event);
  wxAuiToolBar* MakeBar(long id, const struct tagToolDef* tools, size_t count);
  void AddTools(wxAuiToolBar* bar, const struct tagToolDef* tools, size_t count);
  // A command of a pane: the focused one or the active project's canvas as
  // the command table routes it (ask: only whether it would run now).
  wxWindow* GetRoutedPane(int command) const;
  bool RunPaneCommand(int command, bool ask);
  bool IsPaneCommandChecked(int command);
  // The state the command table's rules read, now.
  tagMainUiState MakeUiState();
  void UpdateLockIndicators();
  void ToggleBar(wxAuiToolBar* bar);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnRecentFile(wxCommandEvent& event);
  void OnDropFiles(wxDropFilesEvent& event);
  // The background in place of the project windows' area (`none`: no
  // project window is open), or that area again.
  void ShowBackground(bool none);
  void ToggleSetting(const char* name);
  void ExportGallery();
  void PassPropertiesNext();
  void ImportGallery();

  wxAuiManager m_dock;
  wxAuiToolBar* m_mainBar = nullptr;
  wxAuiToolBar* m_objectBar = nullptr;
  wxAuiToolBar* m_layoutBar = nullptr;
  int m_mainResource = 0;  // the tool-bar resource the main bar shows
  wxFileHistory* m_history = nullptr;
  wxHtmlHelpController* m_help = nullptr;
  wxFrame* m_helpFrame = nullptr;  // the help window placed last
  wxRect m_helpRect;               // where it was when last closed
  wxBitmap m_picture;
  wxWindow* m_background = nullptr;
  bool m_statusLocked = false;
  bool m_databaseIdle = true;
  bool m_closing = false;
  std::vector<CChildFrame*> m_children;
};
