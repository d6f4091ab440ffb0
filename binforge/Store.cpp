#include "Store.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace binforge {

namespace {

constexpr size_t kMaxArray = 0xFFFF;
constexpr size_t kMaxStringText = 0xFFFE;  // its length + 1 must fit 16 bits

uint64_t Align4(uint64_t v) { return (v + 3) & ~uint64_t{3}; }
uint64_t ArraySize(size_t count) { return count ? 8 + 4 * uint64_t{count} : 0; }

// ---------------------------------------------------------------- sizing

class SizeVisitor : public Visitor {
 public:
  SizeVisitor(ObjectRegistry& reg, uint64_t maxImage) : reg_(reg), maxImage_(maxImage) {}

  std::array<uint64_t, SEG_COUNT> sizes{};

  bool stopped() const override { return stop_; }

  void visitUserRoot(Root& r) override {
    const size_t acts = ModuleChain(r.device).size();
    CheckList(acts, "activities of the root", 0);
    CheckList(r.extenders.size(), "extenders of the root", 0);
    Add(SEG_ROOTS, 48 + ArraySize(acts) + ArraySize(r.extenders.size()));
  }
  void visitSystemRoot(Root& r) override {
    const size_t area = ModuleChain(r.systemArea).size();
    const size_t page = ModuleChain(r.systemPage).size();
    CheckList(area, "system-area activities of the root", 0);
    CheckList(page, "system-page activities of the root", 0);
    Add(SEG_ROOTS, 32 + ArraySize(area) + ArraySize(page));
  }
  void visitSettings(Settings&) override { Add(SEG_SETTINGS, 276); }
  void visitModule(Module& m) override {
    const size_t pages = PageChain(m.firstPage).size();
    CheckList(m.keys.size(), "keys of module", m.getXmlId());
    CheckList(pages, "pages of module", m.getXmlId());
    m.recordOffset = static_cast<uint32_t>(sizes[SEG_ACTIVITIES]);
    m.placed = true;
    Add(SEG_ACTIVITIES, 28 + ArraySize(m.keys.size()) + ArraySize(pages));
  }
  void visitPage(Page& p) override {
    CheckList(p.items.size(), "items of page", p.getXmlId());
    CheckList(p.firmKeys.size(), "firm keys of page", p.getXmlId());
    p.recordOffset = static_cast<uint32_t>(sizes[SEG_PAGES]);
    p.placed = true;
    Add(SEG_PAGES, 32 + ArraySize(p.items.size()) + ArraySize(p.firmKeys.size()));
  }
  void visitString(String& s) override {
    if (s.text().size() > kMaxStringText) {
      Fail("The text of string with id = %d is longer than 65534 bytes.\n", s.getXmlId());
      return;
    }
    // A string without text is written as its 12-byte record alone, so it is sized so.
    Add(SEG_STRINGS, 12 + (s.hasText() ? Align4(s.text().size() + 1) : 0));
  }
  void visitScript(ScriptObject& s) override {
    Add(SEG_SCRIPTS, 12 + (s.text ? Align4(s.text->size() + 1) : 0));
  }
  void visitFont(FontObject&) override { Add(SEG_FONTS_PORTS, 12); }

 private:
  void Add(int seg, uint64_t n) {
    alignedTotal_ -= Align4(sizes[seg]);
    sizes[seg] += n;
    alignedTotal_ += Align4(sizes[seg]);
    if (alignedTotal_ > maxImage_) {
      Fail(
          "The binary configuration would be larger than %d MB; the configuration is too "
          "large.\n",
          static_cast<int32_t>(maxImage_ >> 20));
    }
  }
  void CheckList(size_t count, const char* what, int32_t id) {
    if (count > kMaxArray) {
      Fail("The list of %s with id = %d holds more than 65535 entries.\n", id, what);
    }
  }
  void Fail(const char* format, int32_t id, const char* what = nullptr) {
    if (stop_) return;
    stop_ = true;
    if (what) {
      reg_.RecordError(format, what, static_cast<int>(id));
    } else {
      reg_.RecordError(format, static_cast<int>(id));
    }
  }

  ObjectRegistry& reg_;
  const uint64_t maxImage_;
  uint64_t alignedTotal_ = 0;
  bool stop_ = false;
};

// ---------------------------------------------------------------- storing

class StoreVisitor : public Visitor {
 public:
  StoreVisitor(const std::array<uint64_t, SEG_COUNT>& sizes, int32_t kind, bool dump)
      : kind_(static_cast<uint8_t>(kind & 0xFF)), dumping_(dump) {
    uint64_t at = 0;
    for (int s = 0; s < SEG_COUNT; ++s) {
      if (s > 0) at = Align4(at);
      layout.start[s] = static_cast<uint32_t>(at);
      layout.size[s] = static_cast<uint32_t>(sizes[s]);
      cursor_[s] = layout.start[s];
      at += sizes[s];
    }
    layout.imageSize = static_cast<uint32_t>(Align4(at));
    image.assign(layout.imageSize, 0);
  }

  std::vector<uint8_t> image;
  std::string dump;
  Layout layout;

  void Finish() {
    for (int s = 0; s < SEG_COUNT; ++s) {
      if (!IsFixed(s)) fixedEnd_[s] = cursor_[s];
      layout.extent[s] = fixedEnd_[s] > layout.start[s] ? fixedEnd_[s] - layout.start[s] : 0;
    }
  }

  void visitUserRoot(Root& r) override {
    const uint32_t at = Take(SEG_ROOTS);
    RootHeader(r, at);
    const std::vector<Module*> acts = ModuleChain(r.device);
    Put32(at + 24, ModuleRef(r.home));
    Put32(at + 28, ModuleRef(r.systemModule));
    Put32(at + 44, r.settings->recordOffset);
    uint32_t end = at + 48;
    Line(at, 48, 0, "USERROOT");
    std::vector<uint32_t> refs;
    for (Module* m : acts) refs.push_back(ModuleRef(m));
    Put32(at + 32, Array(end, TYPE_ACTIVITY, refs, 0, "USERROOTACTARRAY"));
    refs.clear();
    for (CFObject* e : r.extenders) refs.push_back(FixedRef(SEG_EXTENDERS, e));
    Put32(at + 36, Array(end, TYPE_EXTENDER, refs, 0, "USERROOTEXTARRAY"));
    cursor_[SEG_ROOTS] = end;
  }

  void visitSystemRoot(Root& r) override {
    const uint32_t at = Take(SEG_ROOTS);
    RootHeader(r, at);
    Line(at, 32, 0, "SYSTEMROOT");
    uint32_t end = at + 32;
    std::vector<uint32_t> refs;
    for (Module* m : ModuleChain(r.systemArea)) refs.push_back(ModuleRef(m));
    Put32(at + 28, Array(end, TYPE_ACTIVITY, refs, 0, "SYSTEMROOTSYSAREAARRAY"));
    refs.clear();
    for (Module* m : ModuleChain(r.systemPage)) refs.push_back(ModuleRef(m));
    Put32(at + 24, Array(end, TYPE_ACTIVITY, refs, 0, "SYSTEMROOTSYSPAGEARRAY"));
    cursor_[SEG_ROOTS] = end;
  }

  void visitSettings(Settings& s) override {
    const uint32_t at = Take(SEG_SETTINGS);
    s.recordOffset = at;
    Header(at, TYPE_SETTINGS, 1);
    Put16(at + 4, 0x5A5B);
    Put8(at + 6, s.displayTimeOut);
    Put8(at + 7, s.displayBrightness);
    Put8(at + 8, s.keyBacklightTimeOut);
    Put8(at + 9, s.keyBacklightBrightness);
    Put8(at + 10, s.generalVolume);
    Put8(at + 11, s.keyVolume);
    Put8(at + 12, s.timeFormat);
    Put8(at + 13, s.timeZone);
    Put8(at + 14, s.daylightSaving ? 1 : 0);
    Put8(at + 15, s.pickUpSensor ? 1 : 0);
    Put8(at + 16, s.animationMode);
    Put8(at + 17, s.language);
    Put8(at + 18, s.firmKeysBehaviour);
    Put8(at + 19, s.cursorKeysBehaviour);
    Put16(at + 20, s.userAreaTop[1]);
    Put16(at + 22, s.userAreaTop[0]);
    Put16(at + 24, s.userAreaBottom[1]);
    Put16(at + 26, s.userAreaBottom[0]);
    Header(at + 28, TYPE_SETTINGS, 0);
    PutText(at + 32, 33, s.ssid);
    int32_t channel = s.wirelessChannel;
    if (s.wirelessMode == 0) {
      if (channel == 1)
        channel = 1;
      else if (channel == 2)
        channel = 6;
      else if (channel == 3)
        channel = 11;
    }
    Put8(at + 65, channel);
    Put8(at + 66, s.addressingMode == 1 ? 1 : 0);
    Put8(at + 67, s.wirelessMode);
    Put8(at + 68, s.encryptionMode);
    Put8(at + 69, s.passPhrase ? 2 : (s.passKey ? 1 : 0));
    PutText(at + 72, 64, s.passKey);
    PutText(at + 136, 64, s.passPhrase);
    if (s.addressingMode == 0 || s.addressingMode == 1) {
      Header(at + 200, TYPE_SETTINGS, 0);
      if (s.addressingMode == 0) {
        PutText(at + 204, 16, s.fixedIp);
        PutText(at + 220, 16, s.netMask);
        PutText(at + 236, 16, s.gateway);
      }
    }
    Put32(at + 252, static_cast<uint32_t>(s.wirelessTimeOut));
    Put32(at + 256, s.projectName ? s.projectName->recordOffset : 0);
    PutText(at + 260, 16, s.dns);
    Line(at, 276, 0, "SETTINGS");
    cursor_[SEG_SETTINGS] = at + 276;
  }

  void visitModule(Module& m) override {
    const uint32_t at = layout.start[SEG_ACTIVITIES] + m.recordOffset;
    Header(at, TYPE_ACTIVITY, 1);
    Put32(at + 4, FirstLabel(m.labels));
    Put8(at + 16, m.hidden ? 0x10 : 0);
    Put32(at + 20, m.scriptName ? m.scriptName->recordOffset : 0);
    Put32(at + 24, m.script ? m.script->recordOffset : 0);
    Line(at, 28, m.getXmlId(), "ACTIVITY");
    uint32_t end = at + 28;
    std::vector<uint32_t> refs;
    for (CFObject* k : m.keys) refs.push_back(FixedRef(SEG_ITEMS, k));
    Put32(at + 8, Array(end, TYPE_HARDKEY, refs, m.getXmlId(), "ACTIVITYKEYARRAY"));
    refs.clear();
    for (Page* p : PageChain(m.firstPage)) refs.push_back(FixedRef(SEG_PAGES, p));
    Put32(at + 12, Array(end, TYPE_PAGE, refs, m.getXmlId(), "ACTIVITYPAGEARRAY"));
    Fixed(SEG_ACTIVITIES, end);
  }

  void visitPage(Page& p) override {
    const uint32_t at = layout.start[SEG_PAGES] + p.recordOffset;
    Header(at, TYPE_PAGE, 1);
    Put32(at + 4, FirstLabel(p.labels));
    Put8(at + 8, p.hidden ? 0x10 : 0);
    Put32(at + 20, p.scriptName ? p.scriptName->recordOffset : 0);
    Put32(at + 24, p.script ? p.script->recordOffset : 0);
    Put32(at + 28, static_cast<uint32_t>(p.repeat));
    Line(at, 32, p.getXmlId(), "PAGE");
    uint32_t end = at + 32;
    std::vector<uint32_t> refs;
    for (CFObject* i : p.items) refs.push_back(FixedRef(SEG_ITEMS, i));
    Put32(at + 12, Array(end, TYPE_ITEM_ARRAY, refs, p.getXmlId(), "PAGEITEMARRAY"));
    refs.clear();
    for (CFObject* k : p.firmKeys) refs.push_back(FixedRef(SEG_ITEMS, k));
    Put32(at + 16, Array(end, TYPE_FIRMKEY, refs, p.getXmlId(), "PAGEKEYARRAY"));
    Fixed(SEG_PAGES, end);
  }

  void visitString(String& s) override {
    const uint32_t at = Take(SEG_STRINGS);
    s.recordOffset = at;
    Header(at, TYPE_STRING, 0);
    uint32_t end = at + 12;
    if (s.hasText()) {
      const std::string& t = s.text();
      Put16(at + 4, static_cast<uint32_t>(t.size() + 1));
      Put32(at + 8, at + 12);
      PutBytes(at + 12, t.data(), t.size());
      end = static_cast<uint32_t>(at + 12 + Align4(t.size() + 1));
    }
    Line(at, 12, s.getXmlId(), "STRING");
    cursor_[SEG_STRINGS] = end;
  }

  void visitScript(ScriptObject& s) override {
    const uint32_t at = Take(SEG_SCRIPTS);
    s.recordOffset = at;
    Header(at, TYPE_SCRIPT, 0);
    uint32_t end = at + 12;
    if (s.text) {
      Put32(at + 4, static_cast<uint32_t>(s.text->size() + 1));
      Put32(at + 8, at + 12);
      PutBytes(at + 12, s.text->data(), s.text->size());
      end = static_cast<uint32_t>(at + 12 + Align4(s.text->size() + 1));
    }
    Line(at, 12, s.getXmlId(), "SCRIPT");
    cursor_[SEG_SCRIPTS] = end;
  }

  void visitFont(FontObject& f) override {
    const uint32_t at = Take(SEG_FONTS_PORTS);
    f.recordOffset = at;
    Header(at, TYPE_FONT, 0);
    Put32(at + 4, f.name ? f.name->recordOffset : 0);
    Put8(at + 8, f.size);
    Line(at, 12, 0, "FONT");
    cursor_[SEG_FONTS_PORTS] = at + 12;
  }

 private:
  static bool IsFixed(int s) {
    return s == SEG_ACTIVITIES || s == SEG_PAGES || s == SEG_ITEMS || s == SEG_EXTENDERS;
  }
  uint32_t Take(int seg) { return cursor_[seg]; }
  void Fixed(int seg, uint32_t end) {
    if (end > fixedEnd_[seg]) fixedEnd_[seg] = end;
  }

  // Both passes walk the same records in the same order, so every write falls in
  // the room the sizing pass made; the bound check only keeps a slip from writing
  // outside the image.
  bool Fits(uint64_t at, uint64_t n) const { return at + n <= image.size(); }
  void Put8(uint32_t at, int32_t v) {
    if (Fits(at, 1)) image[at] = static_cast<uint8_t>(v & 0xFF);
  }
  void Put16(uint32_t at, uint32_t v) {
    if (!Fits(at, 2)) return;
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(uint32_t at, uint32_t v) {
    if (!Fits(at, 4)) return;
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void PutBytes(uint32_t at, const void* data, size_t n) {
    if (n && Fits(at, n)) std::memcpy(&image[at], data, n);
  }
  // A zero-ended text cut to its fixed field.
  void PutText(uint32_t at, size_t field, const std::optional<std::string>& t) {
    if (!t) return;
    const size_t n = std::min(t->size(), field - 1);
    PutBytes(at, t->data(), n);
  }
  void Header(uint32_t at, uint16_t type, uint8_t byte2) {
    Put16(at, type);
    Put8(at + 2, byte2);
    Put8(at + 3, kind_);
  }
  void RootHeader(Root& r, uint32_t at) {
    Header(at, r.typeCode, 0);
    PutBytes(at + 4, "TQVF", 4);
    Put32(at + 8, 0xFFFFFFFFu);
    Put8(at + 12, r.formatBytes[1]);
    Put8(at + 13, r.formatBytes[0]);
    Put32(at + 16, r.oemText ? r.oemText->recordOffset : 0);
    Put32(at + 20, r.productText ? r.productText->recordOffset : 0);
  }
  uint32_t FixedRef(int seg, const CFObject* r) const {
    return r && r->placed ? layout.start[seg] + r->recordOffset : 0;
  }
  uint32_t ModuleRef(const Module* m) const { return FixedRef(SEG_ACTIVITIES, m); }
  static uint32_t FirstLabel(const std::vector<String*>& labels) {
    return labels.empty() ? 0 : labels.front()->recordOffset;
  }
  // Writes a reference array at end (moving end past it); returns its offset or 0.
  uint32_t Array(uint32_t& end, uint16_t elementKind, const std::vector<uint32_t>& refs, int32_t id,
                 const char* label) {
    if (refs.empty()) return 0;
    const uint32_t at = end;
    Header(at, TYPE_ARRAY, 0);
    Put16(at + 4, elementKind);
    Put16(at + 6, static_cast<uint32_t>(refs.size()));
    for (size_t i = 0; i < refs.size(); ++i) Put32(static_cast<uint32_t>(at + 8 + 4 * i), refs[i]);
    const auto n = static_cast<uint32_t>(8 + 4 * refs.size());
    Line(at, n, id, label);
    end = at + n;
    return at;
  }
  void Line(uint32_t at, uint32_t n, int32_t id, const char* label) {
    if (!dumping_ || !Fits(at, n)) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x:%u:", at, n);
    dump += buf;
    static const char* hex = "0123456789abcdef";
    for (uint32_t i = 0; i < n; ++i) {
      dump += hex[image[at + i] >> 4];
      dump += hex[image[at + i] & 15];
    }
    std::snprintf(buf, sizeof buf, ":%d:", id);
    dump += buf;
    dump += label;
    dump += '\n';
  }

  uint8_t kind_;
  bool dumping_;
  std::array<uint32_t, SEG_COUNT> cursor_{};
  std::array<uint32_t, SEG_COUNT> fixedEnd_{};
};

}  // namespace

bool BuildImage(ObjectRegistry& registry, bool withDump, StoreOutput& out, uint64_t maxImage) {
  // The passes follow Next chains; a chain that loops would never end.
  if (!registry.CheckChains()) return false;
  Root& root = registry.GetRoot();
  root.extenders = registry.List(Kind::Extender);
  registry.SetProgress(10);
  SizeVisitor sizer(registry, std::min(maxImage, kMaxImageSize));
  root.accept(sizer);
  if (registry.HasError()) return false;
  StoreVisitor store(sizer.sizes, root.getConfigurationKind(), withDump);
  root.accept(store);
  store.Finish();
  out.image = std::move(store.image);
  out.dump = std::move(store.dump);
  out.layout = store.layout;
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  // A new name in the target folder, created exclusively with the usual mode (the
  // umask applies), so the rename never crosses file systems.
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    std::string name = ".";
    name += path.filename().string();
    name += '.';
    name += std::to_string(::getpid());
    name += '.';
    name += std::to_string(counter++);
    name += ".tmp";
    tmp = (dir / name).string();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::filesystem::path DumpPathFor(const std::filesystem::path& output) {
  std::string name = output.filename().string();
  std::string replaced;
  for (size_t i = 0; i < name.size();) {
    if (name.compare(i, 3, ".cf") == 0) {
      replaced += ".txt";
      i += 3;
    } else {
      replaced += name[i++];
    }
  }
  if (replaced == name) replaced += ".txt";
  return output.parent_path() / replaced;
}

}  // namespace binforge
