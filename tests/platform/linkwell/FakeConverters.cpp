// Stand-ins for the compiler and the legacy translator with the same
// exports, so that the dlopen path is tested without them. An input that
// contains "FAIL" fails; one that contains "SLOW" takes a while and walks
// its progress from 0 to 100.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> g_progress{0};
std::string g_error;

char* Copy(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

bool Convert(const char* in, const char* out, const char* prefix) {
  g_error.clear();
  g_progress = 0;
  std::ifstream src(in, std::ios::binary);
  if (!src) {
    g_error = "Error 001: cannot open the source";
    return false;
  }
  const std::string content((std::istreambuf_iterator<char>(src)),
                            std::istreambuf_iterator<char>());
  if (content.find("FAIL") != std::string::npos) {
    g_error = "Error 042: the source is damaged";
    return false;
  }
  if (content.find("SLOW") != std::string::npos) {
    for (int p = 0; p <= 100; p += 5) {
      g_progress = p;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::ofstream dst(out, std::ios::binary | std::ios::trunc);
  dst << prefix << content;
  g_progress = 0;
  return static_cast<bool>(dst);
}

}  // namespace

#ifdef FAKE_BINFORGE
FAKE_API bool BinForge(const char* xml, const char* out, const char*, int) {
  return Convert(xml, out, "BIN:");
}
FAKE_API char* BinForge_GetError() { return Copy(g_error); }
FAKE_API void BinForge_FreeText(char* p) { std::free(p); }
FAKE_API int BinForge_GetProgress() { return g_progress; }
#else
FAKE_API std::uint8_t ZMT_QVF2XML_V_3_0(const char* src, const char* dst, const char* model) {
  return std::strcmp(model, "TX1400") == 0 && Convert(src, dst, "<ConfigurationFile/>") ? 1 : 0;
}
// Like the translator: no text when there is no error.
FAKE_API char* ZMT_GetLastError() { return g_error.empty() ? nullptr : Copy(g_error); }
FAKE_API void KdxPort_Free(char* p) { std::free(p); }
FAKE_API std::int32_t ZMT_GetProgress() { return g_progress; }
#endif
