// The four functions of the extracted download library, bound by name.
#pragma once

#include <filesystem>

#include "Carryall.h"

struct tagDownloadLibrary {
  void* handle = nullptr;
  StartDownloadSessionFn startSession = nullptr;
  CloseDownloadSessionFn closeSession = nullptr;
  DownloadConfigurationFileFn download = nullptr;
  GetActivityProgressFn getProgress = nullptr;
};

// True when the library loads and has all four functions; otherwise nothing
// stays loaded.
bool BindDownloadLibrary(const std::filesystem::path& file, tagDownloadLibrary& library);
void UnbindDownloadLibrary(tagDownloadLibrary& library);
