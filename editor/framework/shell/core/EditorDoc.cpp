#include "EditorDoc.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "../../DownloadJob.h"
#include "ShellStrings.h"
#include "gallery/core/GalleryManager.h"
#include "logbrook/Logbrook.h"
#include "markweave/Markweave.h"
#include "misc/EditorRegistry.h"
#include "misc/VersionInfoReader.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenFolderValue = "Last File Open Path";
constexpr const char* kSaveFolderValue = "Last File Save Path";
constexpr const char* kPackageFolderValue = "Last EXE Save Path";

std::unique_ptr<CXmlParser> MakeParser(int major, int minor) {
  return CXmlParserFactory().CreateXmlParser(major, minor);
}

// The user's text of a failed run: its message, else its own text.
std::string ErrorText(const tagProjectError& error) {
  return error.messageId ? ShellString(error.messageId) : error.text;
}

std::string Generator() {
  CVersionInfoReader version;
  return version.GetProductName().value_or("Kelvora Plus") + " " +
         version.GetFileVersion().value_or("");
}

}  // namespace

bool IsReadOnlyFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return false;
  // The file's own write bits decide (as the read-only attribute did), also
  // for a user whom the system would let write anyway.
  fs::perms p = fs::status(path, ec).permissions();
  return ec || (p & fs::perms::owner_write) == fs::perms::none || ::access(path.c_str(), W_OK) != 0;
}

bool IsExistingWritableFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec) && !IsReadOnlyFile(path);
}

CEditorDoc::CEditorDoc(IDocumentHost& host) : m_host(host) {
  m_hardKeys.BuildHardKeyTable(m_product);
  LoadDefaultImages();
  m_fontSizes = {0, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32, 48, 72};
  m_model.SetDocument(this);
  if (CClipboard* clipboard = m_host.GetClipboard()) clipboard->Attach(&m_model);
}

CEditorDoc::~CEditorDoc() {
  // Replicas on the internal clipboard must drop their references into this
  // configuration before its objects go.
  if (CClipboard* clipboard = m_host.GetClipboard()) clipboard->Detach(&m_model);
  m_history.reset();
  m_model.SetDocument(nullptr);
}

void CEditorDoc::MakeHistory() {
  m_history = std::make_unique<CCommandList>(&m_model, 50, this);
  m_model.SetHistory(m_history.get());
}

// ------------------------------------------------------------------ titles

void CEditorDoc::SetTitle(const std::string& title) {
  m_title = title;
  m_shownTitle =
      ApplyModifiedMark(MakeDocumentTitle(m_product ? GetModelName() : "", title), m_modified);
  if (m_titleListener) m_titleListener();
}

void CEditorDoc::SetModifiedFlag(bool modified) {
  bool changed = modified != m_modified;
  m_modified = modified;
  if (changed) {
    m_shownTitle = ApplyModifiedMark(m_shownTitle, modified);
    if (m_titleListener) m_titleListener();
  }
}

const tagProductInfo* CEditorDoc::GetProductInfo() const {
  return m_product ? m_host.GetProductTable().FindProduct(m_product) : nullptr;
}

std::string CEditorDoc::GetVendorName() {
  const tagProductInfo* p = GetProductInfo();
  return p ? p->vendorName : std::string();
}

std::string CEditorDoc::GetModelName() {
  const tagProductInfo* p = GetProductInfo();
  return p ? p->modelName : std::string();
}

void CEditorDoc::SetDCT(int code) {
  static const int kOthers[] = {3, 5, 7, 8, 10, 11, 12, 13, 14, 6200};
  if (std::find(std::begin(kOthers), std::end(kOthers), code) != std::end(kOthers))
    m_needsSaveAs = true;
  else if (code != 1400)
    KP_LOG(4, "CTaviroClrDoc::SetDCT", "Unknown product code " + std::to_string(code));
  // The document always works as the target remote.
  m_product = 1400;
  m_hardKeys.BuildHardKeyTable(m_product);
}

void CEditorDoc::LoadDefaultImages() {
  static const char* const kFiles[2] = {"DefaultButton.png", "DefaultButtonPressed.png"};
  for (int kind = 0; kind < 2; ++kind) {
    auto image = std::make_unique<CImageSource>();
    const fs::path file = m_host.GetProgramFolder() / kFiles[kind];
    if (image->LoadFromFile(file)) {
      m_defaultImages[kind] = std::move(image);
    } else {
      m_defaultImages[kind].reset();
      KP_LOG(2, "CEditorDoc::LoadDefaultImages", "Default button image missing: " + file.string());
    }
  }
}

const CImageSource* CEditorDoc::GetDefaultImage(int kind) const {
  return kind == 0 || kind == 1 ? m_defaultImages[kind].get() : nullptr;
}

void CEditorDoc::SetDefaultDCT() {
  SetDCT(static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT")));
}

std::string CEditorDoc::GetErrorText() const {
  std::lock_guard<std::mutex> lock(m_errorMutex);
  return m_errorText;
}

void CEditorDoc::SetError(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_errorMutex);
  m_errorText = text;
}

CProjectFile CEditorDoc::MakeProjectFile() const {
  const CProductTable& table = m_host.GetProductTable();
  CProjectFile file(
      [&table](int code, int& major, int& minor) {
        const tagProductInfo* p = table.FindProduct(code);
        if (!p) return false;
        major = p->xmlMajor;
        minor = p->xmlMinor;
        return true;
      },
      m_product, &m_host.GetPrompt());
  file.SetUnpackLimit(CEditorRegistry::GetUnpackLimit());
  return file;
}

std::string CEditorDoc::GetZipComment() const { return MakeProjectFile().GetZipComment(); }

void CEditorDoc::ShowError(int fallbackId) {
  std::string text = GetErrorText();
  if (text.empty()) text = ShellString(fallbackId);
  m_host.GetPrompt().ShowMessage(fallbackId, text, 1);
}

void CEditorDoc::ShowReason(int plainId, int reasonId) {
  const std::string why = GetErrorText();
  if (why.empty())
    m_host.GetPrompt().ShowMessage(plainId, ShellString(plainId), 1);
  else
    m_host.GetPrompt().ShowMessage(plainId, ShellFormat(reasonId, why), 1);
}

void CEditorDoc::ReportTransferred(int doneId, int omittedId,
                                   const std::vector<std::string>& omitted) {
  if (omitted.empty()) {
    m_host.GetPrompt().ShowMessage(doneId, ShellString(doneId), 0);
    return;
  }
  std::string list;
  for (const std::string& line : omitted) list += "  " + line + "\n";
  m_host.GetPrompt().ShowMessage(doneId, ShellFormat(omittedId, list), 1);
}

void CEditorDoc::ReportDroppedImages(const std::string& path) {
  const std::vector<std::string>& dropped = m_model.GetDroppedImages();
  if (dropped.empty()) return;
  std::string list;
  for (const std::string& name : dropped) list += "  " + name + "\n";
  m_host.GetPrompt().ShowMessage(IDS_OPEN_DROPPED_ENTRIES,
                                 ShellFormat2(IDS_OPEN_DROPPED_ENTRIES, path, list), 1);
}

void CEditorDoc::EmptyStaging() { EmptyDirectory(GetStagingFolder()); }

// ------------------------------------------------------------------- views

void CEditorDoc::AddDocumentView(IDocumentView* view) {
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
    m_views.push_back(view);
}

void CEditorDoc::RemoveDocumentView(IDocumentView* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CEditorDoc::UpdateAllViewsAndProperties(void* sender, int hint, void* object) {
  // A view may remove itself while it handles the broadcast.
  std::vector<IDocumentView*> views = m_views;
  for (IDocumentView* v : views)
    if (std::find(m_views.begin(), m_views.end(), v) != m_views.end())
      v->OnDocumentUpdate(sender, hint, object);
  m_host.OnPropertiesUpdate(sender, hint, object);
}

// --------------------------------------------------------- system templates

CDeviceElement* CEditorDoc::GetSystemConfigSystemDevice() {
  CDataManager* s = m_host.GetSystemConfiguration();
  return s && s != &m_model ? s->GetSystemDevicePtr() : nullptr;
}

CDeviceElement* CEditorDoc::GetSystemConfigHomeDevice() {
  CDataManager* s = m_host.GetSystemConfiguration();
  return s && s != &m_model ? s->GetHomeDevicePtr() : nullptr;
}

CPageElement* CEditorDoc::GetSystemConfigSystemPage() {
  CDeviceElement* d = GetSystemConfigSystemDevice();
  return d ? d->GetSystemPage() : nullptr;
}

CButtonElement* CEditorDoc::CreateDefaultButton() {
  CButtonElement* button = m_model.CreateButton();
  if (!button) return nullptr;
  if (gallery::CGalleryManager* g =
          gallery::CGalleryManager::GetInstance(false, std::chrono::seconds(2))) {
    if (g->GetDefaultButton(button)) return button;
  }
  // The button keeps copies; the document's pictures serve every new button.
  if (m_defaultImages[0]) button->SetImage(m_defaultImages[0].get());
  if (m_defaultImages[1]) button->SetImagePressed(m_defaultImages[1].get());
  button->SetLabel("New");
  return button;
}

CPanelElement* CEditorDoc::CreateDefaultPanel() {
  CPanelElement* panel = m_model.CreatePanel();
  if (panel) panel->SetDimension(tagDimension{100, 100});
  return panel;
}

CDataElement* CEditorDoc::CreateItemFromTemplate(int templateKind) {
  CPageElement* page = GetSystemConfigSystemPage();
  if (!page) return nullptr;
  for (int i = 0; i < page->GetItemCount(true); ++i) {
    CItemElement* item = page->GetItem(i, true);
    if (item && item->GetXmlId() == templateKind) {
      CSubstitutionTable table;
      return item->Clone(&m_model, &table);
    }
  }
  return nullptr;
}

int CEditorDoc::GetFontSizeAt(int index) const {
  return m_fontSizes.at(static_cast<std::size_t>(index));
}

// -------------------------------------------------------------- new / open

bool CEditorDoc::OnNewDocument() {
  MakeHistory();
  CDataManager* sys = m_host.GetSystemConfiguration();
  CDeviceElement* systemDevice = m_model.CreateDevice(true);
  if (!systemDevice) return false;
  if (sys && sys != &m_model && sys->GetSystemDevicePtr())
    *systemDevice = *sys->GetSystemDevicePtr();
  m_model.SetSystemDevicePtr(systemDevice);
  CDeviceElement* home = m_model.CreateDevice(true);
  if (!home) return false;
  home->SetDeviceType(DEVICETYPE_HOME);
  if (CPageElement* page = m_model.CreatePage()) {
    if (home->AddPage(page) < 0) delete page;
  }
  m_model.SetHomeDevicePtr(home);
  if (sys && sys != &m_model && sys->GetExtenderCountEx(false) > 0) {
    CExtenderElement* first = sys->GetExtenderAt(0);
    if (CExtenderElement* e = m_model.CreateExtender(true)) {
      e->SetIdentifier(first->GetIdentifier());
      e->SetExtenderType(first->GetExtenderType());
      if (m_model.AppendExtender(e) < 0) delete e;
    }
  }
  m_needsSaveAs = true;
  return true;
}

bool CEditorDoc::OnOpenDocument(const std::string& path) {
  // The check and the load read the one open archive.
  CProjectSource source(path);
  CProjectFile file = MakeProjectFile();
  if (!file.IsOpenSupported(source)) return false;
  MakeHistory();
  m_host.SetStatusText(ShellString(IDS_STATUS_OPENING), true);
  int code = LoadMVF(source, false);
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    m_path = path;
    SetTitle(FileTitleOf(path));
    ReportDroppedImages(path);
    return true;
  }
  if (code == WORKER_FAILED) ShowError(IDS_OPEN_FAILED);
  return false;
}

int CEditorDoc::RunWorker(int kind, std::function<int()> body) {
  m_kind = kind;
  m_phase = -1;
  CDocWorker worker(std::move(body));
  IWorkerRunner* runner = m_host.GetWorkerRunner();
  int code;
  if (runner) {
    code = runner->RunWorker(*this, kind, worker);
  } else {
    worker.Resume();
    code = worker.Wait();
  }
  code = worker.Wait();
  m_phase = -1;
  return code;
}

int CEditorDoc::LoadMVF(const std::string& path, bool importMvf) {
  CProjectSource source(path);
  return LoadMVF(source, importMvf);
}

int CEditorDoc::LoadMVF(CProjectSource& source, bool importMvf) {
  int kind = importMvf ? DOCOP_IMPORT_MVF : DOCOP_LOAD;
  KP_LOG(8, "CEditorDoc::LoadMVF", "Load Thread started off");
  return RunWorker(kind, [this, &source, kind] { return DoLoad(source, kind); });
}

int CEditorDoc::ImportQVF(const std::string& path) {
  KP_LOG(8, "CEditorDoc::ImportQVF", "Import QVF Thread started off");
  MakeHistory();
  int code = RunWorker(DOCOP_IMPORT_LEGACY, [this, path] { return DoImport(path); });
  if (code == WORKER_DONE) {
    SetModifiedFlag(true);
    m_needsSaveAs = true;
  }
  return code;
}

int CEditorDoc::ImportMVF(const std::string& path) {
  CProjectSource source(path);
  CProjectFile file = MakeProjectFile();
  if (!file.IsImportMVFSupported(source)) {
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

// ---------------------------------------------------------- worker bodies

tagProjectRun CEditorDoc::MakeRun() {
  tagProjectRun run;
  run.onPhase = [this](int phase) { m_phase = phase; };
  run.cancelRequested = [this] { return m_model.GetFlag(); };
  return run;
}

int CEditorDoc::DoLoad(const std::string& path, int kind) {
  CProjectSource source(path);
  return DoLoad(source, kind);
}

int CEditorDoc::DoLoad(CProjectSource& source, int kind) {
  SetError({});
  if (source.IsParsed()) SetDCT(source.GetCode());
  tagProjectError error;
  const int code = MakeProjectFile().Read(m_model, source, EProjectRead::LOAD, MakeParser,
                                          GetStagingFolder(), MakeRun(), error);
  if (code == WORKER_DONE && kind == DOCOP_IMPORT_MVF) {
    if (CDeviceElement* templ = GetSystemConfigSystemDevice()) {
      if (CDeviceElement* device = m_model.CreateDevice(true)) {
        *device = *templ;
        m_model.SetSystemDevicePtr(device);
      }
    }
  }
  SetError(code == WORKER_FAILED ? ErrorText(error) : std::string());
  return code;
}

int CEditorDoc::DoMerge(const std::string& path) {
  CProjectSource source(path);
  return DoMerge(source);
}

int CEditorDoc::DoMerge(CProjectSource& source) {
  SetError({});
  tagProjectError error;
  const int code = MakeProjectFile().Read(m_model, source, EProjectRead::MERGE, MakeParser,
                                          GetStagingFolder(), MakeRun(), error);
  if (code == WORKER_FAILED) SetError(ErrorText(error));
  return code;
}

int CEditorDoc::DoSave(const std::string& target) {
  // The save leaves the error text to its caller's own message.
  const tagProductInfo* product = GetProductInfo();
  std::unique_ptr<CXmlParser> parser =
      product ? MakeParser(product->xmlMajor, product->xmlMinor) : nullptr;
  const std::string generator = Generator();
  tagProjectRun run = MakeRun();
  // A saved project can no longer be undone. The UI thread reads the history
  // (menu texts) and the model (views, menus) while the save runs, so the
  // changes come from it: it clears the history, then prepares and compacts
  // the configuration (compaction frees what the commands point at); the
  // worker waits, and afterwards only reads the model to write it.
  run.prepareModel = [this](bool compact) {
    auto change = [this, compact] {
      if (m_history) m_history->Clear();
      m_model.PrepareSave();
      if (compact) m_model.Compact();
    };
    if (CDocWorker* worker = CDocWorker::Current())
      worker->RunOnCaller(change);
    else
      change();
  };
  tagProjectError error;
  const int code = MakeProjectFile().Save(m_model, parser.get(), target, GetStagingFolder(),
                                          generator.c_str(), true, run, error,
                                          !m_emptyStagingAfterSave);
  // The message names the file and the system's reason.
  if (code == WORKER_FAILED) {
    std::string reason = error.Describe();
    const std::string lead = "The project could not be written: ";
    if (reason.rfind(lead, 0) == 0) reason.erase(0, lead.size());
    // The advice to choose another folder only where the folder is the cause.
    SetError(ShellFormat2(error.atTarget ? IDS_SAVE_FAILED_REASON : IDS_SAVE_FAILED_CAUSE, target,
                          reason));
  }
  return code;
}

int CEditorDoc::DoImport(const std::string& path) {
  SetError({});
  // Preparing the staging folder would delete the file before it is read.
  if (CProjectFile::IsInside(path, GetStagingFolder())) {
    KP_LOG(4, "CEditorDoc::DoImport", "The file lies in the DATA folder: " + path);
    SetError(
        "This file cannot be imported from the editor's work folder, which the editor "
        "empties: move it elsewhere first.");
    return WORKER_FAILED;
  }
  tagProjectError error;
  const int code = MakeProjectFile().ImportLegacy(
      m_model,
      [this, &path](const fs::path& xml, std::string& why) {
        // The translator's text stays as it is; its reason goes to the
        // message log, and the user's message names it on a line of its own.
        std::string reason;
        if (m_communicator.ConvertQvfToXml(path, xml.string(), GetModelName(), why, &reason))
          return true;
        if (!reason.empty()) {
          KP_LOG(4, "CEditorDoc::DoImport", why + ": " + reason);
          why += "\n" + reason;
        }
        return false;
      },
      MakeParser, GetStagingFolder(), MakeRun(), error);
  SetError(code == WORKER_FAILED ? ErrorText(error) : std::string());
  return code;
}

// ----------------------------------------------------------------- progress

void CEditorDoc::GetProgress(int& percent, std::string& text) const {
  percent = 0;
  text.clear();
  int model = 0;
  std::string modelText;
  m_model.GetStatus(model, modelText);
  const int kind = m_kind.load();
  const int phase = m_phase.load();
  switch (kind) {
    case DOCOP_LOAD:
    case DOCOP_IMPORT_MVF:
    case DOCOP_MERGE:
      if (phase == PHASE_UNZIP) {
        percent = 20;
        text = ShellString(IDS_PROGRESS_UNPACKING);
      } else if (phase == PHASE_BUILD) {
        percent = model * 80 / 100 + 20;
        text = modelText;
      }
      break;
    case DOCOP_SAVE:
      if (phase == PHASE_ZIP) {
        percent = 95;
        text = ShellString(IDS_PROGRESS_ZIPPING);
      } else if (phase == PHASE_WRITE_XML) {
        percent = model * 90 / 100;
        text = modelText;
      }
      break;
    case DOCOP_DOWNLOAD:
    case DOCOP_PACKAGE:
    case DOCOP_REVERT:
      if (phase == PHASE_WRITE_XML && kind != DOCOP_REVERT) {
        percent = model;
        text = modelText;
      } else if (phase == PHASE_CONVERT && kind != DOCOP_REVERT) {
        percent = static_cast<int>(m_communicator.GetCFConversionProgress());
        text = ShellString(IDS_PROGRESS_CONVERTING);
      } else if (phase == PHASE_TRANSFER && kind != DOCOP_PACKAGE) {
        percent = static_cast<int>(m_communicator.GetTransferProgress());
        text = m_communicator.GetProgressText();
        if (text.empty()) {
          text = ShellString(IDS_TRANSFER_DONE);
          if (kind == DOCOP_DOWNLOAD) percent = 100;
        }
      }
      break;
    case DOCOP_IMPORT_LEGACY:
      if (phase == PHASE_CONVERT_LEGACY) {
        percent = static_cast<int>(m_communicator.GetQvfConversionProgress()) * 20 / 100;
        text = ShellString(IDS_PROGRESS_LEGACY);
      } else if (phase == PHASE_BUILD) {
        percent = model * 80 / 100 + 20;
        text = modelText;
      }
      break;
    default:
      break;
  }
}

bool CEditorDoc::CanCancel() const {
  const int kind = m_kind.load();
  return m_phase.load() == PHASE_BUILD &&
         (kind == DOCOP_LOAD || kind == DOCOP_IMPORT_MVF || kind == DOCOP_IMPORT_LEGACY);
}

void CEditorDoc::CancelOperation() {
  if (CanCancel()) m_model.RequestCancel();
}

// ------------------------------------------------------------ file commands

int CEditorDoc::SaveFile(bool saveAs) {
  SetError({});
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
    choice.filterIndex = std::max(1, m_host.GetProductTable().GetEnabledProductIndex(m_product));
    choice.folder = CEditorRegistry::GetRegistryText(
        product && !product->saveFolderValue.empty() ? product->saveFolderValue : kSaveFolderValue);
    if (readOnly) choice.folder = FolderOf(m_path);
    std::string chosen;
    int filterIndex = choice.filterIndex;
    if (!m_host.GetPrompt().ChooseFile(true, choice, chosen, filterIndex)) return WORKER_CANCELLED;
    target = ProjectFileName(chosen);
    try {
      SetDCT(m_host.GetProductTable().GetEnabledProductAt(filterIndex));
    } catch (const std::out_of_range&) {
      SetDCT(m_product);
    }
    if (!m_host.GetSessionState().IsSessionEnding())
      CEditorRegistry::SetRegistryText(kSaveFolderValue, FolderOf(target));
  }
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
  if (m_modified || m_needsSaveAs) {
    if (SaveFile(false) == WORKER_FAILED) ShowError(IDS_SAVE_FAILED);
  }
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
    if (code == WORKER_DONE) return true;
    if (code == WORKER_FAILED) ShowError(IDS_SAVE_FAILED);
    return false;
  }
  if (answer == IShellPrompt::ANSWER_NO) {
    SetModifiedFlag(false);
    return true;
  }
  return false;
}

int CEditorDoc::MergeFile(const std::string& path) {
  CProjectSource source(path);
  CProjectFile file = MakeProjectFile();
  if (!file.IsMergeSupported(source)) return -1;
  m_host.SetStatusText(ShellString(IDS_STATUS_MERGING), true);
  KP_LOG(8, "CEditorDoc::OnFileMergeconfiguration", "Merge Thread started off");
  int code = RunWorker(DOCOP_MERGE, [this, &source] { return DoMerge(source); });
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    ReportDroppedImages(path);
    // The merge is not recorded in the history: Undo stays as it was.
    SetModifiedFlag(true);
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
  CEditorRegistry::SetRegistryText(kOpenFolderValue, FolderOf(path));
  return MergeFile(path);
}

int CEditorDoc::OnFileDownload() {
  m_host.SetStatusText(ShellString(IDS_STATUS_DOWNLOADING), true);
  const std::string model = GetModelName().empty() ? "TX1400" : GetModelName();
  CDeviceCommunicator session;
  std::string error;
  if (!session.OpenDownloadSession(model, error)) {
    SetError(error);
    m_host.SetStatusText(ShellString(IDS_IDLE), false);
    m_host.GetPrompt().Beep(true);
    ShowReason(IDS_DOWNLOAD_FAILED, IDS_DOWNLOAD_FAILED_REASON);
    return WORKER_FAILED;
  }
  std::string mount, label;
  int drive = -1;
  session.GetDriveInfo("TX1400", mount, drive, label);

  tagDownloadJob job;
  job.stagingFolder = GetStagingFolder();
  job.recoveryFolder = m_host.GetWorkingFolder() / "RECOVERY";
  job.modelName = model;
  job.zipComment = GetZipComment();
  job.phase = &m_phase;
  job.saveConfiguration = [this](const fs::path& xml, std::string& why) {
    const tagProductInfo* product = GetProductInfo();
    std::unique_ptr<CXmlParser> parser =
        MakeParser(product ? product->xmlMajor : 4, product ? product->xmlMinor : 1);
    m_phase = PHASE_WRITE_XML;
    return CProjectFile::WriteXml(m_model, parser.get(), xml, false, nullptr, why);
  };
  KP_LOG(8, "CEditorDoc::OnFileDownload", "DownloadMVFThread started off");
  std::vector<std::string> omitted;
  int code = RunWorker(DOCOP_DOWNLOAD, [this, &job, &omitted] {
    std::string text;
    int result = DoDownload(job, m_communicator, text, &omitted);
    SetError(text);
    if (result != WORKER_DONE) EmptyStaging();
    return result;
  });
  session.ExitDownloadSession(model);
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    m_host.GetPrompt().Beep(false);
    ReportTransferred(IDS_DOWNLOAD_DONE, IDS_DOWNLOAD_DONE_OMITTED, omitted);
  } else if (code == WORKER_FAILED) {
    m_host.GetPrompt().Beep(true);
    ShowReason(IDS_DOWNLOAD_FAILED, IDS_DOWNLOAD_FAILED_REASON);
    KP_LOG(4, "CEditorDoc::OnFileDownload", "Failed to download MVF");
  }
  return code;
}

int CEditorDoc::OnFileCarryall() {
  if (!IsExistingWritableFile(m_path)) m_needsSaveAs = true;
  auto restore = [this] {
    m_emptyStagingAfterSave = true;
    EmptyStaging();
  };
  bool savedNow = false;
  if (m_modified || m_needsSaveAs) {
    if (!m_host.GetPrompt().AskYesNo(IDS_PACKAGE_SAVE_FIRST, ShellString(IDS_PACKAGE_SAVE_FIRST),
                                     2))
      return WORKER_CANCELLED;
    m_emptyStagingAfterSave = false;
    int saved = SaveFile(false);
    if (saved != WORKER_DONE) {
      if (saved == WORKER_FAILED) ShowError(IDS_SAVE_FAILED);
      restore();
      return saved;
    }
    savedNow = true;
  }
  tagFileChoice choice;
  choice.title = ShellString(IDS_PACKAGE_TITLE);
  // The downloader is a Linux program: its name takes no extension.
  choice.defaultExtension = "";
  choice.fileName = DefaultPackageName(m_path);
  choice.filter = "Stand-alone downloaders (*)|*||";
  choice.folder = CEditorRegistry::GetRegistryText(kPackageFolderValue);
  std::string chosen, first, second;
  if (!m_host.GetPrompt().ChoosePackage(choice, chosen, first, second)) {
    restore();
    return WORKER_CANCELLED;
  }
  tagCarryallJob job;
  job.params.packagePath = PackageFileName(chosen);
  job.params.firstText = first;
  job.params.secondText = second;
  job.params.projectPath = m_path;
  job.params.productCode = static_cast<std::uint32_t>(m_product);
  job.params.templatePath = m_host.GetProgramFolder() / "carryon";
  job.params.libraryPath = m_host.GetProgramFolder() / "libcarryall.so";
  job.stagingFolder = GetStagingFolder();
  job.modelName = GetModelName().empty() ? "TX1400" : GetModelName();
  job.saveFirst = !savedNow;
  job.phase = &m_phase;
  job.saveConfiguration = [this](const fs::path& xml, std::string& why) {
    std::unique_ptr<CXmlParser> parser = MakeParser(4, 1);
    m_phase = PHASE_WRITE_XML;
    return CProjectFile::WriteXml(m_model, parser.get(), xml, false, nullptr, why);
  };
  m_host.SetStatusText(ShellString(IDS_STATUS_PACKAGE), true);
  KP_LOG(8, "CEditorDoc::OnFileCarryall", "Carryall Thread started off");
  std::vector<std::string> omitted;
  int code = RunWorker(DOCOP_PACKAGE, [this, &job, &omitted] {
    std::string text;
    int result = DoCarryall(job, m_communicator, text, &omitted);
    SetError(text);
    return result;
  });
  restore();
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    CEditorRegistry::SetRegistryText(kPackageFolderValue, FolderOf(job.params.packagePath));
    ReportTransferred(IDS_PACKAGE_DONE, IDS_PACKAGE_DONE_OMITTED, omitted);
  } else if (code == WORKER_FAILED) {
    ShowError(IDS_PACKAGE_FAILED);
  }
  return code;
}

void CEditorDoc::OnEditUndo() {
  // What is typed in the properties window becomes its own step first, so
  // that Undo takes back the newest edit.
  GetEditorServices()->CommitPropertyEdits();
  if (m_history && m_history->CanUndo()) m_history->Undo();
}

void CEditorDoc::OnEditRedo() {
  GetEditorServices()->CommitPropertyEdits();
  if (m_history && m_history->CanRedo()) m_history->Redo();
}
