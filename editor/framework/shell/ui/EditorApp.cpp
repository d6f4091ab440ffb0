#include "EditorApp.h"

#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "../../DownloadJob.h"
#include "../core/SessionEnd.h"
#include "ChildFrame.h"
#include "GalleryWindowSetup.h"
#include "MainFrame.h"
#include "SessionWatch.h"
#include "SingleInstance.h"
#include "database/core/EditorDbHost.h"
#include "dialogs/app/AppDialogs.h"
#include "dialogs/common/SettingsWindows.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "framework/shell/core/ShellStrings.h"
#include "gallery/core/EditorGalleryHost.h"
#include "gallery/core/GalleryManager.h"
#include "logbrook/Logbrook.h"
#include "misc/AppFolders.h"
#include "misc/EditorRegistry.h"
#include "misc/VersionInfoReader.h"
#include "misc/pictures/ShownPictures.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamodel/ActionProperty.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/SheetWindow.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

#ifndef KP_STAGED_PROGRAM_FOLDER
#define KP_STAGED_PROGRAM_FOLDER ""
#endif

namespace {
constexpr const char* kAppKey = "Software\\Veltrin\\Veltrin Kelvora Plus\\";
constexpr const char* kCommonKey = "Software\\Veltrin\\CommonDB\\";
constexpr const char* kRecentKey = "Software\\Veltrin\\Veltrin Kelvora Plus\\Recent File List";

wxWindow* PromptParent() {
  CMainFrame* f = wxGetApp().GetMainFrame();
  return f ? static_cast<wxWindow*>(f) : nullptr;
}
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CEditorApp);

bool CEditorApp::ms_handedOver = false;

CEditorApp::CEditorApp() : m_wxPrompt(&PromptParent), m_dialogPrompt(&PromptParent) {
  SetAppName("Veltrin Kelvora Plus");
  SetVendorName("Veltrin");
  m_workerWait.SetOwner(this);
  Bind(wxEVT_TIMER, &CEditorApp::OnWorkerWait, this, m_workerWait.GetId());
}

CEditorApp::~CEditorApp() {
  m_sessionWatch.reset();
  // A start that ended early never reached OnExit: its singletons and the
  // log still go, in the same order.
  if (!m_exited) RunExitSequence(*this);
}

namespace {

void InvalidateBestSizes(wxWindow* window) {
  window->InvalidateBestSize();
  for (wxWindow* child : window->GetChildren()) InvalidateBestSizes(child);
}

// Grows the window to what its contents need now: the sizes its controls
// report before the window is on the screen can be short of what they draw.
void FitToContents(wxTopLevelWindow* window) {
  wxSizer* sizer = window->GetSizer();
  if (!sizer || window->IsMaximized()) return;
  InvalidateBestSizes(window);
  const wxSize need = window->ClientToWindowSize(sizer->GetMinSize());
  const wxSize now = window->GetSize();
  const wxSize size(std::max(need.x, now.x), std::max(need.y, now.y));
  if (size != now) window->SetSize(size);
  window->Layout();
}

tagScreenRect ToScreenRect(const wxRect& r) { return {r.x, r.y, r.width, r.height}; }

// Return answers a dialog as its affirmative button (OK) does, where the
// dialog did not name a default button itself.
void GiveDefaultButton(wxTopLevelWindow* window) {
  auto* dialog = dynamic_cast<wxDialog*>(window);
  if (!dialog || dialog->GetDefaultItem()) return;
  if (auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(dialog->GetAffirmativeId())))
    ok->SetDefault();
}

}  // namespace

void CEditorApp::OnTopLevelShown(wxTopLevelWindow* window) {
  if (!m_shownWindows.insert(window).second) return;
  window->Bind(wxEVT_DESTROY, [this, window](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == window) m_shownWindows.erase(window);
    event.Skip();
  });
  FitToContents(window);
  GiveDefaultButton(window);
  wxWindow* owner = window->GetParent() ? wxGetTopLevelParent(window->GetParent()) : nullptr;
  if (!owner || !owner->IsShown()) owner = m_frame;
  if (owner && owner->IsShown()) {
    const int index = wxDisplay::GetFromWindow(owner);
    const wxRect work =
        wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    int x = 0, y = 0;
    if (PlaceAtFirstShow(ToScreenRect(window->GetRect()), ToScreenRect(owner->GetScreenRect()),
                         ToScreenRect(work), x, y))
      window->Move(x, y);
  }
  // Some controls know their size only once the window is on the screen.
  wxWeakRef<wxTopLevelWindow> shown(window);
  CallAfter([shown] {
    if (shown) FitToContents(shown.get());
  });
}

int CEditorApp::FilterEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_SHOW && m_frame) {
    auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (window && window != m_frame && static_cast<wxShowEvent&>(event).IsShown())
      OnTopLevelShown(window);
    return Event_Skip;
  }
  if (event.GetEventType() == wxEVT_CHAR_HOOK && m_frame) {
    auto& key = static_cast<wxKeyEvent&>(event);
    if (key.GetKeyCode() == WXK_F1 && key.GetModifiers() == wxMOD_NONE) {
      m_frame->ShowHelpFor(wxWindow::FindFocus());
      return Event_Processed;
    }
    if (OnWindowKey(key)) return Event_Processed;
  }
  return Event_Skip;
}

bool CEditorApp::OnWindowKey(const wxKeyEvent& key) {
  auto* window = dynamic_cast<wxWindow*>(key.GetEventObject());
  if (!window) window = wxWindow::FindFocus();
  wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
  if (!top) return false;
  const int code = key.GetKeyCode();
  const int modifiers = key.GetModifiers();
  const bool shift = (modifiers & wxMOD_SHIFT) != 0;
  // F6 goes round the panes of the project and the properties window.
  if (code == WXK_F6 && (modifiers & ~wxMOD_SHIFT) == 0 &&
      (top == m_frame || dynamic_cast<CPropertiesSheetDialog*>(top)))
    return m_frame->MoveToNextPane(shift);
  // Ctrl+F6 and Ctrl+Tab go round the project windows.
  if ((code == WXK_F6 || code == WXK_TAB) && (modifiers & ~wxMOD_SHIFT) == wxMOD_CONTROL &&
      top == m_frame)
    return m_frame->ActivateNextProject(shift);
  return m_frame->RunMenuKeyFrom(window, key);
}

bool CEditorApp::FailStart(int stringId, const std::string& log) {
  m_startError = log;
  if (!log.empty()) KP_LOG(4, "CEditorApp::InitInstance", log);
  if (stringId) m_wxPrompt.ShowMessage(stringId, ShellString(stringId), 1);
  return false;
}

bool CEditorApp::OnInit() {
  // 1-4: the command line, the version block, settings keys, one instance.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
  tagCommandLine line = ParseCommandLine(args);
  // The toolkit has taken its own switches out by now: what is left and
  // begins with "-" is no switch of the editor's, and never a file.
  for (const std::string& a : line.unknownSwitches)
    std::fprintf(stderr, "kelvora-plus: unknown option %s (ignored)\n%s", a.c_str(), kEditorUsage);

  CVersionInfoReader version;
  CEditorRegistry::SetAppKey(kAppKey);
  CEditorRegistry::SetProductVersion(version.GetProductVersion().value_or("1.0.9.0"));
  CEditorRegistry::SetCommonDBKey(kCommonKey);

  m_folders = ResolveAppFolders(wxStandardPaths::Get().GetExecutablePath().utf8_string(),
                                KP_STAGED_PROGRAM_FOLDER);
  // Sound actions name files of the program folder's "Sounds".
  CSoundAction::SetProgramFolder(m_folders.programFolder);
  const fs::path registryFile = CEditorRegistry::GetRegistryFile();
  m_instance = std::make_unique<CSingleInstance>(registryFile.parent_path().string());
  if (m_instance->IsAnotherRunning()) {
    std::error_code here;
    if (m_instance->Forward(ForwardedOpenText(line, fs::current_path(here))))
      ms_handedOver = true;
    else
      std::fprintf(stderr, "kelvora-plus: the running editor could not be reached\n");
    m_instance.reset();
    m_startError = "another instance runs";
    return false;
  }

  // 5: a new user's settings come from the installed defaults.
  std::string error;
  if (!SeedRegistryDefaults(registryFile, m_folders.programFolder / "registry-defaults.ini",
                            CEditorRegistry::GetSettingsKey(), kCommonKey, error) ||
      !CEditorRegistry::CheckRegistryAccess())
    return FailStart(IDS_REGISTRY_ACCESS, error.empty() ? "Registry access failed" : error);

  // 6: undo what a session end stored.
  std::string dummy = CEditorRegistry::GetRegistryText("Dummy Last File Save Path");
  if (!dummy.empty()) {
    CEditorRegistry::SetRegistryText("Last File Save Path", dummy);
    CEditorRegistry::SetRegistryText("Dummy Last File Save Path", "");
  }

  // 7-10: folders and the log. Working files an older version kept in the
  // program folder come over first, the log among them.
  const tagMovedWorkingFiles moved =
      MoveOldWorkingFiles(m_folders.programFolder, m_folders.workingFolder);
  std::error_code ec;
  fs::create_directories(m_folders.workingFolder / "TEMP", ec);
  if (ec) return FailStart(0, "Unable to create TEMP_DIR_PATH folder");
  // A staging folder of this editor's own: another editor on the same
  // working folder empties only its own. Folders of editors that are gone
  // are removed on the way.
  std::string stagingError;
  const bool ownStaging = m_staging.Claim(m_folders.workingFolder, &stagingError);
  const unsigned level = CEditorRegistry::GetRegistryValue("Log Level");
  m_logOpen = logbrook::CLogbrook::Instance().Open(m_folders.workingFolder / "Message.log", level);
  KP_LOG(1, "CEditorApp::InitInstance",
         "Program folder " + m_folders.programFolder.string() + ", working folder " +
             m_folders.workingFolder.string());
  // Without one no project can be opened, saved or downloaded, and the
  // shared "DATA" would be emptied under another editor: the start ends
  // here, with the folder and the reason (the installation is not at fault).
  if (!ownStaging) {
    const fs::path data = m_folders.workingFolder / "DATA";
    m_startError = "Unable to create DATA_DIR_PATH folder: " + stagingError;
    KP_LOG(4, "CEditorApp::InitInstance", m_startError);
    m_wxPrompt.ShowMessage(IDS_STAGING_FAILED,
                           ShellFormat2(IDS_STAGING_FAILED, data.string(), stagingError), 1);
    return false;
  }
  for (const std::string& name : moved.moved)
    KP_LOG(1, "CEditorApp::InitInstance",
           "Moved " + name + " from the program folder " + m_folders.programFolder.string() +
               " into the working folder " + m_folders.workingFolder.string());
  for (const std::string& failure : moved.failed)
    KP_LOG(2, "CEditorApp::InitInstance",
           "Could not move old working file " + failure + " out of the program folder");
  // From here on a SIGTERM or SIGHUP keeps the unsaved projects first.
  WatchSession();
  // Saves that were killed left their temporary files beside the projects.
  RemoveStaleSaveLeftovers(ProjectFolders());

  // 11: the component database folder: the user's own in the working
  // folder (a database the user changes never lives where an install writes).
  {
    const fs::path own = m_folders.workingFolder / "Database";
    const fs::path old = m_folders.programFolder / "Database";
    const std::string current = CEditorRegistry::GetCommonDBRegistryText("Database Path");
    const bool pointsAtOld =
        !current.empty() && fs::path(current).lexically_normal() == old.lexically_normal();
    // A database the install ships is the user's to change: a copy of it.
    if (current.empty() || pointsAtOld)
      SeedWorkingCopy(m_folders.programFolder, m_folders.workingFolder, "Database",
                      "ComponentDatabase.db");
    if ((current.empty() || pointsAtOld) && fs::exists(own / "ComponentDatabase.db", ec))
      registry::CRegistry(registryFile).WriteText(kCommonKey, "Database Path", own.string());
  }
  irdb::SetDbHost(std::make_shared<irdb::CEditorDbHost>(
      [this](unsigned, uintptr_t, intptr_t state) {
        CallAfter([this, state] {
          if (m_frame) m_frame->OnDatabaseStatus(static_cast<long>(state));
        });
      },
      [this] { m_loaders.WaitForDatabase(); }));
  SeedWorkingGallery(m_folders.programFolder, m_folders.workingFolder);
  gallery::SetGalleryHost(std::make_shared<gallery::CEditorGalleryHost>(
      [this] { return m_folders.workingFolder; }, [this] { m_loaders.WaitForGallery(); }));
  InstallEditorGalleryWindow();

  wxInitAllImageHandlers();
  // 13-15: clipboard, products and filters.
  m_clipboard = std::make_unique<CClipboard>();
  m_products.BuildProductTable();
  m_products.BuildFileFilters();
  SetEditorServices(this);

  // 24: the hidden system document, before the windows: the project of the
  // command line loads meanwhile (below), and both unpack in the staging
  // folder.
  m_systemLoading = true;
  auto system = MakeDocument();
  bool loaded = system->OnOpenDocument((m_folders.programFolder / "SystemPage.cfg").string());
  m_systemLoading = false;
  if (!loaded) {
    KP_LOG(4, "CTaviroClrApp::LoadSystemConfigurationFile", "Creation of SystemPage.mvf failed");
    return FailStart(IDS_SYSTEM_CONFIG_FAILED, "Loading of SystemConfig file failed");
  }
  m_systemDocument = std::move(system);
  KP_LOG(1, "CTaviroClrApp::LoadSystemConfigurationFile", "SystemPage.cfg loaded");
  // The project of the command line loads while the windows are built, when
  // nothing comes before its open (a recovery project or unsaved copies to
  // offer, which use the staging folder too) and its checks have nothing to
  // say; its progress shows once the main window is up.
  if (!line.fileToOpen.empty() && !HasProjectToOffer()) {
    m_startDocument = MakeDocument();
    m_startDocumentPath = OpenPathOf(line.fileToOpen);
    if (!m_startDocument->BeginQuietOpen(m_startDocumentPath)) m_startDocument.reset();
  }

  // 18-20: the main window, the properties window, dropped files.
  m_frame = new CMainFrame();
  SetTopWindow(m_frame);
  LoadRecentFiles();
  RegisterPropertySheetWindows(m_frame);

  // 23: the splash.
  if (line.showSplash) {
    CSplashDlg splash(m_frame);
    splash.ShowModal();
  }

  // 25: show the main window. The properties window's sheets (many windows
  // of pages, hidden until asked for) are made once the start has drawn its
  // windows: they would hold back the first picture of the project.
  m_frame->Show();
  m_frame->Maximize();

  // 26: the default model.
  if (CEditorRegistry::GetRegistryValue("Default CF DCT") == 0) {
    if (m_products.HasSeveralProducts()) {
      CDefaultConfigDlg chooser(m_frame, 1, m_products);
      chooser.ShowModal();
    } else {
      CEditorRegistry::SetRegistryValue("Default CF DCT", 1400);
    }
  }

  // 27-28: the recovery project, the file of the command line.
  OfferRecoveryProject();
  OfferUnsavedCopies();
  m_holdRecentWrite = true;
  if (!line.fileToOpen.empty()) OpenDocumentFile(line.fileToOpen);
  m_holdRecentWrite = false;
  // 29: the tool bars where the last close left them.
  m_frame->RestoreToolbarState();
  BuildPropertySheetsAfterFirstPaint();

  // 30: the loaders; then later starts may hand over their files.
  m_loaders.Start();
  m_instance->Listen(
      [this](const std::string& text) { CallAfter([this, text] { OnForwardedText(text); }); });
  Bind(wxEVT_QUERY_END_SESSION, &CEditorApp::OnQueryEndSession, this);
  Bind(wxEVT_END_SESSION, &CEditorApp::OnEndSession, this);
  // The desktop's session manager, when it runs one.
  std::string why;
  if (m_sessionWatch->ConnectToSessionManager(
          wxStandardPaths::Get().GetExecutablePath().utf8_string(), why))
    KP_LOG(1, "CEditorApp::InitInstance",
           "Registered with the session manager as " + m_sessionWatch->GetClientId());
  else
    KP_LOG(1, "CEditorApp::InitInstance", "Session manager: " + why);
  return true;
}

void CEditorApp::BuildPropertySheetsAfterFirstPaint() {
  // A window the toolkit paints through us: the project's canvas, else the
  // status bar. The sheets follow in the first idle time after its paint.
  wxWindow* painted = m_frame ? m_frame->GetStatusBar() : nullptr;
  if (CChildFrame* child = m_frame ? m_frame->GetActiveChildFrame() : nullptr)
    if (child->GetCanvasPane()) painted = child->GetCanvasPane();
  if (!painted) {
    WriteHeldRecentFiles();
    BuildPropertySheets();
    return;
  }
  auto done = std::make_shared<bool>(false);
  painted->Bind(wxEVT_PAINT, [this, done](wxPaintEvent& event) {
    event.Skip();
    if (*done) return;
    *done = true;
    CallAfter([this] {
      WriteHeldRecentFiles();
      BuildPropertySheets();
    });
  });
}

void CEditorApp::WriteHeldRecentFiles() {
  if (m_recentWritePending) SaveRecentFiles();
}

void CEditorApp::BuildPropertySheets() {
  if (m_sheetsBuilt) return;
  m_sheetsBuilt = true;
  CPropSheetMgr::GetInstance()->CreateSheets();
}

int CEditorApp::OnExit() {
  // The session manager learns that the editor has gone.
  m_sessionWatch.reset();
  if (!m_exited) RunExitSequence(*this);
  m_exited = true;
  m_staging.Release();
  m_instance.reset();
  return wxApp::OnExit();
}

void CEditorApp::OnMainFrameGone(CMainFrame* frame) {
  if (m_frame == frame) m_frame = nullptr;
}

// ---------------------------------------------------------------- exit steps

void CEditorApp::DeleteClipboard() {
  // Open documents (on an early end) detach from the clipboard first.
  m_startDocument.reset();
  m_systemDocument.reset();
  m_clipboard.reset();
}

void CEditorApp::CloseGalleryConnection() {
  // The close of the main window normally did this already; an early end
  // still waits for the loader before the manager goes.
  m_loaders.DestroyGallery();
  m_loaders.StopDatabaseLoader();
  m_loaders.DestroyDatabase();
}

void CEditorApp::DestroySingletons() {
  RunViewsExitFunction();
  CDataFactory::DestroyInstance();
  // The picture reader's worker ends before the toolkit it reports to.
  shownpictures::Shutdown();
  SetEditorServices(nullptr);
}

void CEditorApp::DestroyPropertySheets() { CPropSheetMgr::DestroyInstance(); }

void CEditorApp::CloseLog() {
  if (!m_logOpen) return;
  KP_LOG(1, "CEditorApp::ExitInstance", "Log closed");
  logbrook::CLogbrook::Instance().Close();
  m_logOpen = false;
}

// --------------------------------------------------------------- documents

std::unique_ptr<CEditorDoc> CEditorApp::MakeDocument() {
  auto doc = std::make_unique<CEditorDoc>(*this);
  doc->GetDataManager()->SetCommandPrompt(GetCommandPrompt());
  doc->GetDataManager()->SetInternalClipboard(m_clipboard.get());
  return doc;
}

CDataManager* CEditorApp::GetSystemConfiguration() {
  return m_systemDocument ? m_systemDocument->GetDataManager() : nullptr;
}

fs::path CEditorApp::GetStagingFolder() {
  // Never the shared "DATA": without a claim there is none (and no start).
  return m_staging.GetPath();
}

IWorkerRunner* CEditorApp::GetWorkerRunner() {
  // While the hidden system document loads, workers run without a dialog.
  return m_systemLoading || !m_frame ? nullptr : this;
}

int CEditorApp::RunWorker(CEditorDoc& document, int kind, CDocWorker& worker) {
  // A download plays its animation while it runs.
  return CProgressDlg::Run(ProgressCaption(kind), document, worker, m_frame,
                           kind == DOCOP_DOWNLOAD);
}

CEditorDoc* CEditorApp::NewDocumentWithDCT(int code) {
  ++m_untitled;
  auto doc = MakeDocument();
  if (!doc->OnNewDocument()) return nullptr;
  doc->SetDCT(code ? code : 1400);
  doc->SetPathName(UntitledPath(CEditorRegistry::GetRegistryText("Application Path"), m_untitled));
  doc->SetTitle("Untitled" + std::to_string(m_untitled));
  doc->SetModifiedFlag(false);
  CEditorDoc* made = doc.get();
  m_frame->AddDocumentFrame(std::move(doc));
  return made;
}

void CEditorApp::OnFileNew() {
  int code = static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT"));
  if (m_products.HasSeveralProducts()) {
    CDefaultConfigDlg chooser(m_frame, 1, m_products);
    chooser.ShowModal();
    code = chooser.GetChosenProduct();
  }
  NewDocumentWithDCT(code ? code : 1400);
}

void CEditorApp::OnFileOpen() {
  tagFileChoice choice;
  choice.defaultExtension = "jvf";
  choice.filter = m_products.GetOpenFilter();
  choice.folder = CEditorRegistry::GetRegistryText("Last File Open Path");
  std::string path;
  int index = 1;
  if (!m_wxPrompt.ChooseFile(false, choice, path, index)) return;
  CEditorRegistry::SetRegistryText("Last File Open Path", FolderOf(path));
  OpenDocumentFile(path);
}

std::string CEditorApp::OpenPathOf(const std::string& given) {
  std::error_code ec;
  return fs::absolute(given.substr(0, 4096), ec).lexically_normal().string();
}

bool CEditorApp::HasProjectToOffer() const {
  std::error_code ec;
  return fs::exists(m_folders.workingFolder / "RECOVERY" / RECOVERY_FILE_NAME, ec) || ec ||
         !ListUnsavedCopies(m_folders.workingFolder / UNSAVED_FOLDER_NAME).empty();
}

CEditorDoc* CEditorApp::OpenDocumentFile(const std::string& given) {
  // The start's project, begun before the windows were built.
  std::unique_ptr<CEditorDoc> begun = std::move(m_startDocument);
  if (given.empty() || !m_frame) return nullptr;
  std::string path = OpenPathOf(given);
  for (CChildFrame* child : m_frame->GetChildFrames()) {
    CEditorDoc* open = child->GetDocument();
    if (!EqualNoCase(open->GetPathName(), path)) continue;
    if (!open->IsModified()) {
      child->Activate();
      return open;
    }
    if (!m_wxPrompt.AskYesNo(IDS_REOPEN_MODIFIED, ShellFormat(IDS_REOPEN_MODIFIED, path), 2)) {
      child->Activate();
      return open;
    }
    child->CloseNow();
  }
  auto doc = begun && path == m_startDocumentPath ? std::move(begun) : MakeDocument();
  begun.reset();
  if (!doc->OnOpenDocument(path)) return nullptr;
  AddToRecentFileList(path);
  CEditorDoc* made = doc.get();
  m_frame->AddDocumentFrame(std::move(doc));
  m_frame->Raise();
  return made;
}

CEditorDoc* CEditorApp::ImportFile(bool legacy, const std::string& path) {
  SetStatusText(ShellString(IDS_STATUS_IMPORTING), true);
  auto doc = MakeDocument();
  doc->SetDCT(1400);
  std::string target = (fs::path(path).replace_extension("jvf")).string();
  doc->SetPathName(target);
  doc->SetTitle(FileTitleOf(target));
  int code = legacy ? doc->ImportQVF(path) : doc->ImportMVF(path);
  SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    CEditorDoc* made = doc.get();
    m_frame->AddDocumentFrame(std::move(doc));
    m_frame->Raise();
    return made;
  }
  if (code == WORKER_FAILED) {
    std::string text = doc->GetErrorText();
    int id = legacy ? IDS_IMPORT_FAILED : IDS_MVF_IMPORT_FAILED;
    m_wxPrompt.ShowMessage(id, text.empty() ? ShellString(id) : text, 1);
  }
  return nullptr;
}

void CEditorApp::OnFileImport(bool legacy) {
  tagFileChoice choice;
  choice.defaultExtension = legacy ? "QVF" : "MVF";
  choice.import = true;
  choice.fileName = legacy ? "*.qvf" : "*.mvf";
  choice.filter = legacy ? m_products.GetLegacyImportFilter() : m_products.GetMvfImportFilter();
  const char* value = legacy ? "Last Import QVF Path" : "Last Import MVF Path";
  choice.folder = CEditorRegistry::GetRegistryText(value);
  if (legacy) {
    choice.filterIndex = std::max(1, m_products.GetEnabledProductIndex(static_cast<int>(
                                         CEditorRegistry::GetRegistryValue("Default CF DCT"))));
  }
  std::string path;
  int index = choice.filterIndex;
  if (!m_wxPrompt.ChooseFile(false, choice, path, index)) return;
  CEditorRegistry::SetRegistryText(value, FolderOf(path));
  ImportFile(legacy, path);
}

void CEditorApp::OfferRecoveryProject() {
  struct CPrompt : IDownloadPrompt {
    IShellPrompt* prompt;
    enumAnswer AskOpenRecoveryProject() override {
      int a = prompt->AskYesNoCancel(IDS_RECOVERY_QUESTION, ShellString(IDS_RECOVERY_QUESTION));
      return a == IShellPrompt::ANSWER_YES  ? ANSWER_YES
             : a == IShellPrompt::ANSWER_NO ? ANSWER_NO
                                            : ANSWER_CANCEL;
    }
    void ShowError(const std::string& text) override { prompt->ShowMessage(0, text, 1); }
    void ShowInformation(const std::string& text) override { prompt->ShowMessage(0, text, 0); }
  } prompt;
  prompt.prompt = &m_wxPrompt;
  ::OfferRecoveryProject(m_folders.workingFolder / "RECOVERY", prompt, [this](const fs::path& p) {
    auto doc = MakeDocument();
    if (!doc->OnOpenDocument(p.string())) return false;
    // A recovered project has no file of its own.
    doc->SetPathName("Untitled.jvf");
    doc->SetTitle("Untitled.jvf");
    doc->SetModifiedFlag(true);
    doc->SetNeedsSaveAs(true);
    m_frame->AddDocumentFrame(std::move(doc));
    return true;
  });
}

void CEditorApp::OnForwardedText(const std::string& text) {
  if (m_frame) {
    m_frame->Iconize(false);
    m_frame->Raise();
  }
  std::string file = FileFromForwardedText(text);
  if (!file.empty()) OpenDocumentFile(file);
}

void CEditorApp::OnExtenderDiscovery() {
  // A failure to start is not reported to the user.
  if (StartExtenderDiscovery(m_folders.programFolder) < 0)
    KP_LOG(2, "CEditorApp::OnExtenderDiscovery", "linkscout could not be started");
}

// ------------------------------------------------------------- recent files

void CEditorApp::AddToRecentFileList(const std::string& path) {
  if (!AcceptsRecentFile(path, m_folders.programFolder, m_folders.workingFolder)) return;
  if (!m_frame || !m_frame->GetFileHistory()) return;
  m_frame->GetFileHistory()->AddFileToHistory(wxString::FromUTF8(path.c_str()));
  if (m_holdRecentWrite) {
    m_recentWritePending = true;
    return;
  }
  SaveRecentFiles();
}

void CEditorApp::LoadRecentFiles() {
  if (!m_frame || !m_frame->GetFileHistory()) return;
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  for (int i = 4; i >= 1; --i) {
    std::string path;
    if (reg.ReadText(kRecentKey, "File" + std::to_string(i), path) == registry::RegResult::Ok &&
        !path.empty())
      m_frame->GetFileHistory()->AddFileToHistory(wxString::FromUTF8(path.c_str()));
  }
}

void CEditorApp::SaveRecentFiles() {
  if (!m_frame || !m_frame->GetFileHistory()) return;
  m_recentWritePending = false;
  wxFileHistory* h = m_frame->GetFileHistory();
  // The four entries in one rewrite of the settings file.
  std::vector<std::pair<std::string, std::string>> values;
  for (size_t i = 0; i < 4; ++i)
    values.emplace_back("File" + std::to_string(i + 1),
                        i < h->GetCount() ? h->GetHistoryFile(i).utf8_string() : std::string());
  registry::CRegistry(CEditorRegistry::GetRegistryFile()).WriteTexts(kRecentKey, values);
}

// ------------------------------------------------------------------ services

CClipboard* CEditorApp::GetClipboard() { return m_clipboard.get(); }

void CEditorApp::SetStatusText(const std::string& text) {
  if (m_frame) m_frame->SetStatusPaneText(text, 0, false);
}

void CEditorApp::SetStatusText(const std::string& text, bool lock) {
  if (m_frame) m_frame->SetStatusPaneText(text, 0, lock);
}

void CEditorApp::SetStatusPosition(int x, int y) {
  if (m_frame) m_frame->SetStatusPaneText(std::to_string(x) + "," + std::to_string(y), 2, false);
}

void CEditorApp::SetStatusSize(int width, int height) {
  if (m_frame)
    m_frame->SetStatusPaneText(std::to_string(width) + " X " + std::to_string(height), 3, false);
}

void CEditorApp::ClearStatusPosition() {
  if (m_frame) m_frame->SetStatusPaneText("", 2, false);
}

void CEditorApp::ClearStatusSize() {
  if (m_frame) m_frame->SetStatusPaneText("", 3, false);
}

void CEditorApp::SetStatusElementKind(const std::string& text) {
  if (m_frame) m_frame->SetStatusPaneText(text, 1, false);
}

void CEditorApp::SetStatusElementText(const std::string& text) {
  if (m_frame) m_frame->SetStatusPaneText(text, 1, false);
}

void CEditorApp::SetActivePropertyView(IPropertySelectionView* view, int kind) {
  CPropSheetMgr::GetInstance()->SetActiveView(view, kind);
}

IPropertySelectionView* CEditorApp::GetActivePropertyView() {
  return CPropSheetMgr::HasInstance() ? CPropSheetMgr::GetInstance()->GetActiveView() : nullptr;
}

void CEditorApp::UpdatePropertySheet() { CPropSheetMgr::GetInstance()->UpdatePropertySheet(); }

void CEditorApp::SetActivePropertyPage(int pageKind) {
  CPropSheetMgr::GetInstance()->SetActivePage(pageKind);
}

void CEditorApp::ShowProperties(bool show) {
  // Asked for before the start built the sheets: built now.
  if (show) BuildPropertySheets();
  CPropSheetMgr::GetInstance()->Show(show);
}

bool CEditorApp::IsPropertiesVisible() {
  return CPropSheetMgr::HasInstance() && CPropSheetMgr::GetInstance()->IsVisible();
}

void CEditorApp::FocusPropertySheet() { CPropSheetMgr::GetInstance()->SetFocusToSheet(); }

void CEditorApp::CommitPropertyEdits() {
  if (CPropSheetMgr::HasInstance()) CPropSheetMgr::GetInstance()->CommitActivePage();
}

void CEditorApp::CloseDatabaseEditors() {
  if (CDeviceFunctionsDlg::HasInstance() && CDeviceFunctionsDlg::GetInstance()->IsShown())
    CDeviceFunctionsDlg::GetInstance()->Hide();
  CommitPropertyEdits();
}

void CEditorApp::RefreshDatabaseViews() {
  if (CDeviceFunctionsDlg::HasInstance() && CDeviceFunctionsDlg::GetInstance()->IsShown())
    CDeviceFunctionsDlg::GetInstance()->RestoreSelection();
  if (CPropSheetMgr::HasInstance() && CPropSheetMgr::GetInstance()->IsVisible())
    CPropSheetMgr::GetInstance()->UpdatePropertySheet();
}

void CEditorApp::OnPropertiesUpdate(void* sender, int hint, void* object) {
  if (CPropSheetMgr::HasInstance()) CPropSheetMgr::GetInstance()->OnUpdate(sender, hint, object);
}

void CEditorApp::NotifyGridSettingsChanged() {
  if (!m_frame) return;
  for (CChildFrame* c : m_frame->GetChildFrames())
    c->GetDocument()->UpdateAllViewsAndProperties(nullptr, HINT_GRID_SETTINGS,
                                                  static_cast<void*>(nullptr));
}

void CEditorApp::NotifyActionIconSettingsChanged() {
  // The settings window shows the switched value, at once when it is open,
  // and when it is shown again after being hidden.
  if (CActionIconSettingsDlg::IsInstanceCreated())
    CActionIconSettingsDlg::GetInstance()->LoadSettings();
  if (!m_frame) return;
  for (CChildFrame* c : m_frame->GetChildFrames())
    c->GetDocument()->UpdateAllViewsAndProperties(nullptr, HINT_ACTION_ICON_SETTINGS,
                                                  static_cast<void*>(nullptr));
}

void CEditorApp::ShowPage(IViewDocument* document, CPageElement* page) {
  if (!m_frame) return;
  for (CChildFrame* c : m_frame->GetChildFrames()) {
    if (static_cast<IViewDocument*>(c->GetDocument()) != document) continue;
    if (auto* shower = dynamic_cast<IPageShower*>(c->GetCanvasPane()))
      shower->ShowPage(page);
    else if (const PageShowFunction& show = GetCanvasPageShowFunction())
      show(c->GetCanvasPane(), page);
    c->Activate();
  }
}

bool CEditorApp::RunSimulator(IViewDocument* document, CPageElement* start) {
  const SimulatorFunction& run = GetSimulatorFunction();
  if (!document || !run) return false;
  return run(m_frame, document, start);
}

bool CEditorApp::IsPageShown(IViewDocument* document, CPageElement* page) {
  if (!m_frame || !page) return false;
  for (CChildFrame* c : m_frame->GetChildFrames()) {
    if (static_cast<IViewDocument*>(c->GetDocument()) != document) continue;
    if (auto* placeholder = dynamic_cast<CPlaceholderCanvas*>(c->GetCanvasPane()))
      return placeholder->GetShownPage() == page;
    const PageShowFunction& shown = GetCanvasPageShownFunction();
    return shown && shown(c->GetCanvasPane(), page);
  }
  return false;
}

void CEditorApp::OnDeferredClose() {
  if (m_frame)
    m_frame->CallAfter([this] {
      if (m_frame) m_frame->Close();
    });
}

// -------------------------------------------------------------- session end

void CEditorApp::StashLastSaveFolder() {
  std::string last = CEditorRegistry::GetRegistryText("Last File Save Path");
  if (last.empty()) return;
  CEditorRegistry::SetRegistryText("Dummy Last File Save Path", last);
  CEditorRegistry::SetRegistryText("Last File Save Path",
                                   (m_folders.workingFolder / "TEMP").string());
}

void CEditorApp::RestoreLastSaveFolder() {
  std::string dummy = CEditorRegistry::GetRegistryText("Dummy Last File Save Path");
  if (dummy.empty()) return;
  CEditorRegistry::SetRegistryText("Last File Save Path", dummy);
  CEditorRegistry::SetRegistryText("Dummy Last File Save Path", "");
}

void CEditorApp::OnQueryEndSession(wxCloseEvent& event) {
  switch (m_session.Query(event.GetLoggingOff(), [this] { StashLastSaveFolder(); })) {
    case CSessionEndState::QUERY_ALLOW:
      event.Skip();
      break;
    case CSessionEndState::QUERY_REFUSE_AND_CLOSE:
      if (event.CanVeto()) event.Veto();
      if (m_frame) m_frame->Close();
      break;
    default:
      if (event.CanVeto()) event.Veto();
      break;
  }
}

void CEditorApp::OnEndSession(wxCloseEvent&) {
  if (m_frame) m_frame->Close(true);
}

// ------------------------------------------------ the session's end on Linux

void CEditorApp::WatchSession() {
  CSessionWatch::tagHandlers handlers;
  handlers.onEndSignal = [this](int signal) { OnEndSignal(signal); };
  // The session manager's messages arrive while its connection is read:
  // the editor answers from its own loop.
  handlers.onSaveYourself = [this](bool shutdown, int style) {
    CallAfter([this, shutdown, style] { OnSaveYourself(shutdown, style); });
  };
  handlers.onInteract = [this] { CallAfter([this] { OnSessionInteract(); }); };
  handlers.onDie = [this] { CallAfter([this] { OnSessionDie(); }); };
  handlers.onShutdownCancelled = [this] { CallAfter([this] { OnShutdownCancelled(); }); };
  m_sessionWatch = std::make_unique<CSessionWatch>(std::move(handlers));
  m_sessionWatch->WatchSignals();
  m_modalCount.Register();
}

bool CEditorApp::AnyWorkerRunning() const {
  if (m_systemLoading) return true;
  if (m_startDocument && m_startDocument->IsWorkerRunning()) return true;
  if (!m_frame) return false;
  for (CChildFrame* child : m_frame->GetChildFrames())
    if (child->GetDocument()->IsWorkerRunning()) return true;
  return false;
}

bool CEditorApp::AnyProjectModified() const {
  if (!m_frame) return false;
  for (CChildFrame* child : m_frame->GetChildFrames())
    if (child->GetDocument()->IsModified()) return true;
  return false;
}

void CEditorApp::WhenNoWorkerRuns(std::function<void()> action) {
  if (!AnyWorkerRunning() && m_whenNoWorker.empty()) {
    action();
    return;
  }
  m_whenNoWorker.push_back(std::move(action));
  if (!m_workerWait.IsRunning()) m_workerWait.Start(100);
}

void CEditorApp::OnWorkerWait(wxTimerEvent&) {
  if (AnyWorkerRunning()) return;
  m_workerWait.Stop();
  std::vector<std::function<void()>> actions;
  actions.swap(m_whenNoWorker);
  for (auto& action : actions) action();
}

std::vector<fs::path> CEditorApp::KeepUnsavedProjects() {
  std::vector<fs::path> written;
  if (!m_frame) return written;
  const fs::path folder = m_folders.workingFolder / UNSAVED_FOLDER_NAME;
  std::error_code ec;
  // Copies this editor made earlier in the same session end are of the
  // same open projects: the new ones take their place.
  for (const fs::path& old : m_sessionCopies) fs::remove(old, ec);
  m_sessionCopies.clear();
  fs::create_directories(folder, ec);
  std::vector<std::string> taken;
  for (const fs::path& copy : ListUnsavedCopies(folder)) taken.push_back(copy.filename().string());
  const fs::path scratch =
      m_folders.workingFolder / "TEMP" / ("unsaved-" + std::to_string(::getpid()));
  for (CChildFrame* child : m_frame->GetChildFrames()) {
    CEditorDoc* doc = child->GetDocument();
    if (!doc->IsModified()) continue;
    const std::string name = UnsavedCopyName(doc->GetTitle(), taken);
    taken.push_back(name);
    std::string error;
    if (doc->WriteUnsavedCopy(folder / name, scratch, error)) {
      written.push_back(folder / name);
      KP_LOG(
          1, "CEditorApp::KeepUnsavedProjects",
          "The unsaved changes of " + doc->GetTitle() + " are kept in " + (folder / name).string());
    }
  }
  return written;
}

void CEditorApp::OfferUnsavedCopies() {
  ::OfferUnsavedCopies(
      m_folders.workingFolder / UNSAVED_FOLDER_NAME,
      [this](const std::string& name) {
        return m_wxPrompt.AskYesNoCancel(IDS_UNSAVED_COPY_QUESTION,
                                         ShellFormat(IDS_UNSAVED_COPY_QUESTION, name));
      },
      [this](const fs::path& copy) {
        auto doc = MakeDocument();
        if (!doc->OnOpenDocument(copy.string())) return false;
        // The copy is no file of the user's: it is saved under a name the
        // user chooses, never over the project it came from.
        const std::string title = copy.filename().string();
        doc->SetPathName(title);
        doc->SetTitle(title);
        doc->SetModifiedFlag(true);
        doc->SetNeedsSaveAs(true);
        m_frame->AddDocumentFrame(std::move(doc));
        return true;
      });
}

std::vector<fs::path> CEditorApp::ProjectFolders() const {
  std::vector<fs::path> folders = {m_folders.workingFolder / "RECOVERY",
                                   m_folders.workingFolder / UNSAVED_FOLDER_NAME};
  for (const char* value : {"Last File Save Path", "Last File Open Path"}) {
    const std::string folder = CEditorRegistry::GetRegistryText(value);
    if (!folder.empty()) folders.push_back(folder);
  }
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  for (int i = 1; i <= 4; ++i) {
    std::string path;
    if (reg.ReadText(kRecentKey, "File" + std::to_string(i), path) == registry::RegResult::Ok &&
        !path.empty())
      folders.push_back(fs::path(path).parent_path());
  }
  return folders;
}

void CEditorApp::OnEndSignal(int signal) {
  KP_LOG(2, "CEditorApp::OnEndSignal",
         std::string(signal == SIGHUP ? "SIGHUP" : "SIGTERM") + " received: the editor ends");
  // A second signal while the first waits for a worker changes nothing.
  if (m_endSignal) return;
  m_endSignal = signal;
  WhenNoWorkerRuns([this, signal] { EndAtOnce(signal); });
}

void CEditorApp::EndAtOnce(int signal) {
  KeepUnsavedProjects();
  // A start ended before its first picture still keeps its recent file.
  if (m_recentWritePending) SaveRecentFiles();
  KP_LOG(1, "CEditorApp::EndAtOnce", "The editor ended without closing its windows");
  // What others would find of this editor: its session registration, its
  // staging folder, the one-instance lock, the log. (The watch itself
  // stays: this may run inside its own signal handler.)
  if (m_sessionWatch) {
    m_sessionWatch->Disconnect();
    m_sessionWatch->UnwatchSignals();
  }
  m_staging.Release();
  m_instance.reset();
  CloseLog();
  if (signal) {
    // Ended as the signal ends a program: whoever sent it sees so.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  std::fflush(nullptr);
  ::_exit(0);
}

void CEditorApp::OnSaveYourself(bool shutdown, int interactStyle) {
  if (!m_sessionWatch) return;
  // The answer waits for a running save, download or open: its model is
  // the worker's until then.
  WhenNoWorkerRuns([this, shutdown, interactStyle] {
    if (!m_sessionWatch) return;
    if (shutdown) m_session.Query(true, [this] { StashLastSaveFolder(); });
    switch (DecideSaveYourself(shutdown, interactStyle, AnyProjectModified())) {
      case ESaveYourselfReply::ASK_USER:
        if (m_sessionWatch->RequestInteraction()) return;
        [[fallthrough]];
      case ESaveYourselfReply::KEEP_COPIES:
        m_sessionCopies = KeepUnsavedProjects();
        break;
      case ESaveYourselfReply::DONE:
        break;
    }
    m_sessionWatch->SaveYourselfDone(true);
  });
}

void CEditorApp::OnSessionInteract() {
  WhenNoWorkerRuns([this] {
    if (!m_sessionWatch) return;
    if (m_frame) m_frame->Raise();
    // The close sequence's first step: every changed project asked about.
    // Its Cancel calls the end of the session off.
    const bool saved = !m_frame || m_frame->SaveAllModified();
    KP_LOG(1, "CEditorApp::OnSessionInteract",
           saved ? "The projects are saved for the end of the session"
                 : "The user called the end of the session off");
    m_sessionWatch->InteractDone(!saved);
    m_sessionWatch->SaveYourselfDone(saved);
  });
}

void CEditorApp::OnSessionDie() {
  WhenNoWorkerRuns([this] {
    KP_LOG(1, "CEditorApp::OnSessionDie", "The session ends");
    // Changes made since the save question (or never asked about) are
    // kept; the windows then close without questions.
    KeepUnsavedProjects();
    if (!m_frame || m_modalCount.count > 0) EndAtOnce(0);
    for (CChildFrame* child : m_frame->GetChildFrames())
      child->GetDocument()->SetModifiedFlag(false);
    if (CEditorDoc* system = m_systemDocument.get()) system->SetModifiedFlag(false);
    m_frame->Close(true);
  });
}

void CEditorApp::OnShutdownCancelled() {
  KP_LOG(1, "CEditorApp::OnShutdownCancelled", "The end of the session was called off");
  if (m_session.CallOff()) RestoreLastSaveFolder();
  // The projects stay open: copies made for the end would offer them twice.
  std::error_code ec;
  for (const fs::path& copy : m_sessionCopies) fs::remove(copy, ec);
  m_sessionCopies.clear();
}
