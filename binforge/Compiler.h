// One compile job: argument checks, reading, checking and storing.
#pragma once

#include <atomic>
#include <string>

#include "Store.h"

namespace binforge {

struct JobResult {
  bool ok = false;
  std::string error;
  Layout layout;  // of the written image, when ok
};

// The registry file's "FontMapping" value (empty when it is not there).
FontMapping ReadFontMappingSetting();

JobResult RunJob(const char* xmlPath, const char* outputPath, const char* productId, int dumpText,
                 std::atomic<int>* progress);

}  // namespace binforge
