// Feeds arbitrary scripts through the builder's statement splitting into an
// in-memory database: whatever the bytes, it must end with a result and
// never read or write out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "seedmaker/SeedMaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  seedmaker::IsAllWhiteSpace(text.c_str());
  seedmaker::IsCommandTerminator(text.c_str());
  char path[] = "/tmp/kp-fuzz-seedmaker-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  seedmaker::RunScript(path, ":memory:");
  unlink(path);
  return 0;
}
