// Helpers shared by the compiler's tests: temporary folders, documents, and a
// compile whose every produced binary goes through the structural check.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "BinaryCheck.h"
#include "TestFiles.h"
#include "binforge/Compiler.h"

namespace bftest {

struct Compiled {
  bool ok = false;
  std::string error;
  std::vector<uint8_t> image;
  binforge::Layout layout;
  fs::path output;
};

// Compiles xml (written into dir) into dir/out.cf and checks the binary's structure.
inline Compiled Compile(const fs::path& dir, const std::string& xml, bool dump = false,
                        const std::string& outName = "out.cf",
                        const fs::path* programFolder = nullptr) {
  const fs::path in = dir / "config.xml";
  WriteText(in, xml);
  Compiled c;
  c.output = dir / outName;
  std::atomic<int> progress{0};
  binforge::JobResult r = binforge::RunJob(in.c_str(), c.output.c_str(), "TX1400", dump ? 1 : 0,
                                           &progress, programFolder);
  c.ok = r.ok;
  c.error = r.error;
  c.layout = r.layout;
  if (r.ok) {
    c.image = ReadFile(c.output.string());
    CheckReport report = CheckImage(c.image, &c.layout);
    EXPECT_TRUE(report.ok()) << report.text();
  } else {
    EXPECT_FALSE(fs::exists(c.output)) << "a failed compile left an output file";
  }
  return c;
}

}  // namespace bftest
