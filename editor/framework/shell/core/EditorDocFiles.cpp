// The file commands: new, open and the imports, save and save as, the
// question before a close, and merge.
#include <algorithm>
#include <stdexcept>

#include "EditorDoc.h"
#include "SessionEnd.h"
#include "ShellStrings.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/PageElement.h"

namespace fs = std::filesystem;

namespace {

// Takes a document through its file commands: checks and questions run on the calling thread, the
// long part goes to a worker, and the exit code decides what changes afterwards. Opens and imports
// start a fresh history first, while a merge keeps the present one. Path and title are taken over
// only after exit code 0, so a failed or cancelled run leaves the old ones. m_modified and
// m_needsSaveAs link the commands: imports and merges set the former, and a finished save clears
// both. Saves run between BeginSave and EndSave of the session state, so that a close can wait for
// them.
constexpr const char* kOpenFolderValue = "Last File Open Path";
constexpr const char* kSaveFolderValue = "Last File Save Path";

}  // namespace

// -------------------------------------------------------------- new / open

bool CEditorDoc::OnNewDocument() {
  MakeHistory();
  CDataManager* sys = m_host.GetSystemConfiguration();
  CDeviceElement* systemDevice = m_model.CreateDevice(true);
  if (!systemDevice) return false;
  // The contents are assigned into a device this model created, so the model does not hold the
  // host's own device. Without a separate system configuration the new device stays as created.
  if (sys && sys != &m_model && sys->GetSystemDevicePtr())
    *systemDevice = *sys->GetSystemDevicePtr();
  m_model.SetSystemDevicePtr(systemDevice);
  CDeviceElement* home = m_model.CreateDevice(true);
  if (!home) return false;
  home->SetDeviceType(DEVICETYPE_HOME);
  if (CPageElement* page = m_model.CreatePage()) {
    // A negative result means the page was not taken, so it is still ours to delete.
    if (home->AddPage(page) < 0) delete page;
  }
  m_model.SetHomeDevicePtr(home);
  if (sys && sys != &m_model && sys->GetExtenderCountEx(false) > 0) {
    CExtenderElement* first = sys->GetExtenderAt(0);
    if (CExtenderElement* e = m_model.CreateExtender(true)) {
      // Only identifier and type of the first extender are taken over.
      e->SetIdentifier(first->GetIdentifier());
      e->SetExtenderType(first->GetExtenderType());
      if (m_model.AppendExtender(e) < 0) delete e;
    }
  }
  // There is no project file behind the content yet. The modified flag is left alone, so an
  // untouched new document can close without a question.
  m_needsSaveAs = true;
  return true;
}

namespace {

// Takes what a check would say without saying it.
class CQuietPrompt : public IProjectPrompt {
 public:
  void ShowMessage(int, const std::string&, int) override { spoke = true; }
  bool AskYesNo(int, const std::string&, int) override {
    // Answering no keeps the check from going ahead on a consent nobody gave; the flag records
    // that it asked.
    spoke = true;
    return false;
  }
  bool spoke = false;
};

}  // namespace

bool CEditorDoc::BeginQuietOpen(const std::string& path) {
  // One load at a time: a second would fill the same model while the first still runs.
  if (m_quietWorker || m_workerRunning) return false;
  RemoveStaleSaveLeftovers({fs::path(path).parent_path()});
  auto source = std::make_unique<CProjectSource>(path);
  CQuietPrompt quiet;
  // A check that passes but had something to say also counts as refused, since the user would
  // never see its message. The document's own state is still unchanged here, so the usual open can
  // start over.
  if (!MakeProjectFile(&quiet).IsOpenSupported(*source) || quiet.spoke) return false;
  MakeHistory();
  m_quietPath = path;
  // The worker reads the archive after this method has returned, so the document must hold it. It
  // has to be in place before Resume and stay until the worker has ended.
  m_quietSource = std::move(source);
  BeginWorker(DOCOP_LOAD);
  KP_LOG(8, "CEditorDoc::LoadMVF", "Load Thread started off");
  m_quietWorker = std::make_unique<CDocWorker>(
      [this] { return DoLoad(*m_quietSource, static_cast<int>(DOCOP_LOAD)); });
  m_quietWorker->Resume();
  return true;
}

bool CEditorDoc::OnOpenDocument(const std::string& path) {
  if (m_quietWorker && path == m_quietPath) {
    // Begun already: its progress shown until it ends.
    std::unique_ptr<CDocWorker> worker = std::move(m_quietWorker);
    m_host.SetStatusText(ShellString(IDS_STATUS_OPENING), true);
    const int code = FinishWorker(DOCOP_LOAD, *worker);
    // Worker first, archive second: the body refers to the archive.
    worker.reset();
    m_quietSource.reset();
    m_host.SetStatusText(ShellString(IDS_IDLE), false);
    return EndOpen(path, code);
  }
  // A load begun for another path ends first: two loads never share the
  // staging folder.
  if (m_quietWorker) {
    // Destroying the worker waits for its body to end, and the outcome is dropped. Only then may
    // the archive go. FinishWorker is not run for this load, so the running flag is cleared by
    // hand.
    m_quietWorker.reset();
    m_quietSource.reset();
    m_workerRunning = false;
  }
  // A save of this project that was killed left its temporary file beside
  // it; nobody will finish it now.
  RemoveStaleSaveLeftovers({fs::path(path).parent_path()});
  // The check and the load read the one open archive.
  CProjectSource source(path);
  CProjectFile file = MakeProjectFile();
  if (!file.IsOpenSupported(source)) return false;
  // Made only once the check has passed, so a refused file leaves the current history alone.
  MakeHistory();
  m_host.SetStatusText(ShellString(IDS_STATUS_OPENING), true);
  int code = LoadMVF(source, false);
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  return EndOpen(path, code);
}

bool CEditorDoc::EndOpen(const std::string& path, int code) {
  if (code == WORKER_DONE) {
    m_path = path;
    SetTitle(FileTitleOf(path));
    ReportDroppedImages(path);
    return true;
  }
  // Code 2 gets no message, as the user cancelled it himself.
  if (code == WORKER_FAILED) ShowError(IDS_OPEN_FAILED);
  return false;
}

int CEditorDoc::LoadMVF(const std::string& path, bool importMvf) {
  CProjectSource source(path);
  return LoadMVF(source, importMvf);
}

int CEditorDoc::LoadMVF(CProjectSource& source, bool importMvf) {
  int kind = importMvf ? DOCOP_IMPORT_MVF : DOCOP_LOAD;
  KP_LOG(8, "CEditorDoc::LoadMVF", "Load Thread started off");
  // Capturing the source by reference works because RunWorker returns only after the body has
  // ended.
  return RunWorker(kind, [this, &source, kind] { return DoLoad(source, kind); });
}

int CEditorDoc::ImportQVF(const std::string& path) {
  KP_LOG(8, "CEditorDoc::ImportQVF", "Import QVF Thread started off");
  MakeHistory();
  int code = RunWorker(DOCOP_IMPORT_LEGACY, [this, path] { return DoImport(path); });
  if (code == WORKER_DONE) {
    // The imported content is in no project file yet: the flag makes a close ask, and Save As
    // keeps the next save from reusing an older path.
    SetModifiedFlag(true);
    m_needsSaveAs = true;
  }
  return code;
}

int CEditorDoc::ImportMVF(const std::string& path) {
  CProjectSource source(path);
  CProjectFile file = MakeProjectFile();
  if (!file.IsImportMVFSupported(source)) {
    // The project file object is local, so its reason is copied into the document, where the
    // caller can still show it.
    SetError(file.GetErrorText());
    return WORKER_FAILED;
  }
  MakeHistory();
  int code = LoadMVF(source, true);
  if (code == WORKER_DONE) {
    SetModifiedFlag(true);
    m_needsSaveAs = true;
  }
  return code;
}
// ------------------------------------------------------------ file commands

int CEditorDoc::SaveFile(bool saveAs) {
  // Clears the cause of an earlier failure, which ShowError would otherwise show for this save.
  SetError({});
  // An empty path, a missing file and a read-only one all lead to the file dialog.
  if (!IsExistingWritableFile(m_path)) m_needsSaveAs = true;
  std::string target = m_path;
  // A read-only project: say so, and offer its own folder for the new name.
  const bool readOnly = !saveAs && IsReadOnlyFile(m_path);
  if (readOnly)
    m_host.GetPrompt().ShowMessage(IDS_READ_ONLY_SAVE_AS,
                                   ShellFormat(IDS_READ_ONLY_SAVE_AS, m_path), 0);
  if (m_needsSaveAs || saveAs) {
    const tagProductInfo* product = GetProductInfo();
    tagFileChoice choice;
    choice.defaultExtension = product ? product->extension : "jvf";
    choice.fileName = m_title;
    choice.filter = m_host.GetProductTable().GetSaveFilter();
    // The dialog counts from 1, so an index of 0 or -1 for a product not listed becomes 1.
    choice.filterIndex = std::max(1, m_host.GetProductTable().GetEnabledProductIndex(m_product));
    choice.folder = CEditorRegistry::GetRegistryText(
        product && !product->saveFolderValue.empty() ? product->saveFolderValue : kSaveFolderValue);
    if (readOnly) choice.folder = FolderOf(m_path);
    std::string chosen;
    int filterIndex = choice.filterIndex;
    if (!m_host.GetPrompt().ChooseFile(true, choice, chosen, filterIndex)) return WORKER_CANCELLED;
    target = ProjectFileName(chosen);
    try {
      // filterIndex now holds the user's choice. If it matches no enabled product, the present
      // code is set again.
      SetDCT(m_host.GetProductTable().GetEnabledProductAt(filterIndex));
    } catch (const std::out_of_range&) {
      SetDCT(m_product);
    }
    if (!m_host.GetSessionState().IsSessionEnding())
      CEditorRegistry::SetRegistryText(kSaveFolderValue, FolderOf(target));
  }
  // Tested again because the dialog may have returned another read-only file.
  if (IsReadOnlyFile(target)) {
    SetError(ShellString(IDS_READ_ONLY));
    return WORKER_FAILED;
  }
  m_host.SetStatusText(ShellString(IDS_STATUS_SAVING), true);
  KP_LOG(8, "CEditorDoc::SaveFile", "Save Thread started off");
  int code = RunWorker(DOCOP_SAVE, [this, target] { return DoSave(target); });
  if (code == WORKER_DONE) {
    m_path = target;
    SetModifiedFlag(false);
    SetTitle(FileTitleOf(target));
    m_host.AddToRecentFileList(target);
    // Cleared last, since SetDCT above may have set it for the chosen product.
    m_needsSaveAs = false;
  }
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  return code;
}

void CEditorDoc::OnFileSave() {
  // What is being typed in the properties window is saved with the rest.
  GetEditorServices()->CommitPropertyEdits();
  CSessionEndState& session = m_host.GetSessionState();
  session.BeginSave();
  if (!IsExistingWritableFile(m_path)) m_needsSaveAs = true;
  // An unmodified document with a writable file is not written again.
  if (m_modified || m_needsSaveAs) {
    if (SaveFile(false) == WORKER_FAILED) ShowError(IDS_SAVE_FAILED);
  }
  // Reached on every path, cancelled saves included, because each BeginSave needs its EndSave.
  // True means a close was waiting and can go on now.
  if (session.EndSave()) m_host.OnDeferredClose();
}

void CEditorDoc::OnFileSaveAs() {
  GetEditorServices()->CommitPropertyEdits();
  CSessionEndState& session = m_host.GetSessionState();
  session.BeginSave();
  if (SaveFile(true) == WORKER_FAILED) ShowError(IDS_SAVE_FAILED);
  if (session.EndSave()) m_host.OnDeferredClose();
}

bool CEditorDoc::SaveModified() {
  // A label still being typed is part of what the question is about.
  GetEditorServices()->CommitPropertyEdits();
  if (!m_modified) return true;
  int answer =
      m_host.GetPrompt().AskYesNoCancel(IDS_SAVE_CHANGES, ShellFormat(IDS_SAVE_CHANGES, m_title));
  if (answer == IShellPrompt::ANSWER_YES) {
    CSessionEndState& session = m_host.GetSessionState();
    session.BeginSave();
    int code = SaveFile(false);
    session.EndSave();
    // Only a finished save lets the caller go on; a failed or cancelled one keeps the document and
    // its changes.
    if (code == WORKER_DONE) return true;
    if (code == WORKER_FAILED) ShowError(IDS_SAVE_FAILED);
    return false;
  }
  if (answer == IShellPrompt::ANSWER_NO) {
    // The changes are given up, so asking again for the same document raises no second question.
    SetModifiedFlag(false);
    return true;
  }
  return false;
}

int CEditorDoc::MergeFile(const std::string& path) {
  CProjectSource source(path);
  CProjectFile file = MakeProjectFile();
  // -1 is none of the worker codes 0 to 2, so a caller can tell a refused file from a failed
  // merge.
  if (!file.IsMergeSupported(source)) return -1;
  m_host.SetStatusText(ShellString(IDS_STATUS_MERGING), true);
  KP_LOG(8, "CEditorDoc::OnFileMergeconfiguration", "Merge Thread started off");
  int code = RunWorker(DOCOP_MERGE, [this, &source] { return DoMerge(source); });
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    ReportDroppedImages(path);
    // The merge is not recorded in the history: Undo stays as it was.
    SetModifiedFlag(true);
    // The cast picks the void* overload; a bare nullptr would fit the CCommand* one equally well
    // and not compile.
    UpdateAllViewsAndProperties(nullptr, HINT_DOCUMENT_REBUILT, static_cast<void*>(nullptr));
  } else if (code == WORKER_FAILED) {
    ShowError(IDS_MERGE_FAILED);
  }
  return code;
}

int CEditorDoc::OnFileMergeconfiguration() {
  tagFileChoice choice;
  choice.title = ShellString(IDS_MERGE_TITLE);
  choice.defaultExtension = "jvf";
  choice.filter = "Veltrin Kelvora Plus Configuration Files (*.jvf)|*.jvf|";
  choice.folder = CEditorRegistry::GetRegistryText(kOpenFolderValue);
  std::string path;
  int index = 1;
  if (!m_host.GetPrompt().ChooseFile(false, choice, path, index)) return WORKER_CANCELLED;
  // Stored before the merge, so the folder is remembered even if the file is then refused.
  CEditorRegistry::SetRegistryText(kOpenFolderValue, FolderOf(path));
  return MergeFile(path);
}
