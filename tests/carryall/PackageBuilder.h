// Builds stand-alone packages byte by byte for the downloader's tests,
// independently of the editor's writer.
#pragma once

#include <cstdint>
#include <string>

namespace cytest {

// Appends v as four bytes, lowest first, whatever the byte order of the host: 1400 (0x578) becomes
// 78 05 00 00.
inline void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct tagPackageParts {
  std::string program = "PROGRAM BYTES";
  std::uint32_t code = 1400;
  std::string configurationName = "default.bin";
  std::string configuration = "CONFIG";
  std::string library = "LIBRARY BYTES";
  std::string distributor = "Dist";
  std::string comments = "Some comments";
};

// Each length comes after its text or block, so the fields can be found by walking back from the
// 16-byte mark at the end.
inline std::string BuildPackage(const tagPackageParts& p) {
  std::string out = p.program;
  PutU32(out, p.code);
  out += p.configurationName;
  PutU32(out, static_cast<std::uint32_t>(p.configurationName.size()));
  // Offsets count from the start of the whole package, so each is taken just before its block is
  // appended. The default parts give 13 + 4 + 11 + 4 = 32 here.
  const auto cfgOffset = static_cast<std::uint32_t>(out.size());
  out += p.configuration;
  PutU32(out, cfgOffset);
  PutU32(out, static_cast<std::uint32_t>(p.configuration.size()));
  const auto libOffset = static_cast<std::uint32_t>(out.size());
  out += p.library;
  PutU32(out, libOffset);
  PutU32(out, static_cast<std::uint32_t>(p.library.size()));
  out += p.distributor;
  PutU32(out, static_cast<std::uint32_t>(p.distributor.size()));
  out += p.comments;
  PutU32(out, static_cast<std::uint32_t>(p.comments.size()));
  out += "CYAL_KELVPLUS1.1";
  return out;
}

}  // namespace cytest
