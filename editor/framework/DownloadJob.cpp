#include "DownloadJob.h"

#include <thread>

#include "logbrook/Logbrook.h"
#include "model/datamanager/ProjectFile.h"
#include "packrune/Packrune.h"
#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

namespace {

bool PrepareFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return EmptyDirectory(folder);
  return safefile::PrepareEmptyFolder(folder);
}

// The configuration's XML into the staging folder, through the project
// file's staging step (same folders, checks and log lines as a save).
bool Stage(const fs::path& staging, const char* method,
           const std::function<bool(const fs::path&)>& save) {
  return CProjectFile::StageConfiguration(staging, method,
                                          [&](const fs::path& xml, std::string&) {
                                            return save && save(xml);
                                          });
}

void SetPhase(const tagDownloadJob& job, int phase) {
  if (job.phase) job.phase->store(phase);
}

}  // namespace

bool EmptyDirectory(const fs::path& folder) {
  if (safefile::EmptyFolder(folder)) return true;
  KP_LOG(logbrook::LOG_ERROR, "CEditorApp::EmptyDirectory",
         "Unable to Delete the directory contents");
  return false;
}

void CreateRecoveryFile(const fs::path& recoveryFolder, const fs::path& stagingFolder,
                        const std::string& comment) {
  if (!PrepareFolder(recoveryFolder)) {
    KP_LOG(logbrook::LOG_ERROR, "CEditorDoc::CreateRecoveryFile",
           "Unable to create RECOVERY_DIR_PATH folder");
    return;
  }
  ZOvZip zip;
  if (!zip.Zip(stagingFolder, recoveryFolder / RECOVERY_FILE_NAME, comment))
    KP_LOG(logbrook::LOG_ERROR, "CEditorDoc::CreateRecoveryFile",
           "Failed to zip the contents of the directory");
}

int DoDownload(const tagDownloadJob& job, CDeviceCommunicator& communicator, std::string& error) {
  static constexpr const char* kMethod = "CEditorDoc::DoDownload";
  error.clear();
  SetPhase(job, DOWNLOAD_PHASE_SAVE);
  if (!Stage(job.stagingFolder, kMethod, job.saveConfiguration)) return 1;
  const fs::path xml = job.stagingFolder / STAGING_XML_NAME;
  CreateRecoveryFile(job.recoveryFolder, job.stagingFolder, job.zipComment);

  const fs::path binary = job.stagingFolder / STAGING_BINARY_NAME;
  SetPhase(job, DOWNLOAD_PHASE_CONVERT);
  if (!communicator.ConvertXmlToBin(xml.string(), binary.string(), job.modelName, error)) {
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    EmptyDirectory(job.stagingFolder);
    return 1;
  }
  SetPhase(job, DOWNLOAD_PHASE_TRANSFER);
  if (!communicator.Download(job.modelName, binary.string(), error)) {
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    EmptyDirectory(job.stagingFolder);
    return 1;
  }
  EmptyDirectory(job.recoveryFolder);
  EmptyDirectory(job.stagingFolder);
  error.clear();
  return 0;
}

int RunDownloadCommand(const tagDownloadJob& job, IDownloadPrompt& prompt) {
  // The platform's hardware-detection service and AutoPlay have no
  // counterpart here: nothing is stopped around the transfer.
  CDeviceCommunicator session;
  std::string error;
  if (!session.OpenDownloadSession(job.modelName, error)) {
    prompt.ShowError(error);
    return 1;
  }
  std::string mountPoint, label;
  int drive = 0;
  session.GetDriveInfo(job.modelName, mountPoint, drive, label);

  CDeviceCommunicator document;
  int exitCode = 1;
  std::thread worker([&] { exitCode = DoDownload(job, document, error); });
  worker.join();
  session.ExitDownloadSession(job.modelName);

  if (exitCode == 0) {
    prompt.ShowInformation(STR_DOWNLOAD_DONE);
  } else if (exitCode == 1) {
    prompt.ShowError(error.empty() ? STR_DOWNLOAD_FAILED : error);
    KP_LOG(logbrook::LOG_ERROR, "CEditorDoc::OnFileDownload", "Failed to download MVF");
  }
  return exitCode;
}

bool OfferRecoveryProject(const fs::path& recoveryFolder, IDownloadPrompt& prompt,
                          const std::function<bool(const fs::path&)>& openProject) {
  const fs::path file = recoveryFolder / RECOVERY_FILE_NAME;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  switch (prompt.AskOpenRecoveryProject()) {
    case IDownloadPrompt::ANSWER_YES: {
      const bool opened = openProject && openProject(file);
      // Deleting a project that did not open would lose the user's work.
      if (opened) fs::remove(file, ec);
      return opened;
    }
    case IDownloadPrompt::ANSWER_NO:
      fs::remove(file, ec);
      return false;
    case IDownloadPrompt::ANSWER_CANCEL:
    default:
      return false;
  }
}

int DoCarryall(const tagCarryallJob& job, CDeviceCommunicator& communicator, std::string& error) {
  static constexpr const char* kMethod = "CEditorDoc::DoCarryall";
  error.clear();
  // The staging folder is emptied at the end: a package written there
  // would be deleted right after it was reported done.
  if (CProjectFile::IsInside(job.params.packagePath, job.stagingFolder)) {
    error = "The package cannot be written in the editor's work folder " +
            job.stagingFolder.string() + ": choose another folder.";
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    return 1;
  }
  const fs::path xml = job.stagingFolder / STAGING_XML_NAME;
  if (job.saveFirst) {
    if (job.phase) job.phase->store(DOWNLOAD_PHASE_SAVE);
    if (!Stage(job.stagingFolder, kMethod, job.saveConfiguration)) {
      EmptyDirectory(job.stagingFolder);
      return 1;
    }
  }
  if (job.phase) job.phase->store(DOWNLOAD_PHASE_CONVERT);
  tagCarryallParams params = job.params;
  params.binaryPath = job.stagingFolder / STAGING_BINARY_NAME;
  if (!communicator.ConvertXmlToBin(xml.string(), params.binaryPath.string(), job.modelName,
                                    error)) {
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    EmptyDirectory(job.stagingFolder);
    return 1;
  }
  const bool written = WritePackage(params, error);
  EmptyDirectory(job.stagingFolder);
  if (!written) {
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    return 1;
  }
  error.clear();
  return 0;
}
