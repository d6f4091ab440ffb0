// Fuzz target: any bytes as the settings file must read without crashing,
// and a value written back must read back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "registry/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and reused by every run in this process; the process id keeps parallel fuzzers
  // apart.
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fuzz_registry_" + std::to_string(::getpid()) + ".ini");
  {
    // The inner block closes the stream, so the bytes are in the file before the registry reads
    // it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  registry::CRegistry reg(file);
  std::string text;
  std::uint32_t n = 0;
  reg.ReadText("Software\\Veltrin\\CommonDB", "Database Path", text);
  reg.ReadNumber("Software\\Veltrin\\CommonDB", "Count", n);
  for (const auto& name : reg.ValueNames("Software\\Veltrin\\CommonDB")) reg.ReadText("Software\\Veltrin\\CommonDB", name, text);

  const std::string value(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  // A refused write is no finding. Only a write that reported Ok must read back byte for byte, and
  // abort is what tells the fuzzer that it did not.
  if (reg.WriteText("Fuzz\\Key", "Value", value) == registry::RegResult::Ok) {
    std::string back;
    if (reg.ReadText("Fuzz\\Key", "Value", back) != registry::RegResult::Ok || back != value) std::abort();
  }
  std::filesystem::remove(file);
  return 0;
}
