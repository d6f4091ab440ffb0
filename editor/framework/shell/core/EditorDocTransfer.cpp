// Download to the remote and the stand-alone downloader package.
#include "../../DownloadJob.h"
#include "EditorDoc.h"
#include "EditorDocShared.h"
#include "ShellStrings.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/datamodel/ControlPanelSettings.h"

namespace fs = std::filesystem;

using editordoc::MakeParser;

namespace {

// The folder of the last finished package is read and written under this name, so changing it
// makes the editor forget the folder users already have stored.
constexpr const char* kPackageFolderValue = "Last EXE Save Path";

}  // namespace

// An empty result means that nothing blocks the transfer, and a model without a settings object
// counts as such. Both callers stop on any other text and use it as the error.
std::string CEditorDoc::FindInvalidSetting() {
  CControlPanelSettings* settings = m_model.GetControlPanelSettingsObject();
  return settings ? settings->FindInvalidSetting() : std::string();
}

// The session is opened here, before the worker starts, and closed here once it has ended. The two
// early failures return before a session is open, so they have nothing to close.
int CEditorDoc::OnFileDownload() {
  // A setting the remote cannot take (kept from a project of an older
  // version) stops the download before anything is written or sent.
  if (const std::string invalid = FindInvalidSetting(); !invalid.empty()) {
    SetError(invalid);
    m_host.GetPrompt().Beep(true);
    ShowReason(IDS_DOWNLOAD_FAILED, IDS_DOWNLOAD_FAILED_REASON);
    KP_LOG(4, "CEditorDoc::OnFileDownload", "Download refused: " + invalid);
    return WORKER_FAILED;
  }
  m_host.SetStatusText(ShellString(IDS_STATUS_DOWNLOADING), true);
  // One name serves the opening of the session, the job and the closing call, so the fallback for
  // a project without a model name is settled once.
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

  // The worker's lambda holds the job and the omitted list by reference. That works because
  // RunWorker waits for the worker to end before it returns, while these locals still exist.
  tagDownloadJob job;
  job.stagingFolder = GetStagingFolder();
  job.recoveryFolder = m_host.GetWorkingFolder() / "RECOVERY";
  job.modelName = model;
  job.zipComment = GetZipComment();
  // The job reports its steps straight into the document's phase, which GetProgress reads to
  // choose the percentage and text.
  job.phase = &m_phase;
  job.saveConfiguration = [this](const fs::path& xml, std::string& why) {
    const tagProductInfo* product = GetProductInfo();
    std::unique_ptr<CXmlParser> parser =
        MakeParser(product ? product->xmlMajor : 4, product ? product->xmlMinor : 1);
    // Set before the writing starts: until then the phase is the -1 from BeginWorker, for which
    // GetProgress gives 0 percent and no text.
    m_phase = PHASE_WRITE_XML;
    return CProjectFile::WriteXml(m_model, parser.get(), xml, false, nullptr, why);
  };
  KP_LOG(8, "CEditorDoc::OnFileDownload", "DownloadMVFThread started off");
  std::vector<std::string> omitted;
  int code = RunWorker(DOCOP_DOWNLOAD, [this, &job, &omitted] {
    std::string text;
    int result = DoDownload(job, m_communicator, text, &omitted);
    SetError(text);
    // A failed or cancelled run empties the staging folder; after a successful one its contents
    // stay.
    if (result != WORKER_DONE) EmptyStaging();
    return result;
  });
  session.ExitDownloadSession(model);
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  // A cancelled download matches neither branch: no beep and no message, only the code goes back
  // to the caller.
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
  // A package downloads the configuration later: the same settings stop it.
  if (const std::string invalid = FindInvalidSetting(); !invalid.empty()) {
    SetError(invalid);
    ShowError(IDS_PACKAGE_FAILED);
    KP_LOG(4, "CEditorDoc::OnFileCarryall", "Package refused: " + invalid);
    return WORKER_FAILED;
  }
  // A project without a writable file on disk has to be saved under a name first, so this forces
  // the question below even when nothing was modified.
  if (!IsExistingWritableFile(m_path)) m_needsSaveAs = true;
  // Every way out after the flag is cleared below must call this, or later saves would keep
  // running with the flag off.
  auto restore = [this] {
    m_emptyStagingAfterSave = true;
    EmptyStaging();
  };
  bool savedNow = false;
  if (m_modified || m_needsSaveAs) {
    if (!m_host.GetPrompt().AskYesNo(IDS_PACKAGE_SAVE_FIRST, ShellString(IDS_PACKAGE_SAVE_FIRST),
                                     2))
      return WORKER_CANCELLED;
    // DoSave passes the inverse of this flag to the project file's Save, so it has to be cleared
    // before the save starts.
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
  // True when the block above was skipped, as for an unmodified project with a writable file;
  // after a save made just now the job need not repeat it.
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
  // Runs for every outcome and only after the worker has ended, since the job works in the staging
  // folder.
  restore();
  m_host.SetStatusText(ShellString(IDS_IDLE), false);
  if (code == WORKER_DONE) {
    // The folder is remembered only after success, so a failed or cancelled package leaves the
    // earlier choice as the dialog's next starting point.
    CEditorRegistry::SetRegistryText(kPackageFolderValue, FolderOf(job.params.packagePath));
    ReportTransferred(IDS_PACKAGE_DONE, IDS_PACKAGE_DONE_OMITTED, omitted);
  } else if (code == WORKER_FAILED) {
    ShowError(IDS_PACKAGE_FAILED);
  }
  return code;
}
