#include "Packrune.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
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

}  // namespace

bool ZOvZip::Fail(std::string text) {
  m_lastError = std::move(text);
  return false;
}

bool ZOvZip::Zip(const fs::path& folder, const fs::path& archive, const std::string& comment) {
  m_lastError.clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail("The folder " + folder.string() + " does not exist");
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
  if (zip_close(za) < 0) return abandon("Cannot write " + archive.string() + ": " + ZipErrorText(za));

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

void ZOvArchive::Close() {
  if (m_zip) zip_discard(m_zip);
  m_zip = nullptr;
}

bool ZOvArchive::Open(const fs::path& archive) {
  Close();
  m_path = archive;
  m_comment.clear();
  m_lastError.clear();
  int err = 0;
  m_zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!m_zip) return Fail("Cannot open " + archive.string() + ": " + OpenErrorText(err));
  int len = 0;
  const char* text = zip_get_archive_comment(m_zip, &len, ZIP_FL_ENC_RAW);
  if (text && len > 0) m_comment.assign(text, static_cast<std::size_t>(len));
  return true;
}

bool ZOvArchive::ExtractAll(const fs::path& folder) {
  m_lastError.clear();
  if (!m_zip) return Fail("No archive is open");
  zip_t* za = m_zip;
  const fs::path& archive = m_path;
  zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) return Fail("Cannot read the entries of " + archive.string());

  // Check every name and the total size before anything is written.
  struct Entry {
    zip_uint64_t index;
    fs::path path;
    bool isFolder;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) < 0 || !st.name)
      return Fail("Cannot read entry " + std::to_string(i) + " of " + archive.string());
    Entry e{static_cast<zip_uint64_t>(i), {}, false};
    if (!packrune::SafeEntryPath(st.name, e.path, e.isFolder))
      return Fail(std::string("The archive holds an unsafe entry name: ") + st.name);
    // A link stored by a Unix zip tool would come out as a plain file holding
    // the link's target; projects never hold links (Zip skips them).
    if (IsLinkEntry(za, e.index))
      return Fail(std::string("The archive holds a symbolic link: ") + st.name);
    if (!e.isFolder && (st.valid & ZIP_STAT_SIZE)) total += st.size;
    entries.push_back(std::move(e));
  }
  if (total > m_unpackLimit) return Fail("The archive " + archive.string() + " unpacks too large");

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return Fail("Cannot create the folder " + folder.string());

  std::vector<char> buffer(64 * 1024);
  std::uint64_t written = 0;
  for (const Entry& e : entries) {
    if (LeavesFolder(folder, e.path))
      return Fail("The entry " + e.path.generic_string() + " would leave the target folder");
    fs::path target = folder / e.path;
    if (e.isFolder) {
      fs::create_directories(target, ec);
      if (ec) return Fail("Cannot create " + target.string() + ": " + ec.message());
      continue;
    }
    if (e.path.has_parent_path()) {
      fs::create_directories(folder / e.path.parent_path(), ec);
      if (ec) return Fail("Cannot create " + target.parent_path().string() + ": " + ec.message());
      if (LeavesFolder(folder, e.path))
        return Fail("The entry " + e.path.generic_string() + " would leave the target folder");
    }
    zip_file_t* zf = zip_fopen_index(za, e.index, 0);
    if (!zf) return Fail("Cannot read " + e.path.generic_string() + ": " + ZipErrorText(za));
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
      zip_fclose(zf);
      return Fail("Cannot write " + target.string() + ": " + std::strerror(errno));
    }
    bool ok = true;
    std::string why;
    for (;;) {
      zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
      if (n < 0) {
        ok = false;
        why = "Cannot unpack " + e.path.generic_string() + ": " + zip_file_strerror(zf);
        break;
      }
      if (n == 0) break;
      written += static_cast<std::uint64_t>(n);
      if (written > m_unpackLimit) {
        ok = false;
        why = "The archive " + archive.string() + " unpacks too large";
        break;
      }
      if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) !=
          static_cast<std::size_t>(n)) {
        ok = false;
        why = "Cannot write " + target.string() + ": " + std::strerror(errno);
        break;
      }
    }
    zip_fclose(zf);
    if (std::fclose(out) != 0 && ok) {
      ok = false;
      why = "Cannot write " + target.string();
    }
    if (!ok) {
      fs::remove(target, ec);
      return Fail(why);
    }
  }

  return true;
}
