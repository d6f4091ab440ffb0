// The suite's own compiler and legacy translator, bound through dlopen.
#include <gtest/gtest.h>

#include "RemoteTestUtil.h"
#include "linkwell/Conversions.h"

using namespace linkwell;
namespace fs = std::filesystem;

namespace {

struct tagRealLibrary {
  enumConversionLibrary kind;
  const char* name;
  bool built;  // false when the library is not built in this tree
};

// Found as an installed editor finds them: the build's library folder is on
// this test's loader path.
const tagRealLibrary kLibraries[] = {
#ifdef KP_HAVE_BINFORGE
    {enumConversionLibrary::BinForge, "libbinforge.so", true},
#else
    {enumConversionLibrary::BinForge, "libbinforge.so", false},
#endif
#ifdef KP_HAVE_KDXPORT
    {enumConversionLibrary::KdxPort, "libkdxport.so", true},
#else
    {enumConversionLibrary::KdxPort, "libkdxport.so", false},
#endif
};

// A source that is not there: each library answers with a text of its own,
// which proves it was loaded and called.
TEST(RealConverters, MissingSourceFailsWithTheLibrarysText) {
  const fs::path work = lwtest::FreshFolder("real");
  for (const tagRealLibrary& lib : kLibraries) {
    if (!lib.built) {
      std::printf("skipped: %s is not built\n", lib.name);
      continue;
    }
    SCOPED_TRACE(lib.name);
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
