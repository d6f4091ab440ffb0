// Fuzz target over the legacy file opener and the dialect 3 writer.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFDoc.h"

namespace {
std::filesystem::path WorkDir() {
  // Built once per process; the process id in the name keeps parallel fuzzing processes from
  // overwriting each other's input.
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("kdxport_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = WorkDir();
  const std::filesystem::path in = dir / "input.qvf";
  {
    // The inner scope closes the stream, so the bytes are flushed before Load gets the path.
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kdxport::CQVFDoc doc;
  // Only input that loads reaches the writer; DeleteContents runs after a failed load too.
  if (doc.Load(in.string())) doc.WriteXmlV3((dir / "out.xml").string(), 7);
  doc.DeleteContents();
  return 0;
}
