// Download of a configuration to the remote, and the recovery project that
// a failed download leaves for the next start. Headless: the questions and
// messages go through IDownloadPrompt, which the editor's windows implement.
//
// The staging folder ("DATA") receives "PanelCraft.xml" with its "Bitmaps";
// before the conversion it is zipped into "RECOVERY/Recovery.jvf"; the XML
// is converted into "default.bin" and transferred. Success empties both
// folders; a failure leaves the recovery project.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PackageWriter.h"
#include "linkwell/DeviceCommunicator.h"

inline constexpr const char* RECOVERY_FILE_NAME = "Recovery.jvf";
inline constexpr const char* STAGING_XML_NAME = "PanelCraft.xml";
inline constexpr const char* STAGING_BINARY_NAME = "default.bin";
inline constexpr const char* STAGING_BITMAPS_NAME = "Bitmaps";

inline constexpr const char* STR_DOWNLOAD_DONE =
    "The configuration has been downloaded to the remote.";  // 32972
inline constexpr const char* STR_DOWNLOAD_FAILED =
    "The configuration could not be downloaded to the remote.";  // 32973

class IDownloadPrompt {
 public:
  enum enumAnswer { ANSWER_YES, ANSWER_NO, ANSWER_CANCEL };
  virtual ~IDownloadPrompt() = default;
  // A recovery project from a failed download exists: open it?
  virtual enumAnswer AskOpenRecoveryProject() = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
};

// Phases that the progress dialog shows.
enum enumDownloadPhase {
  DOWNLOAD_PHASE_SAVE = 3,
  DOWNLOAD_PHASE_CONVERT = 4,
  DOWNLOAD_PHASE_TRANSFER = 6
};

struct tagDownloadJob {
  std::filesystem::path stagingFolder;
  std::filesystem::path recoveryFolder;
  std::string modelName = "TX1400";
  std::string zipComment;  // the document's project comment
  // Writes the configuration as the given XML file (bitmaps beside it); on
  // failure sets why to the cause.
  std::function<bool(const std::filesystem::path& xmlFile, std::string& why)> saveConfiguration;
  std::atomic<int>* phase = nullptr;  // read by the progress dialog; may be null
};

// Deletes everything inside the folder; false when something stayed.
bool EmptyDirectory(const std::filesystem::path& folder);

// Zips the staging folder into the recovery folder as "Recovery.jvf"; failures
// are logged only, the download goes on without a recovery project.
void CreateRecoveryFile(const std::filesystem::path& recoveryFolder,
                        const std::filesystem::path& stagingFolder, const std::string& comment);

// The worker body: 0 done, 1 failed (error text set to the cause). omitted,
// when given, receives one line per picture or IR code that the remote did
// not receive (each also logged).
int DoDownload(const tagDownloadJob& job, CDeviceCommunicator& communicator, std::string& error,
               std::vector<std::string>* omitted = nullptr);

// Start-up offer of the recovery project. Yes opens it through openProject
// and deletes it once it is open (a project that did not open stays for the
// next start); No deletes it; Cancel keeps it. True when a project was opened.
bool OfferRecoveryProject(const std::filesystem::path& recoveryFolder, IDownloadPrompt& prompt,
                          const std::function<bool(const std::filesystem::path&)>& openProject);

// The stand-alone package worker: converts the staged XML and writes the
// package. With saveFirst the configuration is first saved into the staging
// folder (the project was not saved just before). The staging folder is
// emptied in every case.
struct tagCarryallJob {
  tagCarryallParams params;  // binaryPath is set by the worker
  std::filesystem::path stagingFolder;
  std::string modelName = "TX1400";
  bool saveFirst = true;
  std::function<bool(const std::filesystem::path& xmlFile, std::string& why)> saveConfiguration;
  std::atomic<int>* phase = nullptr;
};

int DoCarryall(const tagCarryallJob& job, CDeviceCommunicator& communicator, std::string& error,
               std::vector<std::string>* omitted = nullptr);
