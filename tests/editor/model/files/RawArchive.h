// Archives written directly through the zip library, so that a test may put
// in names and comments the editor never writes.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace filestest {

inline std::filesystem::path RawArchive(
    const std::filesystem::path& file,
    const std::vector<std::pair<std::string, std::string>>& entries, const std::string& comment) {
  std::filesystem::remove(file);
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  if (!z) return file;
  for (const auto& [name, data] : entries) {
    // The library owns the copy and reads it when the archive is closed.
    void* copy = std::malloc(data.size() + 1);
    std::memcpy(copy, data.data(), data.size());
    zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
    EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  zip_set_archive_comment(z, comment.c_str(), static_cast<zip_uint16_t>(comment.size()));
  EXPECT_EQ(zip_close(z), 0);
  return file;
}

}  // namespace filestest
