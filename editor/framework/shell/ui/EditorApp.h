// The editor application: start-up in the specified order, a single running
// instance that takes files from later starts, the services the views and
// documents reach (IEditorServices, IDocumentHost), the file commands of the
// application, and the exit.
#pragma once

#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "../core/EditorDoc.h"
#include "../core/ShellCore.h"
#include "../core/StartupLoaders.h"
#include "WxPrompt.h"
#include "dialogs/common/SmallDialogs.h"
#include "misc/ProductTable.h"
#include "misc/StagingFolder.h"
#include "services/host/ViewHost.h"

class CMainFrame;
class CClipboard;
class CSingleInstance;
class CSessionWatch;

class CEditorApp : public wxApp,
                   public IEditorServices,
                   public IDocumentHost,
                   public IWorkerRunner,
                   public IExitSteps {
 public:
  CEditorApp();
  ~CEditorApp() override;

  bool OnInit() override;
  int OnExit() override;
  // F1 anywhere, in modal dialogs too: the help page of the focused window.
  // Every other top-level window, on its first show, takes the size of its
  // contents and comes up over its owner or the main window.
  int FilterEvent(wxEvent& event) override;

  CMainFrame* GetMainFrame() const { return m_frame; }
  // The button chooser over the open projects (the gallery's button
  // import); null when cancelled or no project is open.
  CButtonElement* SelectGalleryButton(wxWindow* parent);
  CEditorDoc* GetSystemDocument() const { return m_systemDocument.get(); }
  const tagAppFolders& GetFolders() const { return m_folders; }
  CStartupLoaders& GetLoaders() { return m_loaders; }
  bool IsSystemDocumentLoading() const { return m_systemLoading; }
  void SetDatabaseReady(bool ready) { m_databaseReady = ready; }
  // The text a later start forwarded (opens the file it names).
  void OnForwardedText(const std::string& text);
  // Why the start ended, when it did.
  const std::string& GetStartError() const { return m_startError; }
  // True when this start found a running editor and handed its arguments
  // over; kept beyond the application object.
  static bool HandedOver() { return ms_handedOver; }

  // ---- commands of the application ----
  CEditorDoc* NewDocumentWithDCT(int code);
  void OnFileNew();
  void OnFileOpen();
  CEditorDoc* OpenDocumentFile(const std::string& path);
  CEditorDoc* ImportFile(bool legacy, const std::string& path);
  void OnFileImport(bool legacy);
  void OnExtenderDiscovery();
  void OfferRecoveryProject();
  // The copies of unsaved projects that an ended session left, one
  // question each.
  void OfferUnsavedCopies();
  // Writes every modified project as a copy into the working folder's
  // "UNSAVED" (the next start offers them); the written files.
  std::vector<std::filesystem::path> KeepUnsavedProjects();
  bool HasSeveralProducts() const { return m_products.HasSeveralProducts(); }

  // ---- IEditorServices ----
  CClipboard* GetClipboard() override;
  // The jump and extender warnings as their own dialogs.
  ICommandPrompt* GetCommandPrompt() override { return &m_dialogPrompt; }
  void SetStatusText(const std::string& text) override;
  void SetStatusPosition(int x, int y) override;
  void SetStatusSize(int width, int height) override;
  void SetStatusElementKind(const std::string& text) override;
  void SetStatusElementText(const std::string& text) override;
  void ClearStatusPosition();
  void ClearStatusSize();
  void SetActivePropertyView(IPropertySelectionView* view, int kind) override;
  IPropertySelectionView* GetActivePropertyView() override;
  void UpdatePropertySheet() override;
  void SetActivePropertyPage(int pageKind) override;
  void ShowProperties(bool show) override;
  bool IsPropertiesVisible() override;
  void FocusPropertySheet() override;
  void CommitPropertyEdits() override;
  void CloseDatabaseEditors() override;
  void RefreshDatabaseViews() override;
  bool IsDatabaseReady() override { return m_databaseReady; }
  void NotifyGridSettingsChanged() override;
  void NotifyActionIconSettingsChanged() override;
  void ShowPage(IViewDocument* document, CPageElement* page) override;
  bool RunSimulator(IViewDocument* document, CPageElement* start) override;
  bool IsPageShown(IViewDocument* document, CPageElement* page) override;

  // ---- IDocumentHost ----
  const CProductTable& GetProductTable() override { return m_products; }
  CDataManager* GetSystemConfiguration() override;
  std::filesystem::path GetProgramFolder() override { return m_folders.programFolder; }
  std::filesystem::path GetWorkingFolder() override { return m_folders.workingFolder; }
  std::filesystem::path GetStagingFolder() override;
  IShellPrompt& GetPrompt() override { return m_wxPrompt; }
  IWorkerRunner* GetWorkerRunner() override;
  CSessionEndState& GetSessionState() override { return m_session; }
  void AddToRecentFileList(const std::string& path) override;
  void SetStatusText(const std::string& text, bool lock) override;
  void OnPropertiesUpdate(void* sender, int hint, void* object) override;
  void OnDeferredClose() override;

  // ---- IWorkerRunner ----
  int RunWorker(CEditorDoc& document, int kind, CDocWorker& worker) override;

  // ---- IExitSteps ----
  void DeleteClipboard() override;
  void CloseGalleryConnection() override;
  void DestroySingletons() override;
  void DestroyPropertySheets() override;
  void CloseLog() override;

  void OnMainFrameGone(CMainFrame* frame);
  void LoadRecentFiles();
  void SaveRecentFiles();

 private:
  bool FailStart(int stringId, const std::string& log);
  void OnQueryEndSession(wxCloseEvent& event);
  void OnEndSession(wxCloseEvent& event);
  // The last save folder kept aside while the session ends, and back.
  void StashLastSaveFolder();
  void RestoreLastSaveFolder();
  // ---- the session's end on Linux (session manager, signals) ----
  void WatchSession();
  void OnEndSignal(int signal);
  void OnSaveYourself(bool shutdown, int interactStyle);
  void OnSessionInteract();
  void OnSessionDie();
  void OnShutdownCancelled();
  // Runs `action` on the UI thread once no document's worker runs (the
  // model is the UI thread's alone then).
  void WhenNoWorkerRuns(std::function<void()> action);
  void OnWorkerWait(wxTimerEvent& event);
  bool AnyWorkerRunning() const;
  bool AnyProjectModified() const;
  // Ends the program at once, the unsaved projects kept as copies: by the
  // signal (0: with exit code 0).
  [[noreturn]] void EndAtOnce(int signal);
  // The folders where projects are saved (recent files, last folders) and
  // the editor's own: their leftovers of killed saves go at start-up.
  std::vector<std::filesystem::path> ProjectFolders() const;
  std::unique_ptr<CEditorDoc> MakeDocument();
  // The path an open of `given` works with: absolute, normal, cut.
  static std::string OpenPathOf(const std::string& given);
  // Whether the start offers a project before the command line's: the
  // recovery project of a failed download, unsaved copies.
  bool HasProjectToOffer() const;
  void OnTopLevelShown(wxTopLevelWindow* window);
  // The properties window's sheets: built once the start's first picture
  // is on the screen (after the project's window, when one was opened), or
  // when the window is asked for before then.
  void BuildPropertySheetsAfterFirstPaint();
  void BuildPropertySheets();
  // The recent-file list of the project opened at start-up is written once
  // the first picture is on the screen: the write waits for the disk.
  void WriteHeldRecentFiles();
  // The keys of the windows as a whole: F6 between the panes, Ctrl+F6
  // between the projects, the main window's menu keys in its tool windows.
  bool OnWindowKey(const wxKeyEvent& key);

  tagAppFolders m_folders;
  CStagingFolder m_staging;
  std::unique_ptr<CSessionWatch> m_sessionWatch;
  std::vector<std::function<void()>> m_whenNoWorker;
  wxTimer m_workerWait;
  // Copies written for a session end that allowed no question; removed
  // again when the end is called off (the projects stay open).
  std::vector<std::filesystem::path> m_sessionCopies;
  int m_endSignal = 0;  // the signal that ends the editor, once one came
  // Modal dialogs on the screen now (a session end closes the windows
  // itself only when none is).
  class CModalCount : public wxModalDialogHook {
   public:
    int count = 0;
    int Enter(wxDialog*) override {
      ++count;
      return wxID_NONE;
    }
    void Exit(wxDialog*) override { --count; }
  } m_modalCount;
  CProductTable m_products;
  CSessionEndState m_session;
  CStartupLoaders m_loaders;
  std::unique_ptr<CClipboard> m_clipboard;
  std::unique_ptr<CEditorDoc> m_systemDocument;
  // The command line's project while its open runs ahead of the windows.
  std::unique_ptr<CEditorDoc> m_startDocument;
  std::string m_startDocumentPath;
  std::unique_ptr<CSingleInstance> m_instance;
  CWxPrompt m_wxPrompt;
  CEditorCommandPrompt m_dialogPrompt;
  CMainFrame* m_frame = nullptr;
  int m_untitled = 0;
  bool m_systemLoading = false;
  bool m_sheetsBuilt = false;
  bool m_holdRecentWrite = false;     // while the start opens its project
  bool m_recentWritePending = false;  // that list, written once it is drawn
  bool m_databaseReady = true;
  bool m_logOpen = false;
  bool m_exited = false;
  std::string m_startError;
  // The top-level windows shown at least once (each is placed once).
  std::unordered_set<wxTopLevelWindow*> m_shownWindows;
  static bool ms_handedOver;
};

wxDECLARE_APP(CEditorApp);
