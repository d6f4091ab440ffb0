// The editor's document: one configuration with its command history, and
// the place from which a configuration is created, opened, saved, merged,
// imported, downloaded and packaged. A plain class owned by its child frame
// (the windowing toolkit's document class adds nothing the editor uses), so
// that all of it runs and is tested without a display.
//
// Long operations run on a worker thread (CDocWorker) while the UI waits
// behind the progress dialog; questions and messages go through the host's
// IShellPrompt, so tests answer them without a modal loop.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DocWorker.h"
#include "ShellCore.h"
#include "linkwell/DeviceCommunicator.h"
#include "misc/HardKeyTable.h"
#include "misc/ProductTable.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/ModelHost.h"
#include "model/datamanager/ProjectFile.h"
#include "model/undoredo/Command.h"
#include "services/host/ViewHost.h"

class CClipboard;
class CImageSource;

// Operation kinds of the workers (the progress dialog's kind too).
enum enumDocOperation : int {
  DOCOP_LOAD = 0,
  DOCOP_SAVE = 1,
  DOCOP_DOWNLOAD = 2,
  DOCOP_REVERT = 3,
  DOCOP_IMPORT_LEGACY = 4,
  DOCOP_IMPORT_MVF = 5,
  DOCOP_MERGE = 6,
  DOCOP_PACKAGE = 7,
};

// Phases the worker bodies go through (the project file's phases and the
// device library's).
enum enumDocPhase : int {
  PHASE_ZIP = PROJECT_PHASE_ZIP,
  PHASE_UNZIP = PROJECT_PHASE_UNZIP,
  PHASE_BUILD = PROJECT_PHASE_BUILD,
  PHASE_WRITE_XML = PROJECT_PHASE_WRITE_XML,
  PHASE_CONVERT = 4,
  PHASE_CONVERT_LEGACY = PROJECT_PHASE_CONVERT_LEGACY,
  PHASE_TRANSFER = 6,
};

struct tagFileChoice {
  std::string title;
  std::string defaultExtension;
  std::string fileName;
  std::string filter;  // "label|pattern|label|pattern|"
  std::string folder;
  int filterIndex = 1;  // 1-based
  // The import dialog of the legacy and previous-generation files.
  bool import = false;
};

// Message boxes and file dialogs of the shell.
class IShellPrompt : public IProjectPrompt {
 public:
  enum : int { ANSWER_YES = 6, ANSWER_NO = 7, ANSWER_CANCEL = 2 };
  // Yes, No and Cancel: 6, 7 or 2.
  virtual int AskYesNoCancel(int id, const std::string& text) = 0;
  // A file dialog; false when cancelled. filterIndex is in and out (1-based).
  virtual bool ChooseFile(bool save, const tagFileChoice& choice, std::string& path,
                          int& filterIndex) = 0;
  // The package dialog: file name and its two texts.
  virtual bool ChoosePackage(const tagFileChoice& choice, std::string& path, std::string& firstText,
                             std::string& secondText) = 0;
  // The system's sound before a message: the default one, or the warning.
  virtual void Beep(bool warning) = 0;
};

// What a document needs of the application.
class IDocumentHost {
 public:
  virtual ~IDocumentHost() = default;
  virtual const CProductTable& GetProductTable() = 0;
  virtual CDataManager* GetSystemConfiguration() = 0;
  virtual std::filesystem::path GetProgramFolder() = 0;
  virtual std::filesystem::path GetWorkingFolder() = 0;
  // Where this editor's workers unpack and assemble projects.
  virtual std::filesystem::path GetStagingFolder() { return GetWorkingFolder() / "DATA"; }
  virtual IShellPrompt& GetPrompt() = 0;
  // Null: workers run without a dialog (start-up, tests).
  virtual IWorkerRunner* GetWorkerRunner() = 0;
  virtual CClipboard* GetClipboard() { return nullptr; }
  virtual CSessionEndState& GetSessionState() = 0;
  virtual void AddToRecentFileList(const std::string& /*path*/) {}
  virtual void SetStatusText(const std::string& /*text*/, bool /*lock*/) {}
  // The properties window's share of every broadcast.
  virtual void OnPropertiesUpdate(void* /*sender*/, int /*hint*/, void* /*object*/) {}
  // A save ended while a close waited for it.
  virtual void OnDeferredClose() {}
};

class CEditorDoc : public IViewDocument,
                   public ICommandSink,
                   public IModelDocument,
                   public IProgressSource {
 public:
  explicit CEditorDoc(IDocumentHost& host);
  ~CEditorDoc() override;
  CEditorDoc(const CEditorDoc&) = delete;
  CEditorDoc& operator=(const CEditorDoc&) = delete;

  // ---- life ----
  // The content of a new configuration; needs Save As afterwards.
  bool OnNewDocument();
  // Checks and loads a project; false (after its message) on failure or cancel.
  bool OnOpenDocument(const std::string& path);
  // Begins the open of a project before its window can be shown: when the
  // project passes the open's checks without a question or a message, its
  // load starts on the worker thread and true comes back. The open of the
  // same path (OnOpenDocument) then shows the load's progress and takes up
  // its outcome. False, with nothing begun, when a check would speak: that
  // open then checks and loads as usual. (An open of another path waits for
  // the begun load to end before its own.)
  bool BeginQuietOpen(const std::string& path);
  // Worker of an open (kind 0) or a previous-generation import (kind 5).
  int LoadMVF(const std::string& path, bool importMvf);
  int LoadMVF(CProjectSource& source, bool importMvf);
  int ImportQVF(const std::string& path);
  // The previous-generation import with its check; exit code.
  int ImportMVF(const std::string& path);

  // ---- file commands ----
  void OnFileSave();
  void OnFileSaveAs();
  int SaveFile(bool saveAs);
  bool SaveModified();
  // Merge of the project at path (chosen by the caller); exit code, or -1
  // when the check refused the file.
  int MergeFile(const std::string& path);
  int OnFileMergeconfiguration();
  int OnFileDownload();
  // The setting that keeps the configuration from the remote and why; "" when
  // there is none.
  std::string FindInvalidSetting();
  int OnFileCarryall();
  void OnEditUndo();
  void OnEditRedo();

  // ---- worker bodies (each one run of the project file's pipeline) ----
  int DoLoad(const std::string& path, int kind);
  int DoLoad(CProjectSource& source, int kind);
  int DoMerge(const std::string& path);
  int DoMerge(CProjectSource& source);
  int DoSave(const std::string& target);
  int DoImport(const std::string& path);

  // ---- progress ----
  void GetProgress(int& percent, std::string& text) const override;
  // Sets the configuration's cancel flag while the configuration builds.
  void CancelOperation() override;
  // Whether Cancel can act now (the configuration is being built).
  bool CanCancel() const override;
  int GetOperationKind() const { return m_kind.load(); }
  int GetPhase() const { return m_phase.load(); }
  // True while a worker of this document runs (the model is not the UI
  // thread's alone then).
  bool IsWorkerRunning() const { return m_workerRunning; }

  // ---- the end of the session ----
  // Writes the configuration as it stands, unsaved changes and all, into
  // a project file of its own (as a download keeps its recovery project):
  // assembled in `scratch` (created, emptied afterwards), never in the
  // staging folder. The document, its modified flag and its history stay
  // as they are. False with the reason in `error`.
  bool WriteUnsavedCopy(const std::filesystem::path& file, const std::filesystem::path& scratch,
                        std::string& error);

  // ---- state ----
  const std::string& GetPathName() const { return m_path; }
  void SetPathName(const std::string& path) { m_path = path; }
  void SetTitle(const std::string& title);
  const std::string& GetTitle() const { return m_title; }
  int GetDCT() const { return m_product; }
  int GetProductCode() const override { return m_product; }
  // The product code; the hard-key table is built again for it.
  void SetDCT(int code);
  void SetDefaultDCT();
  // The remote's hard keys for the document's product (the hard-keys page
  // and the simulator read them; the records stay the document's).
  const CHardKeyTable& GetHardKeyTable() const { return m_hardKeys; }
  std::size_t GetHardKeyInfo(std::vector<const tagHardKeyInfo*>& out) const {
    return m_hardKeys.GetHardKeyInfo(out);
  }
  // The pictures of a new button when the gallery has none: the program
  // folder's "DefaultButton.png" and "DefaultButtonPressed.png". Missing or
  // unreadable files leave a picture empty (logged); the button then shows
  // its label only.
  void LoadDefaultImages();
  const CImageSource* GetDefaultImage(int kind) const;
  bool NeedsSaveAs() const { return m_needsSaveAs; }
  void SetNeedsSaveAs(bool flag) { m_needsSaveAs = flag; }
  std::string GetErrorText() const;
  std::string GetZipComment() const;
  const tagProductInfo* GetProductInfo() const;
  IDocumentHost& GetHost() { return m_host; }
  std::filesystem::path GetStagingFolder() const { return m_host.GetStagingFolder(); }
  // Called when the shown title or the modified mark changes.
  void SetTitleListener(std::function<void()> listener) { m_titleListener = std::move(listener); }

  // ---- IViewDocument ----
  CDataManager* GetDataManager() override { return &m_model; }
  CCommandList* GetCommandHistory() override { return m_history.get(); }
  void AddDocumentView(IDocumentView* view) override;
  void RemoveDocumentView(IDocumentView* view) override;
  void UpdateAllViewsAndProperties(void* sender, int hint, void* object) override;
  void SetModifiedFlag(bool modified) override;
  bool IsModified() const override { return m_modified; }
  std::string GetTitleText() const override { return m_shownTitle; }
  CDataManager* GetSystemConfiguration() override { return m_host.GetSystemConfiguration(); }
  CButtonElement* CreateDefaultButton() override;
  CPanelElement* CreateDefaultPanel() override;
  CDataElement* CreateItemFromTemplate(int templateKind) override;
  int GetFontSizeCount() const override { return static_cast<int>(m_fontSizes.size()); }
  int GetFontSizeAt(int index) const override;

  // ---- ICommandSink ----
  void UpdateAllViewsAndProperties(void* sender, int hint, CCommand* command) override {
    UpdateAllViewsAndProperties(sender, hint, static_cast<void*>(command));
  }

  // ---- IModelDocument ----
  std::string GetVendorName() override;
  std::string GetModelName() override;
  CDeviceElement* GetSystemConfigSystemDevice() override;
  CDeviceElement* GetSystemConfigHomeDevice() override;
  CPageElement* GetSystemConfigSystemPage() override;

 private:
  int RunWorker(int kind, std::function<int()> body);
  // The two halves of RunWorker: the run's state set, then the worker
  // run to its end (behind the progress dialog when there is a runner).
  void BeginWorker(int kind);
  int FinishWorker(int kind, CDocWorker& worker);
  // The open's end once its load has run: title, messages.
  bool EndOpen(const std::string& path, int code);
  void MakeHistory();
  CProjectFile MakeProjectFile() const;
  CProjectFile MakeProjectFile(IProjectPrompt* prompt) const;
  // Phase and cancel of a pipeline run, wired to the progress dialog.
  tagProjectRun MakeRun();
  void ShowError(int fallbackId);
  // Names the pictures the last read left out, with the file.
  void ReportDroppedImages(const std::string& path);
  // The failure's message with the cause in the error text, else the plain one.
  void ShowReason(int plainId, int reasonId);
  // Done, or done without what the remote could not receive (listed).
  void ReportTransferred(int doneId, int omittedId, const std::vector<std::string>& omitted);
  void EmptyStaging();
  void SetError(const std::string& text);

  IDocumentHost& m_host;
  CDataManager m_model;
  std::unique_ptr<CCommandList> m_history;
  int m_product = 1400;
  std::vector<int> m_fontSizes;
  CHardKeyTable m_hardKeys;
  std::unique_ptr<CImageSource> m_defaultImages[2];  // normal, pressed
  bool m_needsSaveAs = false;
  bool m_modified = false;
  bool m_emptyStagingAfterSave = true;
  bool m_workerRunning = false;
  std::atomic<int> m_kind{DOCOP_LOAD};
  std::atomic<int> m_phase{-1};
  mutable std::mutex m_errorMutex;
  std::string m_errorText;
  mutable CDeviceCommunicator m_communicator;
  std::string m_path;
  std::string m_title;
  std::string m_shownTitle;
  std::vector<IDocumentView*> m_views;
  std::function<void()> m_titleListener;
  // An open begun by BeginQuietOpen: its path, the archive its load reads
  // and the load's worker (last: it goes first, waiting for the load).
  std::string m_quietPath;
  std::unique_ptr<CProjectSource> m_quietSource;
  std::unique_ptr<CDocWorker> m_quietWorker;
};

// Whether the path names an existing file that this process may write.
bool IsExistingWritableFile(const std::string& path);
// Whether an existing file has no write permission for its owner.
bool IsReadOnlyFile(const std::string& path);
