#include "Conversions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <vector>

// Only the declarations: the libraries are loaded at run time, never linked,
// but their entry points are typed from their own headers so that a changed
// signature stops this file from compiling.
#include "binforge/BinForge.h"
#include "kdxport/KdxPort.h"

namespace fs = std::filesystem;

namespace linkwell {

namespace {

using BinForgeFn = decltype(&::BinForge);
using QvfFn = decltype(&::ZMT_QVF2XML_V_3_0);
// The error, free and progress entries are shared by both libraries' slots.
using TextFn = decltype(&::BinForge_GetError);
using FreeFn = decltype(&::BinForge_FreeText);
using ProgressFn = decltype(&::BinForge_GetProgress);
static_assert(std::is_same_v<TextFn, decltype(&::ZMT_GetLastError)>);
static_assert(std::is_same_v<FreeFn, decltype(&::KdxPort_Free)>);
static_assert(std::is_same_v<TextFn, decltype(&::KdxPort_GetLastReason)>);
static_assert(std::is_same_v<ProgressFn, decltype(&::ZMT_GetProgress)>);

// The name under which dlsym finds an entry point, checked against the
// header's declaration.
#define LINKWELL_ENTRY(name) (static_cast<void>(sizeof(&::name)), #name)

struct Library {
  Library(const char* file, const char* convertFn, const char* errorFn, const char* freeFn,
          const char* progressFn, const char* reasonFn = nullptr)
      : fileName(file),
        convertName(convertFn),
        errorName(errorFn),
        freeName(freeFn),
        progressName(progressFn),
        reasonName(reasonFn) {}
  const char* fileName;
  const char* convertName;
  const char* errorName;
  const char* freeName;
  const char* progressName;
  const char* reasonName;  // optional: the failure's reason apart from its text

  std::mutex mutex;  // one conversion at a time; guards the fields below
  void* handle = nullptr;
  void* convert = nullptr;
  TextFn error = nullptr;
  TextFn reason = nullptr;
  FreeFn freeText = nullptr;
  // What a compile left out; a library without the entry reports nothing.
  TextFn omissions = nullptr;
  std::atomic<ProgressFn> progress{nullptr};
  std::atomic<bool> running{false};
  std::atomic<unsigned> lastProgress{0};
};

Library& Get(enumConversionLibrary kind) {
  static Library binforge("libbinforge.so", LINKWELL_ENTRY(BinForge),
                          LINKWELL_ENTRY(BinForge_GetError), LINKWELL_ENTRY(BinForge_FreeText),
                          LINKWELL_ENTRY(BinForge_GetProgress));
  static Library kdxport("libkdxport.so", LINKWELL_ENTRY(ZMT_QVF2XML_V_3_0),
                         LINKWELL_ENTRY(ZMT_GetLastError), LINKWELL_ENTRY(KdxPort_Free),
                         LINKWELL_ENTRY(ZMT_GetProgress), LINKWELL_ENTRY(KdxPort_GetLastReason));
  return kind == enumConversionLibrary::BinForge ? binforge : kdxport;
}

fs::path OwnProgramFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buf.data(), static_cast<std::size_t>(n))).parent_path();
}

// Called with lib.mutex held.
bool Load(enumConversionLibrary kind, Library& lib, std::string& error) {
  if (lib.handle) return true;
  // The bare name goes through the loader's own search; the explicit
  // places do not depend on the program's run-time search path, which the
  // loader does not apply when dlopen is reached through an interposing
  // library (as under the sanitizers).
  std::vector<fs::path> candidates{lib.fileName};
  if (fs::path dir = OwnProgramFolder(); !dir.empty()) {
    candidates.push_back(dir / lib.fileName);
    candidates.push_back(dir.parent_path() / "lib" / "kelvora-plus" / lib.fileName);
  }

  // The reason told is the first place's, unless a library was found that
  // cannot serve: that one is what the user must hear of.
  std::string why, unusable;
  for (const fs::path& candidate : candidates) {
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* e = ::dlerror();
      if (why.empty()) why = e ? e : candidate.string();
      continue;
    }
    void* convert = ::dlsym(handle, lib.convertName);
    auto text = reinterpret_cast<TextFn>(::dlsym(handle, lib.errorName));
    auto freeText = reinterpret_cast<FreeFn>(::dlsym(handle, lib.freeName));
    auto progress = reinterpret_cast<ProgressFn>(::dlsym(handle, lib.progressName));
    if (!convert || !text || !freeText || !progress) {
      if (unusable.empty()) unusable = candidate.string() + " lacks the conversion functions";
      ::dlclose(handle);
      continue;
    }
    lib.handle = handle;
    lib.convert = convert;
    lib.error = text;
    lib.reason = lib.reasonName ? reinterpret_cast<TextFn>(::dlsym(handle, lib.reasonName)) : nullptr;
    lib.freeText = freeText;
    lib.omissions =
        kind == enumConversionLibrary::BinForge
            ? reinterpret_cast<TextFn>(::dlsym(handle, LINKWELL_ENTRY(BinForge_GetOmissions)))
            : nullptr;
    lib.progress.store(progress);
    return true;
  }
  error = std::string("Unable to load the conversion library ") + lib.fileName + ": " +
          (unusable.empty() ? why : unusable);
  return false;
}

std::string TakeText(Library& lib, TextFn get) {
  std::string text;
  if (!get) return text;
  if (char* e = get()) {
    text = e;
    lib.freeText(e);
  }
  return text;
}

template <typename Call>
bool Run(enumConversionLibrary kind, const std::string& output, std::string& error,
         std::string* reason, Call call) {
  Library& lib = Get(kind);
  std::lock_guard<std::mutex> lock(lib.mutex);
  error.clear();
  if (reason) reason->clear();
  lib.lastProgress.store(0);
  if (!Load(kind, lib, error)) return false;
  lib.running.store(true);
  const bool ok = call(lib);
  lib.running.store(false);
  if (!ok) {
    error = TakeText(lib, lib.error);
    if (reason) *reason = TakeText(lib, lib.reason);
    if (error.empty()) error = "The configuration could not be converted.";
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(output, ec)) {
    error = "The conversion did not write " + output;
    return false;
  }
  lib.lastProgress.store(100);
  return true;
}

}  // namespace

bool ConvertXmlToBinary(const std::string& xmlPath, const std::string& binaryPath,
                        const std::string& model, std::string& error,
                        std::vector<std::string>* omissions) {
  if (omissions) omissions->clear();
  return Run(enumConversionLibrary::BinForge, binaryPath, error, nullptr, [&](Library& lib) {
    const bool ok = reinterpret_cast<BinForgeFn>(lib.convert)(xmlPath.c_str(), binaryPath.c_str(),
                                                              model.c_str(), 0);
    if (ok && omissions && lib.omissions) {
      if (char* text = lib.omissions()) {
        std::string all = text;
        lib.freeText(text);
        for (std::size_t at = 0; at < all.size();) {
          std::size_t end = all.find('\n', at);
          if (end == std::string::npos) end = all.size();
          if (end > at) omissions->push_back(all.substr(at, end - at));
          at = end + 1;
        }
      }
    }
    return ok;
  });
}

bool ConvertLegacyToXml(const std::string& legacyPath, const std::string& xmlPath,
                        const std::string& model, std::string& error, std::string* reason) {
  return Run(enumConversionLibrary::KdxPort, xmlPath, error, reason, [&](Library& lib) {
    return reinterpret_cast<QvfFn>(lib.convert)(legacyPath.c_str(), xmlPath.c_str(),
                                                model.c_str()) != 0;
  });
}

unsigned GetConversionProgress(enumConversionLibrary kind) {
  Library& lib = Get(kind);
  if (lib.running.load()) {
    if (ProgressFn fn = lib.progress.load()) {
      const unsigned now = static_cast<unsigned>(std::clamp(fn(), 0, 100));
      lib.lastProgress.store(now);
      return now;
    }
  }
  return std::min(lib.lastProgress.load(), 100u);
}

}  // namespace linkwell
