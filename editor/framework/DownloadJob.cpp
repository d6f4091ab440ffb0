/*
 * Runs the two jobs that turn a configuration into something the remote can use: a direct download
 * and a stand-alone package. Both save the XML into the staging folder, convert it to a binary
 * beside it and then transfer or package that binary, reporting progress through an optional
 * atomic phase. A download also zips the staged files first, and OfferRecoveryProject later offers
 * that zip if it is still there.
 */
#include "DownloadJob.h"

#include "logbrook/Logbrook.h"
#include "model/datamanager/ProjectFile.h"
#include "packrune/Packrune.h"
#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

namespace {

// An existing folder is only emptied; a path that is missing or not a directory is left to
// PrepareEmptyFolder. The error_code overload makes a failed lookup count as "not a directory"
// instead of throwing.
bool PrepareFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return EmptyDirectory(folder);
  return safefile::PrepareEmptyFolder(folder);
}

// The configuration's XML into the staging folder, through the project
// file's staging step (same folders, checks and log lines as a save); on
// failure error names the cause.
bool Stage(const fs::path& staging, const char* method,
           const std::function<bool(const fs::path&, std::string&)>& save, std::string& error) {
  std::string detail;
  // The wrapper makes an empty save function count as a failed save; calling it directly would
  // throw std::bad_function_call.
  if (CProjectFile::StageConfiguration(
          staging, method,
          [&](const fs::path& xml, std::string& why) { return save && save(xml, why); }, &detail))
    return true;
  error = "The configuration could not be prepared for the remote: " + detail;
  return false;
}

// The conversion, with what it left out logged one line each.
bool Convert(CDeviceCommunicator& communicator, const fs::path& xml, const fs::path& binary,
             const std::string& model, const char* method, std::string& error,
             std::vector<std::string>* omitted) {
  std::vector<std::string> left;
  if (!communicator.ConvertXmlToBin(xml.string(), binary.string(), model, error, &left)) {
    KP_LOG(logbrook::LOG_ERROR, method, error);
    // The caller shows this text, so it must not be empty even when the communicator gave no
    // cause.
    if (error.empty()) error = "The configuration could not be converted for the remote.";
    return false;
  }
  for (const std::string& line : left) KP_LOG(2, method, "Not sent to the remote: " + line);
  // Moved only after the loop has logged the lines. A failed conversion returns earlier and leaves
  // the caller's list untouched.
  if (omitted) *omitted = std::move(left);
  return true;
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
  // This also removes an earlier recovery project, so the folder holds at most the one from the
  // current download.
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

int DoDownload(const tagDownloadJob& job, CDeviceCommunicator& communicator, std::string& error,
               std::vector<std::string>* omitted) {
  static constexpr const char* kMethod = "CEditorDoc::DoDownload";
  error.clear();
  if (omitted) omitted->clear();
  SetPhase(job, DOWNLOAD_PHASE_SAVE);
  // A failed save returns before the recovery folder is touched, so a project kept from an earlier
  // failure survives.
  if (!Stage(job.stagingFolder, kMethod, job.saveConfiguration, error)) return 1;
  const fs::path xml = job.stagingFolder / STAGING_XML_NAME;
  // Must run between staging and conversion: the zip then holds the saved project without the
  // binary, and it is already in place if the conversion or the transfer fails.
  CreateRecoveryFile(job.recoveryFolder, job.stagingFolder, job.zipComment);

  const fs::path binary = job.stagingFolder / STAGING_BINARY_NAME;
  SetPhase(job, DOWNLOAD_PHASE_CONVERT);
  if (!Convert(communicator, xml, binary, job.modelName, kMethod, error, omitted)) {
    // Only the staging folder is emptied on failure; the recovery folder keeps its zip for
    // OfferRecoveryProject.
    EmptyDirectory(job.stagingFolder);
    return 1;
  }
  SetPhase(job, DOWNLOAD_PHASE_TRANSFER);
  if (!communicator.Download(job.modelName, binary.string(), error)) {
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    EmptyDirectory(job.stagingFolder);
    return 1;
  }
  // Reached only after a successful transfer, when the recovery project is no longer needed. A
  // folder that cannot be emptied is logged but does not turn the download into a failure.
  EmptyDirectory(job.recoveryFolder);
  EmptyDirectory(job.stagingFolder);
  error.clear();
  return 0;
}

bool OfferRecoveryProject(const fs::path& recoveryFolder, IDownloadPrompt& prompt,
                          const std::function<bool(const fs::path&)>& openProject) {
  const fs::path file = recoveryFolder / RECOVERY_FILE_NAME;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  switch (prompt.AskOpenRecoveryProject()) {
    case IDownloadPrompt::ANSWER_YES: {
      // An empty openProject counts as not opened, so the file is kept.
      const bool opened = openProject && openProject(file);
      // Deleting a project that did not open would lose the user's work.
      if (opened) fs::remove(file, ec);
      return opened;
    }
    case IDownloadPrompt::ANSWER_NO:
      fs::remove(file, ec);
      return false;
    // An unexpected answer is treated like Cancel, the choice that deletes nothing.
    case IDownloadPrompt::ANSWER_CANCEL:
    default:
      return false;
  }
}

int DoCarryall(const tagCarryallJob& job, CDeviceCommunicator& communicator, std::string& error,
               std::vector<std::string>* omitted) {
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
  // Without saveFirst the XML must already be in the staging folder, because the conversion below
  // reads it from there.
  if (job.saveFirst) {
    if (job.phase) job.phase->store(DOWNLOAD_PHASE_SAVE);
    if (!Stage(job.stagingFolder, kMethod, job.saveConfiguration, error)) {
      EmptyDirectory(job.stagingFolder);
      return 1;
    }
  }
  if (job.phase) job.phase->store(DOWNLOAD_PHASE_CONVERT);
  // The job is const, so the binary's path is filled in on a copy.
  tagCarryallParams params = job.params;
  params.binaryPath = job.stagingFolder / STAGING_BINARY_NAME;
  if (!Convert(communicator, xml, params.binaryPath, job.modelName, kMethod, error, omitted)) {
    EmptyDirectory(job.stagingFolder);
    return 1;
  }
  // The result is held until the staging folder has been emptied, since WritePackage reads the
  // binary from that folder and the cleanup is due on success and failure alike.
  const bool written = WritePackage(params, error);
  EmptyDirectory(job.stagingFolder);
  if (!written) {
    KP_LOG(logbrook::LOG_ERROR, kMethod, error);
    return 1;
  }
  error.clear();
  return 0;
}
