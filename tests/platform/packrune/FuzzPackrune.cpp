// Fuzz target: any bytes as an archive must be refused or unpacked inside
// the target folder, never crash and never write outside it. A refused
// archive leaves nothing half unpacked, and an accepted one stays within the
// unpack limit whatever sizes it declares.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "packrune/Packrune.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path base = fs::temp_directory_path() / ("fuzz_packrune_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  const fs::path archive = base / "in.zip";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  constexpr std::uintmax_t kLimit = 8u << 20;
  ZOvZip zip;
  zip.SetUnpackLimit(kLimit);
  std::string comment;
  zip.GetZipComment(archive, comment);
  const bool unpacked = zip.Unzip(archive, base / "out", comment);
  if (!unpacked && fs::exists(base / "out")) std::abort();
  if (unpacked) {
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(base / "out")) {
      if (e.is_regular_file()) total += e.file_size();
    }
    if (total > kLimit) std::abort();
  }
  // Nothing but the archive and the target folder may appear.
  for (const auto& e : fs::directory_iterator(base)) {
    if (e.path() != archive && e.path() != base / "out") std::abort();
  }
  fs::remove_all(base);
  return 0;
}
