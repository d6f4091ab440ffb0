// One compile job: argument checks, reading, checking and storing.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "Store.h"

namespace binforge {

struct JobResult {
  bool ok = false;
  std::string error;
  // One line per picture or IR code that the binary leaves out.
  std::vector<std::string> omissions;
  Layout layout;  // of the written image, when ok
};

// The registry file's "FontMapping" value (empty when it is not there).
FontMapping ReadFontMappingSetting();

// The program folder, whose "Sounds" folder holds the sound files.
std::filesystem::path ProgramFolder();

// programFolder: where the sound files are looked for instead of the program folder.
JobResult RunJob(const char* xmlPath, const char* outputPath, const char* productId, int dumpText,
                 std::atomic<int>* progress, const std::filesystem::path* programFolder = nullptr);

}  // namespace binforge
