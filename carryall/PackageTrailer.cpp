/*
 * Reads a package backwards from its last byte and copies two embedded pieces out of it.
 * CBackReader steps from the 16-byte magic towards the front, through texts, lengths, offsets and
 * the pieces themselves, and ReadPackageTrailer gathers the result in a tagPackageInfo.
 * ExtractPackageFiles takes the offsets and lengths from there, so it needs a successful read
 * first. RemoveExtractedFiles later deletes what the extraction reported.
 */
#include "PackageTrailer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "CarryonTexts.h"

namespace fs = std::filesystem;

namespace {

class CFileSource : public IPackageSource {
 public:
  explicit CFileSource(const fs::path& path) : m_in(path, std::ios::binary) {
    std::error_code ec;
    if (m_in) {
      // The size is asked for after the open succeeded; if that fails the stream is closed again,
      // so IsOpen covers both failures.
      m_size = fs::file_size(path, ec);
      if (ec) m_in.close();
    }
  }
  bool IsOpen() const { return m_in.is_open(); }
  std::uint64_t Size() const override { return m_size; }
  bool ReadAt(std::uint64_t offset, void* data, std::size_t size) override {
    // The size is compared with what remains after offset, because offset + size could wrap
    // around.
    if (offset > m_size || size > m_size - offset) return false;
    // A short read leaves the stream in a failed state, in which seekg and read would do nothing.
    m_in.clear();
    m_in.seekg(static_cast<std::streamoff>(offset));
    m_in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(m_in.gcount()) == size;
  }

 private:
  std::ifstream m_in;
  std::uint64_t m_size = 0;
};

// Walks back from the end; every step checks that what it reads lies inside
// the file.
class CBackReader {
 public:
  explicit CBackReader(IPackageSource& source) : m_source(source), m_pos(source.Size()) {}
  std::uint64_t Position() const { return m_pos; }
  bool Skip(std::uint64_t n) {
    if (n > m_pos) return false;
    m_pos -= n;
    return true;
  }
  bool Bytes(void* data, std::size_t n) {
    if (n > m_pos) return false;
    m_pos -= n;
    return m_source.ReadAt(m_pos, data, n);
  }
  // A 32-bit length or offset; negative as a signed number is damage.
  bool Int(std::int32_t& value) {
    // Bytes are stored lowest first: 78 05 00 00 (hex) gives 0x578, which is 1400. Since values
    // above INT32_MAX are refused, callers can widen the result to unsigned without a sign check.
    unsigned char b[4];
    if (!Bytes(b, 4)) return false;
    const std::uint32_t v =
        b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    if (v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
  }
  bool Text(std::string& text) {
    // The length stands behind its characters, so going backwards it is read first: "abc" followed
    // by 03 00 00 00 yields 3 and then the three bytes before it.
    std::int32_t n = 0;
    if (!Int(n) || static_cast<std::uint64_t>(n) > m_pos) return false;
    text.assign(static_cast<std::size_t>(n), '\0');
    return n == 0 || Bytes(text.data(), text.size());
  }

 private:
  IPackageSource& m_source;
  std::uint64_t m_pos;
};

bool Inside(const IPackageSource& source, std::int32_t offset, std::int32_t length) {
  // Int has already refused negative values, and the 64-bit sum of two 31-bit numbers cannot
  // overflow.
  return static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(length) <= source.Size();
}

}  // namespace

int ReadPackageTrailer(IPackageSource& source, tagPackageInfo& info) {
  info = tagPackageInfo();
  CBackReader r(source);
  char magic[16];
  if (!r.Bytes(magic, sizeof magic)) return TRAILER_DAMAGED;
  if (std::memcmp(magic, CARRYON_MAGIC, sizeof magic) != 0) return TRAILER_NO_MAGIC;

  // Filled in a local, so that info stays empty on each failure return.
  tagPackageInfo read;
  std::int32_t code = 0;
  // The order of these calls is the file's layout from back to front, and || stops at the first
  // failure. Both pieces are stepped over by their length; their stored offsets are tested
  // afterwards.
  if (!r.Text(read.comments) || !r.Text(read.distributor) || !r.Int(read.libraryLength) ||
      !r.Int(read.libraryOffset) || !r.Skip(static_cast<std::uint64_t>(read.libraryLength)) ||
      !r.Int(read.configurationLength) || !r.Int(read.configurationOffset) ||
      !r.Skip(static_cast<std::uint64_t>(read.configurationLength)) ||
      !r.Text(read.configurationName) || !r.Int(code))
    return TRAILER_DAMAGED;
  if (!Inside(source, read.libraryOffset, read.libraryLength) ||
      !Inside(source, read.configurationOffset, read.configurationLength))
    return TRAILER_DAMAGED;
  read.modelName = code == 1400 ? CARRYON_MODEL : "";
  info = std::move(read);
  return TRAILER_OK;
}

int ReadPackageTrailer(const fs::path& ownPath, tagPackageInfo& info) {
  info = tagPackageInfo();
  if (ownPath.empty()) return TRAILER_DAMAGED;
  CFileSource source(ownPath);
  if (!source.IsOpen()) return TRAILER_DAMAGED;
  return ReadPackageTrailer(source, info);
}

std::string PackageBaseName(const fs::path& ownPath) {
  std::string name = ownPath.filename().string();
  // "Setup.EXE" becomes "Setup", while a file named just ".exe" keeps its name, so the base does
  // not become empty.
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".exe") name.resize(name.size() - 4);
  }
  return name;
}

namespace {

// Copies exactly length bytes; a short read is a failure.
bool CopyOut(std::ifstream& in, std::int32_t offset, std::int32_t length, const fs::path& target,
             bool& created) {
  created = false;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Tells the caller that the target was opened and truncated here and may be deleted; a file that
  // could not be opened is left alone.
  created = true;
  in.clear();
  in.seekg(offset);
  std::vector<char> buffer(64 * 1024);
  // A length of 150000 is copied in blocks of 65536, 65536 and 18928 bytes; a length of zero
  // leaves an empty file.
  std::int64_t missing = length;
  while (missing > 0 && in) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(missing, static_cast<std::int64_t>(buffer.size())));
    in.read(buffer.data(), static_cast<std::streamsize>(want));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    out.write(buffer.data(), got);
    missing -= got;
  }
  // Closing flushes the last bytes, so a full disk may show up here first; the stream is tested
  // after it for that reason.
  out.close();
  return missing == 0 && !out.fail();
}

}  // namespace

bool ExtractPackageFiles(const fs::path& ownPath, const tagPackageInfo& info,
                         tagExtractedFiles& files, std::string& error) {
  files = tagExtractedFiles();
  if (!ownPath.has_parent_path() || ownPath.filename().empty()) {
    error = STR_CARRYON_INVALID;
    return false;
  }
  const fs::path folder = ownPath.parent_path();
  const std::string base = PackageBaseName(ownPath);
  const fs::path library = folder / (base + "_Carryall.dll");
  const fs::path configuration = folder / (base + "_Panelcraft.bin");

  std::ifstream in(ownPath, std::ios::binary);
  if (!in) {
    error = STR_CARRYON_CORRUPTED;
    return false;
  }
  std::error_code ec;
  bool created = false;
  if (!CopyOut(in, info.libraryOffset, info.libraryLength, library, created)) {
    if (created) fs::remove(library, ec);
    error = STR_CARRYON_CORRUPTED;  // 157 when it cannot be created, 159 when the copy fell short
    return false;
  }
  if (!CopyOut(in, info.configurationOffset, info.configurationLength, configuration, created)) {
    if (created) fs::remove(configuration, ec);
    // The library was already complete at this point and goes too, so a failure leaves neither
    // piece.
    fs::remove(library, ec);
    error = STR_CARRYON_CORRUPTED;
    return false;
  }
  files.libraryPath = library;
  files.configurationPath = configuration;
  return true;
}

void RemoveExtractedFiles(const tagExtractedFiles& files) {
  std::error_code ec;
  if (!files.libraryPath.empty()) fs::remove(files.libraryPath, ec);
  if (!files.configurationPath.empty()) fs::remove(files.configurationPath, ec);
}
