#include "Packrune.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

namespace packrune {

bool SafeEntryPath(const std::string& name, fs::path& out, bool& isFolder) {
  out.clear();
  isFolder = false;
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  isFolder = name.back() == '/' || name.back() == '\\';
  std::string part;
  auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") out /= part;
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '\0') return false;
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  if (!flush()) return false;
  return !out.empty();
}

}  // namespace packrune

namespace {

std::string ZipErrorText(zip_t* za) {
  const char* text = za ? zip_strerror(za) : nullptr;
  return text ? text : "unknown zip error";
}

std::string OpenErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

// True when a component between the folder and the path is a symbolic link
// or not a folder, so that writing there could leave the folder.
bool LeavesFolder(const fs::path& folder, const fs::path& relative) {
  fs::path at = folder;
  for (auto it = relative.begin(); it != relative.end(); ++it) {
    auto next = std::next(it);
    at /= *it;
    std::error_code ec;
    auto st = fs::symlink_status(at, ec);
    if (ec || st.type() == fs::file_type::not_found) return false;  // created by us below
    if (st.type() == fs::file_type::symlink) return true;
    if (next != relative.end() && st.type() != fs::file_type::directory) return true;
  }
  return false;
}

// True for an entry that a Unix zip tool stored as a symbolic link.
bool IsLinkEntry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) < 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Temporary name of an unpacked file until every entry has been unpacked.
fs::path UnpackTempBeside(const fs::path& target) {
  std::random_device rd;
  fs::path tmp = target;
  tmp += ".unpack" + std::to_string(rd()) + std::to_string(rd());
  return tmp;
}

// What an unpack wrote, so that a refused unpack can take it back: the
// temporary files of its entries and the folders it created. Files reach
// their names only in Commit, once every entry has been unpacked.
class CUnpackUndo {
 public:
  ~CUnpackUndo() { Undo(); }

  // Creates the folder and the missing ones above it, noting each one made.
  bool CreateFolders(const fs::path& path, std::error_code& ec) {
    ec.clear();
    fs::path at;
    for (const fs::path& part : path) {
      at /= part;
      if (fs::is_directory(at, ec)) continue;
      if (!fs::create_directory(at, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
      }
      m_folders.push_back(at);
    }
    return true;
  }
  void AddFile(const fs::path& tmp) { m_files.push_back(tmp); }
  // The file is complete; it takes its name in Commit.
  void Stage(const fs::path& tmp, const fs::path& target) { m_staged.emplace_back(tmp, target); }

  // Renames the staged files into place; false when one cannot be, with
  // the temporary files and the files that were new removed again.
  bool Commit(std::error_code& ec) {
    for (const auto& [tmp, target] : m_staged) {
      std::error_code sec;
      const bool existed = fs::symlink_status(target, sec).type() != fs::file_type::not_found;
      fs::rename(tmp, target, ec);
      if (ec) {
        Undo();
        return false;
      }
      if (!existed) m_files.push_back(target);
    }
    m_files.clear();
    m_folders.clear();
    m_staged.clear();
    return true;
  }

  // Removes the temporary files, then the created folders deepest first
  // (a folder something else has put files in since stays).
  void Undo() {
    std::error_code ec;
    for (const fs::path& f : m_files) fs::remove(f, ec);
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) fs::remove(*it, ec);
    m_files.clear();
    m_folders.clear();
    m_staged.clear();
  }

 private:
  std::vector<fs::path> m_files;
  std::vector<fs::path> m_folders;
  std::vector<std::pair<fs::path, fs::path>> m_staged;
};

}  // namespace

bool ZOvZip::Fail(std::string text) {
  m_lastError = std::move(text);
  return false;
}

bool ZOvZip::Zip(const fs::path& folder, const fs::path& archive, const std::string& comment) {
  m_lastError.clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return Fail("The folder " + folder.string() + " does not exist");
  if (comment.size() > 0xFFFF) return Fail("The archive comment is too long");

  // Collect first, so an unreadable folder fails before anything is written.
  struct Entry {
    std::string name;
    fs::path path;
    bool isFolder;
  };
  std::vector<Entry> entries;
  fs::path archiveAbs = fs::absolute(archive, ec);
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code sec;
    if (fs::absolute(e.path(), sec) == archiveAbs) continue;  // never pack the archive itself
    std::string rel = fs::relative(e.path(), folder, sec).generic_string();
    if (sec || rel.empty()) return Fail("Cannot name " + e.path().string() + " in the archive");
    if (e.is_symlink(sec)) continue;  // links are not packed
    if (e.is_directory(sec)) {
      entries.push_back({rel + "/", e.path(), true});
    } else if (e.is_regular_file(sec)) {
      entries.push_back({rel, e.path(), false});
    }
  }
  if (ec) return Fail("Cannot read the folder " + folder.string() + ": " + ec.message());

  // A named temporary beside the archive (stale ones of killed saves go
  // first); created here so that it gets its permissions from the create
  // call, and the zip library writes its own temporary beside it.
  fs::path tmp;
  std::string tempError;
  const int tempFd = safefile::CreateTemporaryFor(archive, 0666, tmp, &tempError);
  if (tempFd < 0) return Fail("Cannot create " + archive.string() + ": " + tempError);
  struct stat created {};
  const mode_t mode = ::fstat(tempFd, &created) == 0 ? (created.st_mode & 07777) : 0644;
  ::close(tempFd);
  int err = 0;
  zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    fs::remove(tmp, ec);
    return Fail("Cannot create " + archive.string() + ": " + OpenErrorText(err));
  }

  auto abandon = [&](const std::string& why) {
    zip_discard(za);
    std::error_code rec;
    fs::remove(tmp, rec);
    return Fail(why);
  };

  for (const Entry& e : entries) {
    if (e.isFolder) {
      if (zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
        return abandon("Cannot add " + e.name + ": " + ZipErrorText(za));
      continue;
    }
    zip_source_t* src = zip_source_file(za, e.path.c_str(), 0, -1);
    if (!src) return abandon("Cannot read " + e.path.string() + ": " + ZipErrorText(za));
    if (zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(src);
      return abandon("Cannot add " + e.name + ": " + ZipErrorText(za));
    }
  }
  if (zip_set_archive_comment(za, comment.data(), static_cast<zip_uint16_t>(comment.size())) < 0)
    return abandon("Cannot store the archive comment: " + ZipErrorText(za));
  // An archive without entries is not written by libzip at all; give it one
  // folder-less form by writing an explicit empty archive below.
  const bool empty = entries.empty();
  if (zip_close(za) < 0)
    return abandon("Cannot write " + archive.string() + ": " + ZipErrorText(za));

  if (empty) {
    // End-of-central-directory record alone, with the comment.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    unsigned char eocd[22] = {0x50, 0x4B, 0x05, 0x06};
    eocd[20] = static_cast<unsigned char>(comment.size() & 0xFF);
    eocd[21] = static_cast<unsigned char>(comment.size() >> 8);
    out.write(reinterpret_cast<const char*>(eocd), sizeof eocd);
    out.write(comment.data(), static_cast<std::streamsize>(comment.size()));
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      return Fail("Cannot write " + archive.string());
    }
  }

  // The zip library's own file replaced ours: give it back its permissions.
  const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  const bool modeSet = fd >= 0 && ::fchmod(fd, mode) == 0;
  const int modeError = errno;
  if (fd >= 0) ::close(fd);
  if (!modeSet) {
    fs::remove(tmp, ec);
    return Fail("Cannot write " + archive.string() + ": " + std::strerror(modeError));
  }
  std::string commitError;
  if (!safefile::CommitTemporary(tmp, archive, &commitError)) return Fail(commitError);
  return true;
}

bool ZOvZip::GetZipComment(const fs::path& archive, std::string& comment) {
  comment.clear();
  m_lastError.clear();
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) return Fail("Cannot open " + archive.string() + ": " + OpenErrorText(err));
  int len = 0;
  const char* text = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW);
  if (text && len > 0) comment.assign(text, static_cast<std::size_t>(len));
  zip_discard(za);
  return true;
}

bool ZOvZip::Unzip(const fs::path& archive, const fs::path& folder, std::string& comment) {
  comment.clear();
  m_lastError.clear();
  ZOvArchive reader;
  reader.SetUnpackLimit(m_unpackLimit);
  if (!reader.Open(archive) || !reader.ExtractAll(folder)) return Fail(reader.GetLastError());
  comment = reader.GetComment();
  return true;
}

bool ZOvArchive::Fail(std::string text) {
  m_lastError = std::move(text);
  return false;
}

bool ZOvArchive::FailFolder(std::string text) {
  m_folderFault = true;
  return Fail(std::move(text));
}

void ZOvArchive::Close() {
  if (m_zip) zip_discard(m_zip);
  m_zip = nullptr;
}

bool ZOvArchive::Open(const fs::path& archive) {
  Close();
  m_path = archive;
  m_comment.clear();
  m_lastError.clear();
  m_folderFault = false;
  int err = 0;
  m_zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!m_zip) return Fail("Cannot open " + archive.string() + ": " + OpenErrorText(err));
  int len = 0;
  const char* text = zip_get_archive_comment(m_zip, &len, ZIP_FL_ENC_RAW);
  if (text && len > 0) m_comment.assign(text, static_cast<std::size_t>(len));
  return true;
}

bool ZOvArchive::ExtractAll(const fs::path& folder, const ZOvEntryTap* tap) {
  m_lastError.clear();
  m_folderFault = false;
  if (!m_zip) return Fail("No archive is open");
  zip_t* za = m_zip;
  const std::string archive = m_path.string();
  zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) return Fail("Cannot read the entries of " + archive);

  // Check every name and the declared sizes before anything is written.
  struct Entry {
    zip_uint64_t index;
    std::string name;
    fs::path path;
    bool isFolder;
    std::uint64_t declared;
  };
  std::vector<Entry> entries;
  std::uint64_t declaredTotal = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) < 0 || !st.name)
      return Fail("Cannot read entry " + std::to_string(i) + " of " + archive);
    Entry e{static_cast<zip_uint64_t>(i), st.name, {}, false, 0};
    if (!packrune::SafeEntryPath(st.name, e.path, e.isFolder))
      return Fail(std::string("The archive holds an unsafe entry name: ") + st.name);
    // A link stored by a Unix zip tool would come out as a plain file holding
    // the link's target; projects never hold links (Zip skips them).
    if (IsLinkEntry(za, e.index))
      return Fail(std::string("The archive holds a symbolic link: ") + st.name);
    if (!e.isFolder) {
      if (!(st.valid & ZIP_STAT_SIZE))
        return Fail("The archive " + archive + " does not declare the size of " + e.name);
      e.declared = st.size;
      if (e.declared > std::numeric_limits<std::uint64_t>::max() - declaredTotal)
        return Fail("The archive " + archive + " declares sizes that add up past any limit (at " +
                    e.name + ")");
      declaredTotal += e.declared;
    }
    entries.push_back(std::move(e));
  }
  if (declaredTotal > m_unpackLimit)
    return Fail("The archive " + archive + " unpacks too large: its entries declare " +
                std::to_string(declaredTotal) + " bytes, the limit is " +
                std::to_string(m_unpackLimit));

  // The tapped entry may go first, so that its reader need not wait for
  // the others; every other entry keeps its place.
  if (tap && tap->first)
    std::stable_partition(entries.begin(), entries.end(),
                          [&](const Entry& e) { return !e.isFolder && e.path == tap->entry; });

  CUnpackUndo undo;
  std::error_code ec;
  if (!undo.CreateFolders(folder, ec) || !fs::is_directory(folder))
    return FailFolder("Cannot create the folder " + folder.string() +
                      (ec ? ": " + ec.message() : std::string()));
  auto refuse = [&](std::string why) {
    undo.Undo();
    return Fail(std::move(why));
  };
  auto refuseFolder = [&](std::string why) {
    undo.Undo();
    return FailFolder(std::move(why));
  };

  std::vector<char> buffer(64 * 1024);
  std::uint64_t written = 0;
  for (const Entry& e : entries) {
    if (LeavesFolder(folder, e.path))
      return refuse("The entry " + e.path.generic_string() + " would leave the target folder");
    fs::path target = folder / e.path;
    if (e.isFolder) {
      if (!undo.CreateFolders(target, ec))
        return refuseFolder("Cannot create " + target.string() + ": " + ec.message());
      continue;
    }
    if (e.path.has_parent_path()) {
      if (!undo.CreateFolders(target.parent_path(), ec))
        return refuseFolder("Cannot create " + target.parent_path().string() + ": " + ec.message());
      if (LeavesFolder(folder, e.path))
        return refuse("The entry " + e.path.generic_string() + " would leave the target folder");
    }
    zip_file_t* zf = zip_fopen_index(za, e.index, 0);
    if (!zf) return refuse("Cannot read " + e.path.generic_string() + ": " + ZipErrorText(za));
    const fs::path tmp = UnpackTempBeside(target);
    std::FILE* out = std::fopen(tmp.c_str(), "wbx");
    if (!out) {
      const int code = errno;
      zip_fclose(zf);
      return refuseFolder("Cannot write " + target.string() + ": " + std::strerror(code));
    }
    undo.AddFile(tmp);
    const bool tapped = tap && e.path == tap->entry;
    if (tapped && tap->begin) tap->begin(e.declared);
    std::string why;
    bool folderFault = false;
    std::uint64_t entryWritten = 0;
    for (;;) {
      // Ask for at most one byte past the declared size: that byte alone
      // shows an entry that holds more than it declares.
      const std::uint64_t left = e.declared - entryWritten;
      const std::size_t want =
          left >= buffer.size() ? buffer.size() : static_cast<std::size_t>(left) + 1;
      zip_int64_t n = zip_fread(zf, buffer.data(), want);
      if (n < 0) {
        why = "Cannot unpack " + e.path.generic_string() + " from " + archive + ": " +
              zip_file_strerror(zf);
        break;
      }
      if (n == 0) break;
      const auto got = static_cast<std::uint64_t>(n);
      entryWritten += got;
      if (entryWritten > e.declared) {
        why = "The archive " + archive + " cannot be unpacked: the entry " + e.name +
              " holds more than the " + std::to_string(e.declared) + " bytes it declares";
        break;
      }
      if (got > m_unpackLimit - written) {
        why = "The archive " + archive + " unpacks too large (at " + e.name + ")";
        break;
      }
      written += got;
      if (tapped && tap->bytes) tap->bytes(buffer.data(), static_cast<std::size_t>(n));
      if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) !=
          static_cast<std::size_t>(n)) {
        why = "Cannot write " + target.string() + ": " + std::strerror(errno);
        folderFault = true;
        break;
      }
    }
    zip_fclose(zf);
    if (std::fclose(out) != 0 && why.empty()) {
      why = "Cannot write " + target.string() + ": " + std::strerror(errno);
      folderFault = true;
    }
    if (!why.empty()) return folderFault ? refuseFolder(std::move(why)) : refuse(std::move(why));
    undo.Stage(tmp, target);
  }
  if (!undo.Commit(ec)) return FailFolder("Cannot write " + folder.string() + ": " + ec.message());
  return true;
}
