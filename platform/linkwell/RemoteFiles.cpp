/*
 * Reads size-limited files whole, replaces files through the safefile library and compares names
 * without regard to case.
 */
#include "RemoteFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "safefile/SafeFile.h"

namespace fs = std::filesystem;

namespace linkwell {

bool ReadSmallFile(const fs::path& file, std::uintmax_t maxBytes, std::string& out) {
  out.clear();
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > maxBytes) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.resize(static_cast<std::size_t>(size));
  in.read(out.data(), static_cast<std::streamsize>(size));
  // Cuts the buffer to what was really read, since the file may have shrunk after file_size; a
  // short read still counts as success.
  out.resize(static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

bool ReplaceFile(const fs::path& file, const std::string& content) {
  return safefile::ReplaceFileContents(file, content);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative char values, hence the casts to unsigned char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace linkwell
