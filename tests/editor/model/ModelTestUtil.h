// Shared helpers of the model tests: a captured message log, fakes of the
// root's host services, and small image files built in memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logbrook/Logbrook.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/ModelHost.h"

namespace modeltest {

// KP_TEST_HOME chooses where test files go; without it they go to the system's temporary
// directory.
inline std::filesystem::path TestHome() {
  const char* home = std::getenv("KP_TEST_HOME");
  return home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// Captures the message log of one test into its own file.
class LogCapture {
 public:
  // The logbook is a single instance for the whole process, so keep one capture alive at a time.
  // The counter restarts with each run, so log_1.log may exist already and is removed first.
  LogCapture() {
    m_path = TestHome() / ("log_" + std::to_string(++Counter()) + ".log");
    std::filesystem::remove(m_path);
    logbrook::CLogbrook::Instance().Open(m_path, 15);
  }
  ~LogCapture() { logbrook::CLogbrook::Instance().Close(); }
  // Reads the file anew on every call, so messages written since the last call are included.
  std::string Text() const {
    std::ifstream in(m_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Count(const std::string& needle) const {
    std::string t = Text();
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  static int& Counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path m_path;
};

struct FakeDocument : IModelDocument {
  bool modified = false;
  void SetModifiedFlag(bool m) override { modified = m; }
  std::string GetVendorName() override { return "Veltrin"; }
  std::string GetModelName() override { return "TX1400"; }
};

struct FakeObserver : IModelObserver {
  int extenderNotices = 0;
  int removalNotices = 0;
  CItemArray lastItems;
  void OnExtenderChange(CExtenderElement*, CExtenderElement*, bool, bool) override {
    ++extenderNotices;
  }
  void OnElementsRemoved(CDeviceElement*, CPageElement*, CItemArray* items, CKeyArray*) override {
    ++removalNotices;
    // Copies the array so that a test can look at it after the notification has returned; a null
    // pointer is recorded as an empty list.
    lastItems = items ? *items : CItemArray{};
  }
};

// A bottom-up BMP of the given depth (16 or 24) filled with one colour value.
inline std::vector<std::uint8_t> MakeBmp(int width, int height, int bpp, std::uint32_t fill) {
  // BMP rows are padded to a multiple of 4 bytes. At width 6 and 24 bits, (144 + 31) / 32 is 5, so
  // a row takes 20 bytes for 18 bytes of pixels.
  std::size_t row = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  // 54 is the 14-byte file header plus the 40-byte info header. Zero filling also sets the row
  // padding and the header fields not written below.
  std::vector<std::uint8_t> b(54 + row * height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // A positive height is what marks the rows as stored bottom-up.
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bpp);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::size_t at = 54 + y * row + x * (bpp / 8);
      // Low byte first: 0x010203 at 24 bits is stored as 03 02 01, which is blue, green, red.
      for (int k = 0; k < bpp / 8; ++k) b[at + k] = static_cast<std::uint8_t>(fill >> (8 * k));
    }
  return b;
}

// Signature and header of a PNG: enough for the model, which reads headers.
inline std::vector<std::uint8_t> MakePngHeader(int width, int height) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // PNG stores numbers high byte first, unlike BMP, so width 6 becomes 00 00 00 06.
  for (int v : {width, height})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  // Fills the five remaining IHDR bytes and the four checksum bytes with zeros, so a full decoder
  // would reject the file.
  for (int i = 0; i < 9; ++i) b.push_back(0);
  return b;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // An ofstream does not create directories, so without this a path such as Bitmaps/a.bmp would
  // fail to open.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace modeltest
