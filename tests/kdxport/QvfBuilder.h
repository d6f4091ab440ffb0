// Writes synthetic legacy configuration files byte by byte, big-endian, in
// the record layouts of each format word. Records are appended where the
// builder stands and referred to by their offsets; chains are linked by
// patching the next offsets afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qvftest {

struct Layout {
  int deviceSize;
  int keyCount;
  std::vector<std::pair<int, int>> labels;  // offset in record, key slot
  int firstPanel;
  int flags;
  int rf;  // -1 none
  int settingsSize;
  int channel;  // -1 none
  bool longFrame;
  bool longButton;
  bool irDatabase;
};

Layout LayoutFor(uint32_t format);

// The six format words with one reader each, plus the two that share one.
inline const std::vector<uint32_t> kAllFormats = {0x1, 0x20001, 0x80001, 0xA01, 0xB01, 0x60001, 0x60201, 0x60301};
inline const std::vector<uint32_t> kReaderFormats = {0x1, 0xA01, 0xB01, 0x60001, 0x60201, 0x60301};

struct Child {
  int16_t x = 0, y = 0;
  uint32_t offset = 0;
  uint8_t type = 1;  // 1 button, 0 frame, 128+ skipped
};

struct ButtonSpec {
  uint16_t w = 40, h = 20;
  uint32_t list = 0, label = 0, second = 0;
  uint8_t font = 3;
  std::array<uint32_t, 4> bitmaps{};  // s0 released, s0 pressed, s1 released, s1 pressed
  std::array<uint8_t, 4> grey{0xAB, 0x55, 0xB0, 0x8F};  // short layout: one byte per state
  std::array<std::array<uint8_t, 4>, 4> palette{};      // long layout: bytes 0..3 per state
};

struct FrameSpec {
  uint16_t w = 100, h = 50;
  uint32_t label = 0, background = 0;
  uint8_t font = 2;
  uint8_t grey = 0x1B;
  std::array<uint8_t, 4> palette{};
  std::vector<Child> children;
};

struct DeviceSpec {
  uint32_t name = 0;
  uint32_t icons[2] = {0, 0};
  uint32_t deviceList = 0;
  std::array<uint32_t, 16> keys{};
  std::map<int, uint32_t> labels;  // key slot -> string offset
  uint32_t firstPanel = 0;
  uint8_t flags = 0;
  uint8_t rf = 0;
};

struct Entry {
  uint8_t kind;
  uint32_t target = 0;
  uint32_t value = 0;
};

class QvfBuilder {
 public:
  explicit QvfBuilder(uint32_t format);
  uint32_t Format() const { return m_format; }
  const Layout& Lay() const { return m_layout; }

  uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
  void Put8(uint8_t v) { bytes.push_back(v); }
  void Put16(uint16_t v);
  void Put32(uint32_t v);
  void Patch8(uint32_t at, uint8_t v) { bytes.at(at) = v; }
  void Patch16(uint32_t at, uint16_t v);
  void Patch32(uint32_t at, uint32_t v);

  uint32_t String(const std::string& s);
  // Raw string record with any length byte (the characters as given).
  uint32_t RawString(uint8_t length, const std::string& chars);
  uint32_t Bitmap(uint16_t w, uint16_t h, uint8_t flags, uint8_t colour, const std::vector<uint8_t>& data);
  // A 1-bit uncompressed bitmap whose pixel rows are all `fill`.
  uint32_t SolidBitmap(uint16_t w, uint16_t h, uint8_t fill);
  uint32_t IrCode(const std::vector<uint16_t>& words, uint32_t name = 0, uint16_t brand = 0, uint16_t codeSet = 0,
                  uint16_t function = 0);
  uint32_t ActionList(const std::vector<Entry>& entries);
  uint32_t Timer(uint8_t startDays, uint16_t startTime, uint8_t stopDays, uint16_t stopTime, Entry start, Entry stop);
  uint32_t Button(const ButtonSpec& b);
  uint32_t Frame(const FrameSpec& f);
  uint32_t Panel(uint32_t name, bool hidden, const std::vector<Child>& children);
  uint32_t Device(const DeviceSpec& d);
  uint32_t Settings(uint32_t flags, uint8_t channel);
  void LinkPanels(const std::vector<uint32_t>& panels);
  void LinkDevices(const std::vector<uint32_t>& devices);

  // Fills the header; the file size field is the current length unless given.
  void Header(uint32_t name, uint32_t settings, std::array<uint32_t, 3> chains);
  void SetFileSize(uint32_t size) { Patch32(40, size); }
  bool Save(const std::filesystem::path& path) const;

  std::vector<uint8_t> bytes;
  // Where each record begins, in the order written.
  std::vector<uint32_t> recordStarts;

 private:
  uint32_t Begin() {
    recordStarts.push_back(Here());
    return Here();
  }
  uint32_t m_format;
  Layout m_layout;
};

// A small but complete configuration for a format: three chains, pages,
// a frame, buttons with bitmaps, keys, IR codes, timers, jumps, aliases.
QvfBuilder BuildSample(uint32_t format);

// A file of the given size category for the benchmark.
QvfBuilder BuildLarge(uint32_t format, int devicesPerChain, int panels, int buttons, int irCodes, int bitmaps);

}  // namespace qvftest
