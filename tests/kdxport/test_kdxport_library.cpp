// The shared library as its caller sees it: loaded with dlopen, only the
// exports visible, a conversion end to end through the exported functions.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "QvfBuilder.h"
#include "TestUtil.h"

namespace {

// Checks a built shared library from outside, through dlopen and dlsym rather than by linking to
// it. Library opens the file named by KDXPORT_LIBRARY and closes it on scope exit, so function
// pointers taken through Get must not be used once that object is gone. One test compares the
// dynamic symbol table with a fixed list; the other saves a sample, converts it and reads the
// results back.
struct Library {
  void* handle = dlopen(KDXPORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
  template <class F>
  F Get(const char* name) const {
    // dlsym gives an untyped pointer, so F has to match the signature of the exported function
    // exactly.
    return reinterpret_cast<F>(dlsym(handle, name));
  }
};

}  // namespace

TEST(KdxPortLibrary, OnlyTheExportsAreVisible) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  for (const char* name : {"ZMT_QVF2XML_V_1_0", "ZMT_QVF2XML_V_2_0", "ZMT_QVF2XML_V_3_0", "ZMT_XML2QVF",
                           "ZMT_GetLastError", "ZMT_GetJobName", "ZMT_GetProgress", "KdxPort_Free",
                           "KdxPort_GetLastReason"})
    EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
  // Nothing else is exported: no classes, no template code.
  std::string cmd = std::string("nm -D --defined-only ") + KDXPORT_LIBRARY;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // nm prints address, type letter and name, so the name is what follows the last space.
    names.insert(s.substr(s.find_last_of(' ') + 1));
  }
  pclose(p);
  EXPECT_EQ(names, (std::set<std::string>{"KdxPort_Free", "KdxPort_GetLastReason", "ZMT_GetJobName", "ZMT_GetLastError", "ZMT_GetProgress",
                                          "ZMT_QVF2XML_V_1_0", "ZMT_QVF2XML_V_2_0", "ZMT_QVF2XML_V_3_0",
                                          "ZMT_XML2QVF"}));
}

TEST(KdxPortLibrary, ConvertsThroughTheExports) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto convert = lib.Get<uint8_t (*)(const char*, const char*, const char*)>("ZMT_QVF2XML_V_3_0");
  auto lastError = lib.Get<char* (*)()>("ZMT_GetLastError");
  auto jobName = lib.Get<char* (*)()>("ZMT_GetJobName");
  auto progress = lib.Get<int32_t (*)()>("ZMT_GetProgress");
  auto release = lib.Get<void (*)(char*)>("KdxPort_Free");
  // A misspelt or missing export shows up here as null, before any call goes through it.
  ASSERT_TRUE(convert && lastError && jobName && progress && release);

  const auto dir = qvftest::FreshDir("library");
  const auto src = dir / "Conf.qvf";
  ASSERT_TRUE(qvftest::BuildSample(0xB01).Save(src));
  const auto dst = dir / "PanelCraft.xml";
  EXPECT_EQ(convert(src.c_str(), dst.c_str(), "TX1400"), 1);
  char* text = lastError();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Error 000: Success");
  // The returned text is the caller's to give back, through the library's own export.
  release(text);
  EXPECT_EQ(jobName(), nullptr);
  EXPECT_EQ(progress(), 0);
  EXPECT_NE(qvftest::ReadAll(dst).find("<ProductID>TX1400</ProductID>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Bitmaps"));
}
