// Project files: a zip archive holding "PanelCraft.xml" and its "Bitmaps"
// folder, with the product code and XML version in the archive comment;
// the open, merge and import checks run on that comment before a file is
// used. Questions and messages go through an injected prompt, so the checks
// run without a window.
//
// Every way a configuration goes into or out of the staging folder runs
// through CProjectFile: Read (open, previous-generation import, merge),
// ImportLegacy, Save, and StageConfiguration (download, package). They
// report their phase, poll a cancel request and log what the document's
// workers log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "packrune/Packrune.h"

class CDataManager;
class CXmlParser;

enum : int {
  IDS_MERGE_UNSUPPORTED = 32937,
  IDS_MERGE_NEWER_MAJOR = 32939,  // file major, file minor
  IDS_MERGE_NEWER_MINOR = 32940,  // file major, file minor, document major, document minor
  IDS_FILE_READ_DONE = 32999,
  IDS_FILE_WRITE_START = 33000,
  IDS_OPEN_UNSUPPORTED = 33022,
  IDS_OPEN_BAD_COMMENT = 33023,
  IDS_OPEN_NEWER_MAJOR = 33109,  // file major, file minor
  IDS_OPEN_NEWER_MINOR = 33110,  // file major, file minor
  IDS_OPEN_DAMAGED = 33302,      // see DamagedArchiveText
  IDS_OPEN_MISSING = 33304,      // see MissingFileText
};

// A project file that is not there: its message names the file.
std::string MissingFileText(const std::filesystem::path& file);

// A project archive that cannot be read although it starts as one (cut off,
// overwritten): its message names the file and the archive library's reason.
std::string DamagedArchiveText(const std::filesystem::path& file, const std::string& reason,
                               bool merge = false);
// A sound project that could not be unpacked because the editor's work
// folder could not take it (a full disk, no permission, the folder removed
// meanwhile): its message names the file, the folder and the system's reason.
std::string UnpackFailedText(const std::filesystem::path& file, const std::filesystem::path& folder,
                             const std::string& reason, bool merge = false);
// True when the file starts with a zip archive's first signature.
bool StartsLikeArchive(const std::filesystem::path& file);

// Wording of the file messages above; an empty text for another id.
const char* FileMessageText(int id);

// What the checks show or ask. Icons: 0 none, 1 error, 2 question.
class IProjectPrompt {
 public:
  virtual ~IProjectPrompt() = default;
  virtual void ShowMessage(int id, const std::string& text, int icon) = 0;
  // True for Yes.
  virtual bool AskYesNo(int id, const std::string& text, int icon) = 0;
};

// The product table's XML version of a product code; false when the code
// is not in the table.
using ProductVersionLookup = std::function<bool(int code, int& major, int& minor)>;

inline constexpr const char* PROJECT_XML_NAME = "PanelCraft.xml";
inline constexpr const char* PROJECT_BITMAP_FOLDER = "Bitmaps";

// Phases of a run, numbered as the document's progress dialog knows them.
enum enumProjectPhase : int {
  PROJECT_PHASE_ZIP = 0,
  PROJECT_PHASE_UNZIP = 1,
  PROJECT_PHASE_BUILD = 2,
  PROJECT_PHASE_WRITE_XML = 3,
  PROJECT_PHASE_CONVERT_LEGACY = 5,
};

// Results of a run: the document's worker exit codes.
enum enumProjectResult : int { PROJECT_DONE = 0, PROJECT_FAILED = 1, PROJECT_CANCELLED = 2 };

// A project archive opened once: the checks and the read that follows them
// share the open file and its parsed comment, so the file is neither opened
// nor parsed twice, and what is read is what was checked.
class CProjectSource {
 public:
  explicit CProjectSource(std::filesystem::path path);
  const std::filesystem::path& GetPath() const { return m_path; }
  bool IsReadable() const { return m_archive.IsOpen(); }
  // Why the archive could not be opened or unpacked.
  const std::string& GetReadError() const { return m_archive.GetLastError(); }
  const std::string& GetComment() const { return m_archive.GetComment(); }
  // The comment gave all three numbers.
  bool IsParsed() const { return m_parsed; }
  int GetCode() const { return m_code; }
  int GetMajor() const { return m_major; }
  int GetMinor() const { return m_minor; }
  ZOvArchive& GetArchive() { return m_archive; }

 private:
  std::filesystem::path m_path;
  ZOvArchive m_archive;
  bool m_parsed = false;
  int m_code = 0, m_major = 0, m_minor = 0;
};

// What a run reports besides its result.
struct tagProjectRun {
  std::function<void(int phase)> onPhase;
  // Polled between the steps and after the configuration is built.
  std::function<bool()> cancelRequested;
  // Save only: when set, called once the staging folder is ready, in place
  // of the model's own save preparation: it prepares the configuration
  // (CDataManager::PrepareSave, and Compact when `compact`) where the model
  // may change. The document runs it on the UI thread, which reads the model
  // while the worker writes.
  std::function<void(bool compact)> prepareModel;
};

// Why a run failed. The user sees messageId's text, or `text` when the id
// is 0 (empty: the caller's own message); `detail` says what went wrong.
struct tagProjectError {
  int messageId = 0;
  std::string text;
  std::string detail;
  // The project file itself could not be written (its folder, its disk),
  // rather than something inside the project.
  bool atTarget = false;
  // One line for a tool or a test: the detail, else the user's text.
  std::string Describe() const;
};

enum class EProjectRead { LOAD, MERGE };

class CProjectFile {
 public:
  CProjectFile(ProductVersionLookup lookup, int documentProduct, IProjectPrompt* prompt)
      : m_lookup(std::move(lookup)), m_product(documentProduct), m_prompt(prompt) {}

  // "Type:%04d\nVersion:%03d.%03d\n" for the document's product.
  std::string GetZipComment() const;
  static std::string FormatZipComment(int code, int major, int minor);
  // True only when all three numbers were read.
  static bool ParseCommentString(const std::string& comment, int& code, int& major, int& minor);

  bool IsOpenSupported(const std::filesystem::path& path);
  bool IsMergeSupported(const std::filesystem::path& path);
  bool IsImportMVFSupported(const std::filesystem::path& path);
  // The same checks on an archive that is already open.
  bool IsOpenSupported(const CProjectSource& source);
  bool IsMergeSupported(const CProjectSource& source);
  bool IsImportMVFSupported(const CProjectSource& source);
  // Set by IsImportMVFSupported when it refuses a file.
  const std::string& GetErrorText() const { return m_errorText; }

  // Largest total of bytes that Read unpacks (the editor's setting).
  void SetUnpackLimit(std::uint64_t bytes) { m_unpackLimit = bytes; }

  using ParserFactory = std::function<std::unique_ptr<CXmlParser>(int major, int minor)>;

  // Unpacks the project into the emptied staging folder and builds (LOAD)
  // or merges the configuration with the parser the factory gives for the
  // comment's XML version. An archive that cannot be read, has no valid
  // comment, holds an unsafe entry or no "PanelCraft.xml" is refused before
  // the model is touched. The staging folder is emptied in every case but
  // one: a project lying in it is refused and left where it is.
  int Read(CDataManager& model, CProjectSource& source, EProjectRead how,
           const ParserFactory& factory, const std::filesystem::path& staging,
           const tagProjectRun& run, tagProjectError& error);
  // A legacy file: `convert` writes its XML (version 3.0) into the staging
  // folder, which is then built like a loaded project.
  using LegacyConverter =
      std::function<bool(const std::filesystem::path& xml, std::string& error)>;
  int ImportLegacy(CDataManager& model, const LegacyConverter& convert,
                   const ParserFactory& factory, const std::filesystem::path& staging,
                   const tagProjectRun& run, tagProjectError& error);
  // Writes the configuration into the emptied staging folder and zips it
  // over the project (a temporary archive renamed over the old one only
  // when complete). The staging folder is emptied afterwards unless
  // keepStaging (the save before packaging), and always on failure, except
  // for a project path inside it, which is refused before anything is done.
  int Save(CDataManager& model, CXmlParser* parser, const std::filesystem::path& project,
           const std::filesystem::path& staging, const char* generator, bool compact,
           const tagProjectRun& run, tagProjectError& error, bool keepStaging = false);

  // Open and Save with a plain error text (tools, tests, benchmarks).
  bool Save(CDataManager& model, CXmlParser* parser, const std::filesystem::path& project,
            const std::filesystem::path& staging, const char* generator, bool compact,
            std::string& error);
  bool Open(CDataManager& model, const ParserFactory& factory, const std::filesystem::path& project,
            const std::filesystem::path& staging, std::string& error, bool merge = false);

  // Prepares the staging folder and its "Bitmaps" (created, or emptied) and
  // lets `write` put the configuration's XML there; logs under `method` what
  // failed (a failed write as writeLog, followed by the writer's detail).
  // The staging folder is left as it is for the caller.
  using StagingWriter =
      std::function<bool(const std::filesystem::path& xml, std::string& detail)>;
  static bool StageConfiguration(const std::filesystem::path& staging, const char* method,
                                 const StagingWriter& write, std::string* detail = nullptr,
                                 const char* writeLog = "Unable to save file");
  // The configuration's XML as the given file, images beside it.
  // `prepared`: the configuration was prepared (and compacted) already.
  static bool WriteXml(CDataManager& model, CXmlParser* parser, const std::filesystem::path& xml,
                       bool compact, const char* generator, std::string& detail,
                       bool prepared = false);

  // True when the path lies in the folder or below it. A project there is
  // refused by Read and Save: emptying the staging folder would take the
  // user's file along.
  static bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder);

  // Creates the folder when missing and empties it when it exists.
  static bool PrepareStaging(const std::filesystem::path& staging, std::string& error);

 private:
  bool ReadComment(const CProjectSource& source, const char* method, int& code, int& major,
                   int& minor, int& failedStep);
  void Show(int id, const std::string& text, int icon) {
    if (m_prompt) m_prompt->ShowMessage(id, text, icon);
  }

  ProductVersionLookup m_lookup;
  int m_product;
  IProjectPrompt* m_prompt;
  std::string m_errorText;
  std::uint64_t m_unpackLimit = PACKRUNE_DEFAULT_UNPACK_LIMIT;
};
