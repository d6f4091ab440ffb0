// Packrune: zip archives of whole folders, with an archive comment.
//
// Zip packs a folder's files and sub-folders under names relative to the
// folder; the archive is written to a temporary file beside the target and
// renamed over it only when complete, so a failed zip never leaves a half
// written or damaged target. Unzip checks every entry name before it writes
// anything: absolute names, drive letters and ".." components are refused,
// "/" and "\" both separate components, entries stored as symbolic links are
// refused, and nothing is ever written outside the target folder (not even
// through a symbolic link found there).
//
// Unzip does not trust the sizes an archive declares: the declared sizes
// must add up (without overflow) to no more than the unpack limit, and an
// entry that yields more bytes than it declared, or that would take the
// total past the limit, stops the unpack. A refused unpack leaves nothing
// behind: the entries are written to temporary files beside their targets
// and renamed into place only when every entry was unpacked, and folders
// it created are removed again, so what was in the target folder stays as
// it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

struct zip;

// Unpack limit of a reader or an unzip that is not given one.
inline constexpr std::uint64_t PACKRUNE_DEFAULT_UNPACK_LIMIT = 1ull << 30;  // 1 GiB

// Sees one entry's bytes while ExtractAll unpacks it, so that a reader can
// start on the entry before the whole archive is out. The bytes are not yet
// checked: only a successful ExtractAll vouches for them.
struct ZOvEntryTap {
  // The entry's path relative to the target folder, as it is written there.
  std::filesystem::path entry;
  // An entry of that path (a file, not a folder) starts, with its declared
  // size; an archive may hold the same name twice.
  std::function<void(std::uint64_t declared)> begin;
  // The next piece of it, in order.
  std::function<void(const char* data, std::size_t size)> bytes;
  // True: the entry is unpacked before all others. Which fault a damaged
  // archive reports first may then differ from an unpack in archive order.
  bool first = false;
};

// An archive opened once for reading: the comment is read when it opens and
// the entries are unpacked later from the same open file, so a check of the
// comment and the unpacking see one and the same archive.
class ZOvArchive {
 public:
  ZOvArchive() = default;
  ~ZOvArchive() { Close(); }
  ZOvArchive(const ZOvArchive&) = delete;
  ZOvArchive& operator=(const ZOvArchive&) = delete;

  // Opens the archive and reads its comment (empty when it has none).
  bool Open(const std::filesystem::path& archive);
  bool IsOpen() const { return m_zip != nullptr; }
  const std::string& GetComment() const { return m_comment; }
  // Unpacks every entry under the folder (created when missing), with the
  // entry name and size checks described above. A tap sees its entry's
  // bytes as they are unpacked.
  bool ExtractAll(const std::filesystem::path& folder, const ZOvEntryTap* tap = nullptr);
  void Close();

  const std::string& GetLastError() const { return m_lastError; }
  // The last ExtractAll failed on the target folder's side (it could not be
  // created or written: a full disk, no permission, removed meanwhile), not
  // on the archive's.
  bool IsFolderFault() const { return m_folderFault; }
  // Largest total of unpacked bytes that ExtractAll accepts.
  void SetUnpackLimit(std::uint64_t bytes) { m_unpackLimit = bytes; }
  std::uint64_t GetUnpackLimit() const { return m_unpackLimit; }

 private:
  bool Fail(std::string text);
  bool FailFolder(std::string text);
  struct zip* m_zip = nullptr;
  std::filesystem::path m_path;
  std::string m_comment;
  std::string m_lastError;
  bool m_folderFault = false;
  std::uint64_t m_unpackLimit = PACKRUNE_DEFAULT_UNPACK_LIMIT;
};

class ZOvZip {
 public:
  ZOvZip() = default;

  // Packs the whole content of the folder into a new archive at the path,
  // replacing an existing file, and stores the comment.
  bool Zip(const std::filesystem::path& folder, const std::filesystem::path& archive,
           const std::string& comment);

  // Unpacks every entry under the folder (created when missing) and returns
  // the archive comment.
  bool Unzip(const std::filesystem::path& archive, const std::filesystem::path& folder,
             std::string& comment);

  // Reads only the archive comment (empty when the archive has none).
  bool GetZipComment(const std::filesystem::path& archive, std::string& comment);

  // Why the last operation failed.
  const std::string& GetLastError() const { return m_lastError; }

  // Largest total of unpacked bytes that Unzip accepts (a guard against
  // archives that expand without bound).
  void SetUnpackLimit(std::uint64_t bytes) { m_unpackLimit = bytes; }

 private:
  bool Fail(std::string text);
  std::string m_lastError;
  std::uint64_t m_unpackLimit = PACKRUNE_DEFAULT_UNPACK_LIMIT;
};

namespace packrune {
// Turns an entry name into a safe relative path: "\" and "/" separate,
// empty and "." components are dropped. False for absolute names, drive
// letters, ".." components and names that leave nothing.
bool SafeEntryPath(const std::string& name, std::filesystem::path& out, bool& isFolder);
}  // namespace packrune
