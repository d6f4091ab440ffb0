#include "GalleryFiles.h"

#include <fstream>
#include <system_error>

#include "safefile/SafeFile.h"

namespace gallery {
namespace fs = std::filesystem;

bool WriteFileAtomic(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  return safefile::ReplaceFileContents(path, bytes.data(), bytes.size());
}

bool CopyFileAtomic(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  auto size = fs::file_size(from, ec);
  if (ec) return false;
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return false;
  return WriteFileAtomic(to, bytes);
}

bool RemoveFileForce(const fs::path& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return fs::remove(path, ec) && !ec;
}

}  // namespace gallery
