// The suite's own compiler and legacy translator, bound through dlopen.
#include <gtest/gtest.h>

#include "RemoteTestUtil.h"
#include "linkwell/Conversions.h"

using namespace linkwell;
namespace fs = std::filesystem;

namespace {

struct tagRealLibrary {
  enumConversionLibrary kind;
  const char* path;  // empty when the library is not built in this tree
};

const tagRealLibrary kLibraries[] = {
#ifdef BINFORGE_LIB
    {enumConversionLibrary::BinForge, BINFORGE_LIB},
#else
    {enumConversionLibrary::BinForge, ""},
#endif
#ifdef KDXPORT_LIB
    {enumConversionLibrary::KdxPort, KDXPORT_LIB},
#else
    {enumConversionLibrary::KdxPort, ""},
#endif
};

// A source that is not there: each library answers with a text of its own,
// which proves it was loaded and called.
TEST(RealConverters, MissingSourceFailsWithTheLibrarysText) {
  const fs::path work = lwtest::FreshFolder("real");
  for (const tagRealLibrary& lib : kLibraries) {
    if (!*lib.path) {
      std::printf("skipped: %s is not built\n",
                  lib.kind == enumConversionLibrary::BinForge ? "libbinforge.so" : "libkdxport.so");
      continue;
    }
    SCOPED_TRACE(lib.path);
    SetConversionLibraryPath(lib.kind, lib.path);
    std::string error, reason;
    const std::string out = (work / "out").string();
    const bool ok = lib.kind == enumConversionLibrary::BinForge
                        ? ConvertXmlToBinary((work / "missing.xml").string(), out, "TX1400", error)
                        : ConvertLegacyToXml((work / "missing.qvf").string(), out, "TX1400", error,
                                             &reason);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    if (lib.kind == enumConversionLibrary::KdxPort) {
      // The translator's own text, exactly; the reason comes apart.
      EXPECT_EQ(error, "Error 002: Could not open the given QVF file!");
      EXPECT_EQ(reason, (work / "missing.qvf").string() + ": No such file or directory");
    }
    EXPECT_EQ(error.find("Unable to load"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_LE(GetConversionProgress(lib.kind), 100u);
  }
}

}  // namespace
