/*
 * Builds QVF files in memory as test input, in one of several record layouts chosen by the format
 * number. Each record method appends its bytes to the shared buffer and returns the offset where
 * the record starts, and other records refer to it by that offset. Records are therefore written
 * from the leaves up, and a reference to something written later is patched in afterwards.
 * LinkPanels and LinkDevices chain finished records, Header fills in the start of the file last,
 * and Save writes the buffer out. BuildSample makes a small file with many special cases,
 * BuildLarge a regular one of a chosen size.
 */
#include "QvfBuilder.h"

#include <fstream>

namespace qvftest {

// Offsets are relative to the start of the device or settings record, and -1 marks a field the
// layout lacks. A device's keys start at 20 and take 4 bytes each, so 16 keys put the first label
// at 84, 10 keys at 60 and 8 keys at 52; a changed key count has to move everything behind it. An
// unlisted format gets the sizes and offsets of 0x60001 with the last switch off.
Layout LayoutFor(uint32_t format) {
  switch (format) {
    case 0xA01: return {100, 16, {{84, 0}, {88, 1}}, 92, 96, 97, 12, 10, false, false, false};
    case 0xB01: return {100, 16, {{84, 0}, {88, 1}}, 92, 96, 97, 16, 15, true, true, false};
    case 0x60001: return {65, 8, {{52, 0}, {56, 1}}, 60, 64, -1, 10, -1, false, false, true};
    case 0x60201: return {78, 8, {{52, 0}, {56, 1}}, 60, 64, 65, 16, 15, false, false, true};
    case 0x60301: return {86, 10, {{60, 0}, {64, 1}, {68, 7}, {72, 8}}, 76, 80, 81, 16, 15, true, true, true};
    default: return {65, 8, {{52, 0}, {56, 1}}, 60, 64, -1, 10, -1, false, false, false};
  }
}

QvfBuilder::QvfBuilder(uint32_t format) : m_format(format), m_layout(LayoutFor(format)) {
  // The first 64 bytes are the file header. Since records come after it, no record has offset 0,
  // and 0 can stand for "none" in every reference.
  bytes.assign(64, 0);
  bytes[32] = 'Q';
  bytes[33] = 'V';
  bytes[34] = 'F';
  bytes[35] = 0;
  Patch32(36, format);
}

// Numbers are stored with the high byte first: 0x1234 becomes 12 34.
void QvfBuilder::Put16(uint16_t v) {
  Put8(static_cast<uint8_t>(v >> 8));
  Put8(static_cast<uint8_t>(v));
}

void QvfBuilder::Put32(uint32_t v) {
  Put16(static_cast<uint16_t>(v >> 16));
  Put16(static_cast<uint16_t>(v));
}

// Overwrites bytes that are already there; at() throws when the offset lies past the end instead
// of growing the buffer.
void QvfBuilder::Patch16(uint32_t at, uint16_t v) {
  bytes.at(at) = static_cast<uint8_t>(v >> 8);
  bytes.at(at + 1) = static_cast<uint8_t>(v);
}

void QvfBuilder::Patch32(uint32_t at, uint32_t v) {
  Patch16(at, static_cast<uint16_t>(v >> 16));
  Patch16(at + 2, static_cast<uint16_t>(v));
}

// The length goes into one byte, so a string may have at most 255 characters.
uint32_t QvfBuilder::String(const std::string& s) { return RawString(static_cast<uint8_t>(s.size()), s); }

// The length byte is written as given and need not match the characters, so a caller can make a
// string whose length is wrong.
uint32_t QvfBuilder::RawString(uint8_t length, const std::string& chars) {
  uint32_t at = Begin();
  Put8(length);
  for (char c : chars) Put8(static_cast<uint8_t>(c));
  return at;
}

// The leading size counts the whole record, its own two bytes included: 2 + 2 + 2 + 1 + 1 = 8
// before the data. It has 16 bits, which leaves room for 65527 bytes of data.
uint32_t QvfBuilder::Bitmap(uint16_t w, uint16_t h, uint8_t flags, uint8_t colour, const std::vector<uint8_t>& data) {
  uint32_t at = Begin();
  Put16(static_cast<uint16_t>(8 + data.size()));
  Put16(w);
  Put16(h);
  Put8(flags);
  Put8(colour);
  for (uint8_t b : data) Put8(b);
  return at;
}

// Each row is filled up to whole bytes: a width of 20 takes 3 bytes, so 20 by 10 pixels need 30
// bytes and the record is 38 long.
uint32_t QvfBuilder::SolidBitmap(uint16_t w, uint16_t h, uint8_t fill) {
  // 1 bit per pixel: flags bits 1-2 grey of a 0 bit (0), bits 3-4 of a 1 bit (3).
  std::vector<uint8_t> data(static_cast<size_t>((w + 7) / 8) * h, fill);
  return Bitmap(w, h, 0x18, 0, data);
}

// Brand, code set and function are stored only in layouts with irDatabase and are dropped in the
// others. The size counts the record from its first byte, so six words give 12 + 12 = 24 with
// these fields and 6 + 12 = 18 without.
uint32_t QvfBuilder::IrCode(const std::vector<uint16_t>& words, uint32_t name, uint16_t brand, uint16_t codeSet,
                            uint16_t function) {
  uint32_t at = Begin();
  const size_t header = m_layout.irDatabase ? 12 : 6;
  Put16(static_cast<uint16_t>(header + 2 * words.size()));
  Put32(name);
  if (m_layout.irDatabase) {
    Put16(brand);
    Put16(codeSet);
    Put16(function);
  }
  for (uint16_t w : words) Put16(w);
  return at;
}

// Two bytes, then 9 for each entry, so ten entries take 92 bytes. The count is a single byte,
// which limits a list to 255 entries.
uint32_t QvfBuilder::ActionList(const std::vector<Entry>& entries) {
  uint32_t at = Begin();
  Put8(0);
  Put8(static_cast<uint8_t>(entries.size()));
  for (const Entry& e : entries) {
    Put8(e.kind);
    Put32(e.target);
    Put32(e.value);
  }
  return at;
}

// Twelve bytes of days and times, then the start entry and the stop entry in the 9-byte form that
// ActionList uses, 30 bytes in all.
uint32_t QvfBuilder::Timer(uint8_t startDays, uint16_t startTime, uint8_t stopDays, uint16_t stopTime, Entry start,
                           Entry stop) {
  uint32_t at = Begin();
  Put32(0);
  Put8(startDays);
  Put8(0);
  Put16(startTime);
  Put8(stopDays);
  Put8(0);
  Put16(stopTime);
  for (const Entry& e : {start, stop}) {
    Put8(e.kind);
    Put32(e.target);
    Put32(e.value);
  }
  return at;
}

// The action list's offset sits 4 bytes in, behind width and height; BuildSample relies on this
// when it patches lists into finished buttons. The record ends with the palette or the grey
// values, depending on the layout, and the set that is not used is ignored.
uint32_t QvfBuilder::Button(const ButtonSpec& b) {
  uint32_t at = Begin();
  Put16(b.w);
  Put16(b.h);
  Put32(b.list);
  Put32(b.label);
  Put32(b.second);
  Put8(b.font);
  Put8(0);
  for (uint32_t bm : b.bitmaps) Put32(bm);
  if (m_layout.longButton) {
    for (const auto& state : b.palette)
      for (uint8_t v : state) Put8(v);
  } else {
    for (uint8_t v : b.grey) Put8(v);
  }
  return at;
}

// The layout decides between a whole palette and a single grey byte, so everything behind it
// shifts. The children must be written before the frame, because their offsets go in here.
uint32_t QvfBuilder::Frame(const FrameSpec& f) {
  uint32_t at = Begin();
  Put16(f.w);
  Put16(f.h);
  Put32(f.label);
  Put32(f.background);
  Put32(0);
  Put8(f.font);
  if (m_layout.longFrame) {
    for (uint8_t v : f.palette) Put8(v);
  } else {
    Put8(f.grey);
  }
  Put8(0);
  Put8(static_cast<uint8_t>(f.children.size()));
  for (const Child& c : f.children) {
    // The cast keeps the bit pattern, so a negative position is stored in two's complement: -1
    // becomes FF FF.
    Put16(static_cast<uint16_t>(c.x));
    Put16(static_cast<uint16_t>(c.y));
    Put32(c.offset);
    Put8(c.type);
  }
  return at;
}

uint32_t QvfBuilder::Panel(uint32_t name, bool hidden, const std::vector<Child>& children) {
  uint32_t at = Begin();
  // The link to the next panel, left at 0 until LinkPanels fills it in.
  Put32(0);
  // The name's offset has the low 24 bits and the hidden mark the top bit: a hidden panel named at
  // 0x1234 stores 0x80001234.
  Put32((name & 0xFFFFFF) | (hidden ? 0x80000000u : 0));
  Put8(0);
  Put8(static_cast<uint8_t>(children.size()));
  for (const Child& c : children) {
    Put16(static_cast<uint16_t>(c.x));
    Put16(static_cast<uint16_t>(c.y));
    Put32(c.offset);
    Put8(c.type);
  }
  return at;
}

uint32_t QvfBuilder::Device(const DeviceSpec& d) {
  uint32_t at = Begin();
  // The whole record is laid down as zeros and then patched, so a field that is not set reads as
  // 0. Its first four bytes are the link that LinkDevices writes.
  bytes.resize(bytes.size() + static_cast<size_t>(m_layout.deviceSize), 0);
  Patch32(at + 4, d.name);
  Patch32(at + 8, d.icons[0]);
  Patch32(at + 12, d.icons[1]);
  Patch32(at + 16, d.deviceList);
  for (int k = 0; k < m_layout.keyCount; ++k) Patch32(at + 20 + 4 * static_cast<uint32_t>(k), d.keys[static_cast<size_t>(k)]);
  for (const auto& [offset, slot] : m_layout.labels) {
    // A label whose slot the layout does not have is left out without notice: slot 7 is written
    // only for 0x60301.
    auto it = d.labels.find(slot);
    if (it != d.labels.end()) Patch32(at + static_cast<uint32_t>(offset), it->second);
  }
  Patch32(at + static_cast<uint32_t>(m_layout.firstPanel), d.firstPanel);
  Patch8(at + static_cast<uint32_t>(m_layout.flags), d.flags);
  if (m_layout.rf >= 0) Patch8(at + static_cast<uint32_t>(m_layout.rf), d.rf);
  return at;
}

uint32_t QvfBuilder::Settings(uint32_t flags, uint8_t channel) {
  uint32_t at = Begin();
  bytes.resize(bytes.size() + static_cast<size_t>(m_layout.settingsSize), 0);
  Patch32(at, flags);
  if (m_layout.channel >= 0) Patch8(at + static_cast<uint32_t>(m_layout.channel), channel);
  return at;
}

// Each panel's first four bytes receive the offset of the next one. The last keeps its 0, which
// ends the chain, and an empty or single-element list changes nothing. A panel has one link, so it
// can be in one chain only.
void QvfBuilder::LinkPanels(const std::vector<uint32_t>& panels) {
  for (size_t i = 0; i + 1 < panels.size(); ++i) Patch32(panels[i], panels[i + 1]);
}

void QvfBuilder::LinkDevices(const std::vector<uint32_t>& devices) {
  for (size_t i = 0; i + 1 < devices.size(); ++i) Patch32(devices[i], devices[i + 1]);
}

// Call this after the last record, because offset 40 takes the position reached at this moment.
void QvfBuilder::Header(uint32_t name, uint32_t settings, std::array<uint32_t, 3> chains) {
  Patch32(0, name);
  Patch32(40, Here());
  Patch32(44, settings);
  Patch32(48, chains[0]);
  Patch32(52, chains[1]);
  Patch32(56, chains[2]);
}

// A path that cannot be opened gives false too, since writing to a failed stream does nothing and
// leaves it failed.
bool QvfBuilder::Save(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The same content is written for each format; fields and keys a layout lacks drop out, so what a
// reader should find differs between formats.
QvfBuilder BuildSample(uint32_t format) {
  QvfBuilder q(format);
  const Layout& L = q.Lay();
  const bool colour = L.longButton;

  const uint32_t bmA = q.SolidBitmap(20, 10, 0xFF);
  const uint32_t bmB = q.SolidBitmap(20, 10, 0xFF);  // same bytes as bmA
  // 2 bits per pixel, compressed: a run of 8 pixels of level 2, then a literal.
  const uint32_t bmC = q.Bitmap(11, 1, 0x81, 0, {0x92, 0x1B});
  // 8 bits per pixel, compressed (colour formats only use it as a picture).
  const uint32_t bmD = q.Bitmap(4, 1, 0x87, 1, {0x02, 0x81, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00});

  const uint32_t irName = q.String("Power");
  const uint32_t ir1 = q.IrCode({0x5000, 0x0024, 0, 0, 0, 12}, 0, 3, 7, 0x0511);
  const uint32_t ir2 = q.IrCode({0x0000, 0x006D, 2, 1, 10, 20, 30, 40, 50, 60}, irName, 3, 0, 0x0500);
  const uint32_t ir3 = q.IrCode({0x6001, 0x0024, 0, 0, 127, 4, 12}, 0, 0, 0, 0);

  const uint32_t timer = q.Timer(0xFF, 425, 0x01, 1000, {8, 0, 0x320FA080}, {1, 0, ir2});

  // Strings.
  const uint32_t cfgName = q.String("Living Room");
  const uint32_t sHome = q.String("Home");
  const uint32_t sHomePage = q.String("home");
  const uint32_t sTv = q.String("TV & <Sat>");
  const uint32_t sMain = q.String("Main");
  const uint32_t sExtra = q.String("Extra");
  const uint32_t sPlay = q.String("Play");
  const uint32_t sStop = q.String("Stop");
  const uint32_t sFrame = q.String("Group");
  const uint32_t sTmpl = q.String("Template");
  const uint32_t sSys = q.String("Sys");
  // String writes \xE9 as one byte, so this label has 6 characters, the last of them outside
  // ASCII.
  const uint32_t sKey0 = q.String("Left \xE9");
  const uint32_t sKey1 = q.String("Right");
  const uint32_t sKey7 = q.String("Seven");

  ButtonSpec play;
  play.label = sPlay;
  play.font = 2;
  // One bitmap is used twice and bmB is a separate record with equal bytes, so both a shared
  // offset and a duplicate picture occur.
  play.bitmaps = {bmA, 0, bmA, bmB};
  play.palette = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {215, 0, 0, 216}, {0, 0, 0, 86}}};
  const uint32_t btnPlay = q.Button(play);
  ButtonSpec stop;
  stop.label = sStop;
  stop.w = 60;
  stop.h = 30;
  stop.bitmaps = {0, 0, bmC, 0};
  const uint32_t btnStop = q.Button(stop);
  ButtonSpec plain;
  plain.font = 0;
  const uint32_t btnPlain = q.Button(plain);
  ButtonSpec homeBtn;
  homeBtn.label = sHome;
  const uint32_t btnHome = q.Button(homeBtn);

  FrameSpec frame;
  frame.label = sFrame;
  frame.background = colour ? bmD : bmC;
  frame.children = {{5, 5, btnStop, 1}, {0, 0, btnPlain, 1}};
  const uint32_t frm = q.Frame(frame);

  const uint32_t pHome = q.Panel(sHomePage, false, {{10, 10, btnHome, 1}});
  // The middle child has offset 0 and so points to no record; it stands between a button (type 1)
  // and a frame (type 0).
  const uint32_t pMain = q.Panel(sMain, false, {{10, 20, btnPlay, 1}, {0, 0, 0, 0x80}, {20, 40, frm, 0}});
  const uint32_t pExtra = q.Panel(sExtra, true, {});
  q.LinkPanels({pMain, pExtra});
  const uint32_t pTmpl = q.Panel(sTmpl, false, {});
  const uint32_t pSys = q.Panel(sSys, false, {});

  // Devices are written now so that aliases can name them.
  DeviceSpec home;
  home.name = sHome;
  home.firstPanel = pHome;
  home.labels = {{0, sKey0}, {1, sKey1}};
  DeviceSpec tv;
  tv.name = sTv;
  tv.firstPanel = pMain;
  tv.icons[0] = bmA;
  tv.flags = 0x11;  // read-only, and plus in the 0x6xxxx layouts
  tv.rf = 1;
  tv.labels = {{0, sKey0}, {7, sKey7}};
  // This device has no panel, and it shares its name string with the template device that follows
  // it in the chain.
  DeviceSpec skipped;
  skipped.name = sTmpl;
  skipped.flags = 0x80;
  DeviceSpec tmpl;
  tmpl.name = sTmpl;
  tmpl.firstPanel = pTmpl;
  tmpl.flags = 0x40;
  DeviceSpec sys;
  sys.name = sSys;
  sys.firstPanel = pSys;
  const uint32_t dHome = q.Device(home);
  const uint32_t dTv = q.Device(tv);
  const uint32_t dSkipped = q.Device(skipped);
  const uint32_t dTmpl = q.Device(tmpl);
  const uint32_t dSys = q.Device(sys);
  // Only these three form a longer chain. The home and system devices are left unlinked, and
  // Header names each as the head of its own.
  q.LinkDevices({dTv, dSkipped, dTmpl});

  // Action lists, patched into the records above.
  const uint32_t playList = q.ActionList({{1, 0, ir1},
                                          {4, 0, 70000},
                                          {8, 0, 0x320FA080},
                                          {9, 0, pExtra},
                                          {9, 0, 0xEEEEEEEE},
                                          {5, dTv, 3},
                                          {2, 0, btnStop},
                                          {6, dSys, 0},
                                          {7, 0, timer},
                                          {3, 0, pMain}});
  // Replaces the 0 that the button was written with; the list field follows the two 16-bit sizes.
  q.Patch32(btnPlay + 4, playList);
  const uint32_t stopList = q.ActionList({{1, 0, ir1}, {1, 0, ir3}, {4, 0, 32000}});
  q.Patch32(btnStop + 4, stopList);
  const uint32_t devList = q.ActionList({{1, 0, ir1}});
  q.Patch32(dTv + 16, devList);
  const uint32_t key0 = q.ActionList({{1, 0, ir2}, {3, 0, 0xCCCCCCCC}});
  const uint32_t key2 = q.ActionList({{4, 0, 500}});
  const uint32_t key9 = q.ActionList({{8, 0, 0x0A0FA080}});
  q.Patch32(dTv + 20, key0);
  q.Patch32(dTv + 28, key2);
  // Key 9 would lie at 20 + 36 = 56. In the layouts with 8 keys that is the label of slot 1, which
  // the patch would overwrite.
  if (L.keyCount > 9) q.Patch32(dTv + 20 + 36, key9);
  const uint32_t homeKey = q.ActionList({{1, 0, ir2}, {5, dTv, 2}});
  // Key 4 of the home device, at offset 36, which exists in every layout.
  q.Patch32(dHome + 20 + 4 * 4, homeKey);

  const uint32_t settings = q.Settings(0x5, 3);
  q.Header(cfgName, settings, {dHome, dTv, dSys});
  return q;
}

// The device count is for each of the three chains, so 2 makes 6 devices. Counts of 0 are allowed
// and leave the matching references at 0.
QvfBuilder BuildLarge(uint32_t format, int devicesPerChain, int panels, int buttons, int irCodes, int bitmaps) {
  QvfBuilder q(format);
  std::vector<uint32_t> bitmapOffsets;
  for (int i = 0; i < bitmaps; ++i) {
    // Every fourth bitmap repeats an earlier picture.
    const int pattern = i % 4 == 3 ? i - 3 : i;
    // At 2 bits per pixel a row of 120 takes 30 bytes, so the picture has 2880. The values depend
    // only on the position and the pattern number: bitmap 7 uses pattern 4 and has the same bytes
    // as bitmap 4.
    std::vector<uint8_t> data(static_cast<size_t>(120 / 4) * 96, 0);
    for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>((k * 7 + static_cast<size_t>(pattern) * 13) & 0xFF);
    bitmapOffsets.push_back(q.Bitmap(120, 96, 0x01, 0, data));
  }
  std::vector<uint32_t> irOffsets;
  for (int i = 0; i < irCodes; ++i) {
    std::vector<uint16_t> words = {0x0000, 0x006D, 0, 20};
    // The values run from 10 to 59 and start one step later for each code, so codes 0 and 50 have
    // equal words.
    for (int k = 0; k < 40; ++k) words.push_back(static_cast<uint16_t>(10 + (i + k) % 50));
    irOffsets.push_back(q.IrCode(words, 0, static_cast<uint16_t>(i % 7), static_cast<uint16_t>(i % 5),
                                 static_cast<uint16_t>(0x0100 + i % 256)));
  }
  const uint32_t label = q.String("Button");
  std::vector<uint32_t> buttonOffsets;
  for (int i = 0; i < buttons; ++i) {
    // Buttons take the codes in turn and start over when there are more buttons than codes. The
    // check for an empty list also avoids a remainder by zero.
    const uint32_t ir = irOffsets.empty() ? 0 : irOffsets[static_cast<size_t>(i) % irOffsets.size()];
    const uint32_t list = q.ActionList({{1, 0, ir}, {4, 0, 1500}});
    ButtonSpec b;
    b.list = list;
    b.label = label;
    if (!bitmapOffsets.empty()) {
      b.bitmaps[2] = bitmapOffsets[static_cast<size_t>(i) % bitmapOffsets.size()];
      // The neighbouring bitmap, wrapping at the end, so the two pictures of a button have
      // different offsets unless there is only one bitmap.
      b.bitmaps[3] = bitmapOffsets[static_cast<size_t>(i + 1) % bitmapOffsets.size()];
    }
    buttonOffsets.push_back(q.Button(b));
  }
  const uint32_t pageName = q.String("Page");
  std::vector<uint32_t> panelOffsets;
  // Rounded up so that no button is left over: 10 buttons on 4 panels give 3, shared out as 3, 3,
  // 3 and 1. Panel stores the number of children in one byte, so this must not exceed 255.
  const int perPanel = panels > 0 ? (buttons + panels - 1) / panels : 0;
  for (int p = 0; p < panels; ++p) {
    std::vector<Child> children;
    // Four buttons to a row, 60 apart, with rows 20 apart: k = 5 lands at (60, 20). The second
    // condition stops at the last button on a panel that is not full.
    for (int k = 0; k < perPanel && p * perPanel + k < buttons; ++k)
      children.push_back({static_cast<int16_t>((k % 4) * 60), static_cast<int16_t>((k / 4) * 20),
                          buttonOffsets[static_cast<size_t>(p * perPanel + k)], 1});
    panelOffsets.push_back(q.Panel(pageName, false, children));
  }
  const uint32_t devName = q.String("Device");
  std::array<uint32_t, 3> heads{};
  const int devices = 3 * devicesPerChain;
  // Rounded up as well: 7 panels over 6 devices give 2, so three devices get 2, the fourth gets 1
  // and the last two get none.
  const int panelsPerDevice = devices > 0 ? (panels + devices - 1) / devices : 0;
  // Runs on across devices and chains, so each panel belongs to one device and its single link is
  // not overwritten by another chain.
  int nextPanel = 0;
  for (int chain = 0; chain < 3; ++chain) {
    std::vector<uint32_t> chainDevices;
    for (int d = 0; d < devicesPerChain; ++d) {
      std::vector<uint32_t> own;
      for (int k = 0; k < panelsPerDevice && nextPanel < panels; ++k) own.push_back(panelOffsets[static_cast<size_t>(nextPanel++)]);
      q.LinkPanels(own);
      DeviceSpec spec;
      spec.name = devName;
      spec.firstPanel = own.empty() ? 0 : own.front();
      spec.keys[0] = q.ActionList({{1, 0, irOffsets.empty() ? 0 : irOffsets[0]}});
      chainDevices.push_back(q.Device(spec));
    }
    q.LinkDevices(chainDevices);
    heads[static_cast<size_t>(chain)] = chainDevices.empty() ? 0 : chainDevices.front();
  }
  const uint32_t name = q.String("Large");
  const uint32_t settings = q.Settings(0x1, 0);
  q.Header(name, settings, heads);
  return q;
}

}  // namespace qvftest
