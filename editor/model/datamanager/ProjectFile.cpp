// Project files and the checks run on their archive comment.
#include "ProjectFile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "DataManager.h"
#include "XmlParser.h"
#include "logbrook/Logbrook.h"
#include "packrune/Packrune.h"
#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

const char* FileMessageText(int id) {
  switch (id) {
    case IDS_MERGE_UNSUPPORTED:
      return "This file cannot be merged: it is not a project of a supported remote control.";
    case IDS_MERGE_NEWER_MAJOR:
      return "This file uses XML version %d.%d, which this version of the editor cannot merge.";
    case IDS_MERGE_NEWER_MINOR:
      return "This file uses XML version %d.%d, newer than the document's version %d.%d. "
             "Merge it anyway?";
    case IDS_FILE_READ_DONE:
      return "Configuration read";
    case IDS_FILE_WRITE_START:
      return "Writing the configuration";
    case IDS_OPEN_UNSUPPORTED:
      return "This file cannot be opened: it is not a project of a supported remote control.";
    case IDS_OPEN_BAD_COMMENT:
      return "This file cannot be opened: its project description is damaged.";
    case IDS_OPEN_NEWER_MAJOR:
      return "This file uses XML version %d.%d, which this version of the editor cannot open.";
    case IDS_OPEN_NEWER_MINOR:
      return "This file uses XML version %d.%d, newer than this editor's. Open it anyway?";
    default:
      return "";
  }
}

std::string DamagedArchiveText(const fs::path& file, const std::string& reason, bool merge) {
  std::string text = file.string() + (merge ? " cannot be merged" : " cannot be opened") +
                     ": the project archive is damaged";
  if (!reason.empty()) text += " (" + reason + ")";
  return text + ".\nOpen an earlier copy of the project, or the one in the RECOVERY folder.";
}

std::string MissingFileText(const fs::path& file) {
  return file.string() + " cannot be opened: there is no such file.";
}

std::string UnpackFailedText(const fs::path& file, const fs::path& folder,
                             const std::string& reason, bool merge) {
  std::string text = file.string() + (merge ? " cannot be merged" : " cannot be opened") +
                     ": it could not be unpacked into the folder " + folder.string();
  if (!reason.empty()) text += " (" + reason + ")";
  return text + ".\nMake room on the disk or make the folder writable, then try again.";
}

bool StartsLikeArchive(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  unsigned char head[4] = {};
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  return read && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

namespace {
std::string Format(int id, int a, int b, int c = 0, int d = 0) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, FileMessageText(id), a, b, c, d);
  return buffer;
}
}  // namespace

std::string CProjectFile::FormatZipComment(int code, int major, int minor) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Type:%04d\nVersion:%03d.%03d\n", code, major, minor);
  return buffer;
}

std::string CProjectFile::GetZipComment() const {
  int major = 0, minor = 0;
  if (m_lookup) m_lookup(m_product, major, minor);
  return FormatZipComment(m_product, major, minor);
}

bool CProjectFile::ParseCommentString(const std::string& comment, int& code, int& major,
                                      int& minor) {
  int c = 0, ma = 0, mi = 0;
  if (std::sscanf(comment.c_str(), "Type:%d\nVersion:%d.%d", &c, &ma, &mi) != 3) {
    KP_LOG(4, "CTaviroClrDoc::ParseCommentString", "Failed to parse " + comment);
    return false;
  }
  code = c;
  major = ma;
  minor = mi;
  return true;
}

CProjectSource::CProjectSource(fs::path path) : m_path(std::move(path)) {
  if (m_archive.Open(m_path))
    m_parsed = CProjectFile::ParseCommentString(m_archive.GetComment(), m_code, m_major, m_minor);
}

std::string tagProjectError::Describe() const {
  if (!detail.empty()) return detail;
  if (!text.empty()) return text;
  return messageId ? FileMessageText(messageId) : "";
}

bool CProjectFile::ReadComment(const CProjectSource& source, const char* method, int& code,
                               int& major, int& minor, int& failedStep) {
  if (!source.IsReadable()) {
    KP_LOG(4, method, "Extract zip comments failed");
    failedStep = 1;
    return false;
  }
  if (!source.IsParsed()) {
    KP_LOG(4, method, "Failed to parse : " + source.GetComment());
    failedStep = 2;
    return false;
  }
  code = source.GetCode();
  major = source.GetMajor();
  minor = source.GetMinor();
  int recordMajor = 0, recordMinor = 0;
  if (!m_lookup || !m_lookup(code, recordMajor, recordMinor)) {
    KP_LOG(4, method, StrFormat("Failed to get ProductInfo for DCT : %d", code));
    failedStep = 3;
    return false;
  }
  failedStep = 0;
  return true;
}

bool CProjectFile::IsOpenSupported(const fs::path& path) {
  return IsOpenSupported(CProjectSource(path));
}

bool CProjectFile::IsMergeSupported(const fs::path& path) {
  return IsMergeSupported(CProjectSource(path));
}

bool CProjectFile::IsImportMVFSupported(const fs::path& path) {
  return IsImportMVFSupported(CProjectSource(path));
}

bool CProjectFile::IsOpenSupported(const CProjectSource& path) {
  const char* method = "CTaviroClrDoc::IsOpenSupported";
  int code = 0, major = 0, minor = 0, step = 0;
  if (!ReadComment(path, method, code, major, minor, step)) {
    // A file that is not there is not one of another kind either.
    std::error_code ec;
    if (step == 1 && fs::status(path.GetPath(), ec).type() == fs::file_type::not_found) {
      KP_LOG(4, method, "No such file " + path.GetPath().string());
      Show(IDS_OPEN_MISSING, MissingFileText(path.GetPath()), 1);
      return false;
    }
    // A cut-off project is no file of another kind: say it is damaged.
    if (step == 1 && StartsLikeArchive(path.GetPath())) {
      KP_LOG(4, method, "Damaged archive " + path.GetPath().string() + ": " + path.GetReadError());
      Show(IDS_OPEN_DAMAGED, DamagedArchiveText(path.GetPath(), path.GetReadError()), 1);
      return false;
    }
    Show(step == 2 ? IDS_OPEN_BAD_COMMENT : IDS_OPEN_UNSUPPORTED,
         FileMessageText(step == 2 ? IDS_OPEN_BAD_COMMENT : IDS_OPEN_UNSUPPORTED), 1);
    return false;
  }
  int recordMajor = 0, recordMinor = 0;
  m_lookup(code, recordMajor, recordMinor);
  if (major <= 3) {
    KP_LOG(4, method, "XML Major version less than 4");
    Show(IDS_OPEN_UNSUPPORTED, FileMessageText(IDS_OPEN_UNSUPPORTED), 1);
    return false;
  }
  if (major > recordMajor) {
    std::string text = Format(IDS_OPEN_NEWER_MAJOR, major, minor);
    KP_LOG(4, method, text);
    Show(IDS_OPEN_NEWER_MAJOR, text, 1);
    return false;
  }
  if (major == recordMajor && minor > recordMinor) {
    std::string text = Format(IDS_OPEN_NEWER_MINOR, major, minor);
    if (!m_prompt || !m_prompt->AskYesNo(IDS_OPEN_NEWER_MINOR, text, 1)) return false;
  }
  if (code != 1400 && code != 6200) {
    Show(IDS_OPEN_UNSUPPORTED, FileMessageText(IDS_OPEN_UNSUPPORTED), 0);
    return false;
  }
  return true;
}

bool CProjectFile::IsMergeSupported(const CProjectSource& path) {
  const char* method = "CTaviroClrDoc::IsMergeSupported";
  int code = 0, major = 0, minor = 0, step = 0;
  if (!ReadComment(path, method, code, major, minor, step)) {
    if (step == 1 && StartsLikeArchive(path.GetPath())) {
      KP_LOG(4, method, "Damaged archive " + path.GetPath().string() + ": " + path.GetReadError());
      Show(IDS_OPEN_DAMAGED, DamagedArchiveText(path.GetPath(), path.GetReadError(), true), 1);
      return false;
    }
    Show(IDS_MERGE_UNSUPPORTED, FileMessageText(IDS_MERGE_UNSUPPORTED), 1);
    return false;
  }
  int docMajor = 0, docMinor = 0;
  if (m_lookup) m_lookup(m_product, docMajor, docMinor);
  if (major < docMajor) {
    KP_LOG(4, method, "XML Major version less than 4");
    Show(IDS_OPEN_UNSUPPORTED, FileMessageText(IDS_OPEN_UNSUPPORTED), 1);
    return false;
  }
  if (major > docMajor) {
    std::string text = Format(IDS_MERGE_NEWER_MAJOR, major, minor);
    KP_LOG(4, method, text);
    Show(IDS_MERGE_NEWER_MAJOR, text, 1);
    return false;
  }
  if (minor > docMinor) {
    KP_LOG(2, method, StrFormat("Different XML Version : %d.%d", major, minor));
    std::string text = Format(IDS_MERGE_NEWER_MINOR, major, minor, docMajor, docMinor);
    if (!m_prompt || !m_prompt->AskYesNo(IDS_MERGE_NEWER_MINOR, text, 2)) return false;
  }
  if (m_product == 1400 && code != 1400 && code != 6200) {
    Show(IDS_MERGE_UNSUPPORTED, FileMessageText(IDS_MERGE_UNSUPPORTED), 0);
    return false;
  }
  return true;
}

bool CProjectFile::IsImportMVFSupported(const CProjectSource& path) {
  const char* method = "CTaviroClrDoc::IsImportMVFSupported";
  m_errorText.clear();
  int code = 0, major = 0, minor = 0, step = 0;
  auto refuse = [&] {
    m_errorText = FileMessageText(IDS_OPEN_UNSUPPORTED);
    return false;
  };
  if (!ReadComment(path, method, code, major, minor, step)) return refuse();
  if (major <= 2) {
    KP_LOG(4, method, "XML Major version less than 3");
    return refuse();
  }
  if (code >= 3 && code <= 14 && code != 4 && code != 6 && code != 9) return true;
  KP_LOG(4, method, "MVF Import for unsupported DCT attempted");
  return refuse();
}

namespace {

// The log lines and messages of the two reads of an archive.
struct tagReadTexts {
  const char* method;
  const char* unzipLog;
  const char* parseLog;
  const char* parserLog;
  const char* buildLog;
  int archiveMessage;  // unreadable archive or comment
  int versionMessage;  // no parser for the comment's version
  const char* noConfiguration;
  const char* inStaging;  // the project lies in the staging folder
};

const tagReadTexts kLoadTexts{"CEditorDoc::DoLoad",
                              "Failed to unzip MVF file",
                              "Failed to parse zip comment string",
                              "Failed due to wrong XML version",
                              "Failed to load XML contents into the data model",
                              IDS_OPEN_BAD_COMMENT,
                              IDS_OPEN_UNSUPPORTED,
                              "This file cannot be opened: it holds no configuration.",
                              "This file cannot be opened from the editor's work folder, "
                              "which the editor empties: move it elsewhere first."};
const tagReadTexts kMergeTexts{"CEditorDoc::DoMerge",
                               "Unzipping failed",
                               "Zip comment string error",
                               "Wrong XML version",
                               "Merge failed",
                               IDS_MERGE_UNSUPPORTED,
                               IDS_MERGE_UNSUPPORTED,
                               "This file cannot be merged: it holds no configuration.",
                               "This file cannot be merged from the editor's work folder, "
                               "which the editor empties: move it elsewhere first."};

void Phase(const tagProjectRun& run, int phase) {
  if (run.onPhase) run.onPhase(phase);
}

bool Cancelled(const tagProjectRun& run) { return run.cancelRequested && run.cancelRequested(); }

void EmptyStaging(const fs::path& staging) {
  if (!safefile::EmptyFolder(staging))
    KP_LOG(4, "CEditorApp::EmptyDirectory", "Unable to Delete the directory contents");
}

int Fail(const fs::path& staging, const char* method, const std::string& log) {
  if (!log.empty()) KP_LOG(4, method, log);
  EmptyStaging(staging);
  return PROJECT_FAILED;
}

// The configuration's bytes on their way from the unpacking worker to the
// parse. Pieces queue up to a bound, so a parse that falls behind holds the
// worker back rather than memory growing; once the reader stops, pieces are
// dropped. The reader sees the end (0) only when the whole unpack succeeded
// and the archive held the configuration once: only then are the bytes it
// parsed those of the unpacked file. Otherwise its next read fails (-1).
class CUnpackChannel {
 public:
  // Worker side.
  void Begin(std::uint64_t declared) {
    std::lock_guard lock(m_mutex);
    if (++m_entries == 1) m_declared = declared;
    m_changed.notify_all();
  }
  // Never throws into the unpack: a piece that cannot be queued makes the
  // reader fail instead.
  void Bytes(const char* data, std::size_t size) noexcept {
    std::unique_lock lock(m_mutex);
    // A second entry of the name: its reader fails at the end.
    if (m_entries != 1 || m_broken) return;
    m_room.wait(lock, [&] { return m_stopped || m_pieces.size() < kMaxPieces; });
    if (m_stopped) return;
    try {
      std::vector<char> piece;
      if (!m_spare.empty()) {
        piece = std::move(m_spare.back());
        m_spare.pop_back();
      }
      lock.unlock();
      piece.assign(data, data + size);
      lock.lock();
      if (m_stopped) return;
      m_pieces.push_back(std::move(piece));
    } catch (const std::exception&) {
      if (!lock.owns_lock()) lock.lock();
      m_broken = true;
    }
    m_changed.notify_all();
  }
  void Finish(bool unpacked) {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_sound = unpacked && m_entries == 1 && !m_broken;
    m_changed.notify_all();
  }

  // Reader side. True with the declared size once the configuration's
  // entry starts; false when the unpack ended without one.
  bool WaitForEntry(std::uint64_t& declared) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_entries > 0 || m_finished; });
    declared = m_declared;
    return m_entries > 0;
  }
  int Read(char* buffer, int size) {
    if (size <= 0) return 0;
    if (m_offset == m_current.size()) {
      std::unique_lock lock(m_mutex);
      if (!m_current.empty()) m_spare.push_back(std::move(m_current));
      m_current.clear();
      m_offset = 0;
      m_changed.wait(lock, [&] { return !m_pieces.empty() || m_finished; });
      if (m_pieces.empty()) return m_sound ? 0 : -1;
      m_current = std::move(m_pieces.front());
      m_pieces.pop_front();
      m_room.notify_all();
    }
    const std::size_t n = std::min(static_cast<std::size_t>(size), m_current.size() - m_offset);
    std::memcpy(buffer, m_current.data() + m_offset, n);
    m_offset += n;
    return static_cast<int>(n);
  }
  // The reader is done: the worker drops what follows.
  void Stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_pieces.clear();
    m_spare.clear();
    m_room.notify_all();
  }

 private:
  // The parse is slower than the unpack, so the queue stays full: a
  // megabyte of pieces (of 64 kB) keeps the parse fed, and every piece more
  // is memory touched for the first time on each open.
  static constexpr std::size_t kMaxPieces = 16;
  std::mutex m_mutex;
  std::condition_variable m_changed;  // a piece, an entry or the end
  std::condition_variable m_room;     // room in the queue, or the reader stopped
  std::deque<std::vector<char>> m_pieces;
  std::vector<std::vector<char>> m_spare;  // emptied pieces, for reuse
  int m_entries = 0;
  std::uint64_t m_declared = 0;
  bool m_finished = false, m_sound = false, m_stopped = false, m_broken = false;
  // The reader's own: the piece it reads from.
  std::vector<char> m_current;
  std::size_t m_offset = 0;
};

// Unpacks the archive into the staging folder. With a parser, a worker
// unpacks, the configuration first, while this thread parses the
// configuration from its bytes as they come (CXmlParser::Prepare); `parsed`
// tells whether that parse is kept for the read. A failed unpack left
// nothing behind: it is done again in archive order, so that the fault
// reported is the one an unpack in that order meets.
bool Unpack(ZOvArchive& archive, const fs::path& staging, CXmlParser* parser, bool& parsed) {
  parsed = false;
  if (!parser) return archive.ExtractAll(staging);
  CUnpackChannel channel;
  ZOvEntryTap tap;
  tap.entry = PROJECT_XML_NAME;
  tap.begin = [&](std::uint64_t declared) { channel.Begin(declared); };
  tap.bytes = [&](const char* data, std::size_t size) { channel.Bytes(data, size); };
  tap.first = true;
  bool unpacked = false;
  std::exception_ptr thrown;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        unpacked = archive.ExtractAll(staging, &tap);
      } catch (...) {
        thrown = std::current_exception();
      }
      channel.Finish(unpacked);
    });
  } catch (const std::system_error&) {
    return archive.ExtractAll(staging);  // no thread to be had: one after the other
  }
  bool prepared = false;
  std::uint64_t declared = 0;
  try {
    if (channel.WaitForEntry(declared))
      prepared =
          parser->Prepare((staging / PROJECT_XML_NAME).string(), declared,
                          [&](char* buffer, int size) { return channel.Read(buffer, size); });
  } catch (...) {
    channel.Stop();
    worker.join();
    throw;
  }
  channel.Stop();
  worker.join();
  if (thrown) std::rethrow_exception(thrown);
  if (!unpacked) return archive.ExtractAll(staging);
  parsed = prepared;
  return true;
}

// Removes one file on a thread of its own while the configuration is built,
// so that the removal of a large file, which can take long on a busy disk,
// does not wait for the build. Waited for before the staging folder is
// emptied; a file it could not remove is left to the emptying.
class CFileRemoval {
 public:
  CFileRemoval() = default;
  CFileRemoval(const CFileRemoval&) = delete;
  CFileRemoval& operator=(const CFileRemoval&) = delete;
  ~CFileRemoval() { Wait(); }
  void Start(const fs::path& file) {
    try {
      m_thread = std::thread([file] {
        std::error_code ec;
        fs::remove(file, ec);
      });
    } catch (const std::system_error&) {
      // No thread: the emptying removes it.
    }
  }
  void Wait() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
};

// Builds or merges the unpacked XML; the staging folder is emptied after.
int Build(CDataManager& model, CXmlParser& parser, const fs::path& staging, EProjectRead how,
          const tagProjectRun& run, const char* method, const char* buildLog,
          tagProjectError& error, CFileRemoval* removal = nullptr) {
  const bool ok = how == EProjectRead::MERGE
                      ? model.Merge(&parser, staging.string(), PROJECT_XML_NAME)
                      : model.Load(&parser, staging.string(), PROJECT_XML_NAME);
  if (removal) removal->Wait();
  // A cancelled build is not a failure: no error box follows it. A merge
  // cannot be cancelled.
  if (how == EProjectRead::LOAD && (model.GetFlag() || Cancelled(run))) {
    model.ClearCancel();
    EmptyStaging(staging);
    return PROJECT_CANCELLED;
  }
  if (!ok) {
    error.detail = parser.GetLastError();
    if (error.detail.empty()) error.detail = model.GetLastFileError();
    if (error.detail.empty()) error.detail = "The configuration could not be read";
    // The open shows the reader's own text; a failed merge its command's.
    if (how == EProjectRead::LOAD) error.text = model.GetLastFileError();
    return Fail(staging, method, buildLog);
  }
  EmptyStaging(staging);
  return PROJECT_DONE;
}

}  // namespace

bool CProjectFile::IsInside(const fs::path& path, const fs::path& folder) {
  // Links and "..", resolved as far as the paths exist, cannot hide it.
  auto resolved = [](const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec) r = fs::absolute(p, ec).lexically_normal();
    if (!r.has_filename() && r.has_relative_path()) r = r.parent_path();
    return r;
  };
  const fs::path inner = resolved(path), outer = resolved(folder);
  auto o = outer.begin();
  for (auto i = inner.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

bool CProjectFile::PrepareStaging(const fs::path& staging, std::string& error) {
  std::string why;
  if (safefile::PrepareEmptyFolder(staging, &why)) return true;
  error = "Cannot prepare the folder " + staging.string() + ": " + why;
  return false;
}

bool CProjectFile::StageConfiguration(const fs::path& staging, const char* method,
                                      const StagingWriter& write, std::string* detail,
                                      const char* writeLog) {
  std::string why;
  if (!safefile::PrepareEmptyFolder(staging, &why)) {
    KP_LOG(4, method, "Unable to create DATA_DIR_PATH folder");
    if (detail) *detail = why;
    return false;
  }
  if (!safefile::PrepareEmptyFolder(staging / PROJECT_BITMAP_FOLDER, &why)) {
    KP_LOG(4, method, "Unable to create BITMAPS_DIR_PATH folder");
    if (detail) *detail = why;
    return false;
  }
  if (!write || !write(staging / PROJECT_XML_NAME, why)) {
    KP_LOG(4, method, why.empty() ? std::string(writeLog) : std::string(writeLog) + " " + why);
    if (detail) *detail = why.empty() ? "The configuration could not be written" : why;
    return false;
  }
  return true;
}

bool CProjectFile::WriteXml(CDataManager& model, CXmlParser* parser, const fs::path& xml,
                            bool compact, const char* generator, std::string& detail,
                            bool prepared) {
  if (!parser) {
    detail = "No XML writer for this version";
    return false;
  }
  // The staging copy is packed into the project file right away, and that
  // file is flushed: flushing the copy too would only wait for the disk.
  const bool flush = parser->GetFlushToDisk();
  parser->SetFlushToDisk(false);
  const std::string folder = xml.parent_path().string(), name = xml.filename().string();
  const bool saved = prepared ? model.WritePrepared(folder, name, parser, generator)
                              : model.Save(folder, name, parser, compact, generator);
  parser->SetFlushToDisk(flush);
  if (saved) return true;
  detail = model.GetLastFileError();
  if (detail.empty()) detail = "The configuration could not be written";
  return false;
}

int CProjectFile::Read(CDataManager& model, CProjectSource& source, EProjectRead how,
                       const ParserFactory& factory, const fs::path& staging,
                       const tagProjectRun& run, tagProjectError& error) {
  const tagReadTexts& t = how == EProjectRead::MERGE ? kMergeTexts : kLoadTexts;
  error = {};
  Phase(run, PROJECT_PHASE_UNZIP);
  model.SetStatus(0, "");
  if (how == EProjectRead::LOAD) model.ClearCancel();
  if (IsInside(source.GetPath(), staging)) {
    error.text = t.inStaging;
    error.detail = "The project lies in the folder " + staging.string() + ", which is emptied";
    KP_LOG(4, t.method, error.detail);
    return PROJECT_FAILED;
  }
  std::string why;
  if (!safefile::PrepareEmptyFolder(staging, &why)) {
    error.detail = "Cannot prepare the folder " + staging.string() + ": " + why;
    KP_LOG(4, t.method, "Unable to create DATA_DIR_PATH folder");
    return PROJECT_FAILED;
  }
  if (!source.IsReadable()) {
    error.messageId = t.archiveMessage;
    error.detail = "The project cannot be read: " + source.GetReadError();
    return Fail(staging, t.method, t.unzipLog);
  }
  if (!source.IsParsed()) {
    error.messageId = t.archiveMessage;
    error.detail = "The project has no valid description";
    return Fail(staging, t.method, t.parseLog);
  }
  source.GetArchive().SetUnpackLimit(m_unpackLimit);
  // Made before the unpack, so that the configuration is parsed while the
  // archive is unpacked; refused below, where a missing parser always was.
  std::unique_ptr<CXmlParser> parser =
      factory ? factory(source.GetMajor(), source.GetMinor()) : nullptr;
  bool parsed = false;
  if (!Unpack(source.GetArchive(), staging, parser.get(), parsed)) {
    // Its description was sound: either the folder could not take the
    // entries, or what follows the description is damaged (overwritten, or
    // entries that would leave the folder).
    error.text = source.GetArchive().IsFolderFault()
                     ? UnpackFailedText(source.GetPath(), staging, source.GetReadError(),
                                        how == EProjectRead::MERGE)
                     : DamagedArchiveText(source.GetPath(), source.GetReadError(),
                                          how == EProjectRead::MERGE);
    error.detail = "The project cannot be unpacked: " + source.GetReadError();
    return Fail(staging, t.method, t.unzipLog);
  }
  std::error_code ec;
  if (!fs::is_regular_file(staging / PROJECT_XML_NAME, ec)) {
    error.text = t.noConfiguration;
    error.detail = "The project holds no configuration";
    return Fail(staging, t.method, std::string("The project holds no ") + PROJECT_XML_NAME);
  }
  if (Cancelled(run)) {
    EmptyStaging(staging);
    return PROJECT_CANCELLED;
  }
  Phase(run, PROJECT_PHASE_BUILD);
  if (!parser) {
    error.messageId = t.versionMessage;
    error.detail = StrFormat("Wrong XML version %d.%d", source.GetMajor(), source.GetMinor());
    return Fail(staging, t.method, t.parserLog);
  }
  // The read builds from the parse made during the unpack: the file can go.
  CFileRemoval removal;
  if (parsed) removal.Start(staging / PROJECT_XML_NAME);
  return Build(model, *parser, staging, how, run, t.method, t.buildLog, error, &removal);
}

int CProjectFile::ImportLegacy(CDataManager& model, const LegacyConverter& convert,
                               const ParserFactory& factory, const fs::path& staging,
                               const tagProjectRun& run, tagProjectError& error) {
  const char* method = "CEditorDoc::DoImport";
  error = {};
  Phase(run, PROJECT_PHASE_CONVERT_LEGACY);
  model.SetStatus(0, "");
  model.ClearCancel();
  std::string converted;
  const bool staged = StageConfiguration(
      staging, method,
      [&](const fs::path& xml, std::string&) { return convert && convert(xml, converted); },
      &error.detail, "Failed to convert QVF to XML");
  if (!staged) {
    // The user sees the converter's own text.
    error.text = converted;
    if (!converted.empty()) error.detail = converted;
    EmptyStaging(staging);
    return PROJECT_FAILED;
  }
  Phase(run, PROJECT_PHASE_BUILD);
  std::unique_ptr<CXmlParser> parser = factory ? factory(3, 0) : nullptr;
  if (!parser) {
    error.detail = "No XML reader for version 3.0";
    return Fail(staging, method, "Parser creation failed");
  }
  const int result =
      Build(model, *parser, staging, EProjectRead::LOAD, run, method, "Failed to load data model", error);
  if (result == PROJECT_DONE) KP_LOG(1, method, "Imported");
  return result;
}

int CProjectFile::Save(CDataManager& model, CXmlParser* parser, const fs::path& project,
                       const fs::path& staging, const char* generator, bool compact,
                       const tagProjectRun& run, tagProjectError& error, bool keepStaging) {
  const char* method = "CEditorDoc::DoSave";
  error = {};
  Phase(run, PROJECT_PHASE_WRITE_XML);
  model.SetStatus(0, "");
  if (IsInside(project, staging)) {
    error.detail = "A project cannot be saved in the folder " + staging.string() +
                   ", which is emptied";
    KP_LOG(4, method, error.detail);
    return PROJECT_FAILED;
  }
  std::string detail;
  const bool staged = StageConfiguration(
      staging, method,
      [&](const fs::path& xml, std::string& why) {
        if (!parser || !run.prepareModel)
          return WriteXml(model, parser, xml, compact, generator, why);
        model.SetStatus(0, FileMessageText(IDS_FILE_WRITE_START));
        run.prepareModel(compact);
        return WriteXml(model, parser, xml, compact, generator, why, true);
      },
      &detail);
  if (!staged) {
    error.detail = detail;
    EmptyStaging(staging);
    return PROJECT_FAILED;
  }
  Phase(run, PROJECT_PHASE_ZIP);
  ZOvZip zip;
  if (!zip.Zip(staging, project, GetZipComment())) {
    error.detail = "The project could not be written: " + zip.GetLastError();
    error.atTarget = true;
    return Fail(staging, method, "Zipping failed: " + zip.GetLastError());
  }
  if (!keepStaging) EmptyStaging(staging);
  return PROJECT_DONE;
}

bool CProjectFile::Save(CDataManager& model, CXmlParser* parser, const fs::path& project,
                        const fs::path& staging, const char* generator, bool compact,
                        std::string& error) {
  tagProjectError why;
  if (Save(model, parser, project, staging, generator, compact, {}, why) == PROJECT_DONE)
    return true;
  error = why.Describe();
  return false;
}

bool CProjectFile::Open(CDataManager& model, const ParserFactory& factory, const fs::path& project,
                        const fs::path& staging, std::string& error, bool merge) {
  CProjectSource source(project);
  tagProjectError why;
  if (Read(model, source, merge ? EProjectRead::MERGE : EProjectRead::LOAD, factory, staging, {},
           why) == PROJECT_DONE)
    return true;
  error = why.Describe();
  return false;
}
