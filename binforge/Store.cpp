/*
 * Turns a checked registry of configuration objects into one binary image, and on request a text
 * dump of it, in two walks over the same object tree. The first walk adds up the bytes each
 * segment needs, loads images, and gives modules, pages, items, keys and extenders their place
 * within their segment. The second lays the segments end to end in a zero-filled buffer and writes
 * the records. Records of the other segments get their offset only when they are written, so they
 * must be visited before a record that points to them. The byte counts of the two walks have to
 * agree for every type, so a change to a record's size belongs in both.
 */
#include "Store.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Elements.h"
#include "largemem/LargeAllocator.h"
#include "safefile/SafeFile.h"

namespace binforge {

namespace {

// The count of an array is stored in 16 bits, so a longer list would lose its upper bits in the
// record.
constexpr size_t kMaxArray = 0xFFFF;
constexpr size_t kMaxStringText = 0xFFFE;  // its length + 1 must fit 16 bits

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint64_t Align4(uint64_t v) { return (v + 3) & ~uint64_t{3}; }
// An array is an 8-byte head plus 4 bytes an entry, so three entries take 20 bytes. An empty list
// takes none, as StoreVisitor::Array writes nothing for it.
uint64_t ArraySize(size_t count) { return count ? 8 + 4 * uint64_t{count} : 0; }

// Both passes ask this one test, so the room for a button's image array is made exactly when the
// array is written.
bool ButtonHasImages(const RealItem& i) {
  return !i.images.empty() || !i.pressedImages.empty() || !i.extras().enumImages.empty();
}

// ---------------------------------------------------------------- sizing

class SizeVisitor : public Visitor {
 public:
  // maxImage is in bytes and is compared with the total after every record.
  SizeVisitor(ObjectRegistry& reg, uint64_t maxImage) : reg_(reg), maxImage_(maxImage) {}

  // Bytes per segment so far. While the walk runs, an entry is also the offset at which the next
  // record of that segment will lie.
  std::array<uint64_t, SEG_COUNT> sizes{};

  // Lets the walk end early once an error has been recorded.
  bool stopped() const override { return stop_; }

  void visitUserRoot(Root& r) override {
    const size_t acts = ModuleChain(r.device).size();
    // The root's lists are reported with id 0. The check comes before Add, so an overlong list is
    // named rather than blamed on the total size.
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
    CheckList(m.sceneNames.size(), "scene names of module", m.getXmlId());
    CheckList(m.sceneNumbers.size(), "scene numbers of module", m.getXmlId());
    // The offset counts from the start of the segment, because the segment's own start is known
    // only when all the sizes are. Setting placed is what makes FixedRef give out a reference to
    // the module.
    m.recordOffset = static_cast<uint32_t>(sizes[SEG_ACTIVITIES]);
    m.placed = true;
    uint64_t own = 28;
    // The three record sizes, 40, 52 and 28, are those StoreVisitor::visitModule writes for the
    // same kinds. Only kind 1 has the two scene lists.
    if (m.kind == 1) {
      own = 40 + ArraySize(m.sceneNames.size()) + ArraySize(m.sceneNumbers.size());
    } else if (m.kind >= 2 && m.kind <= 4) {
      own = 52;
    }
    Add(SEG_ACTIVITIES, own + ArraySize(m.keys.size()) + ArraySize(pages));
  }
  void visitItem(RealItem& i) override {
    // Taken before Add moves the segment's size on, so it is the start of this item and not its
    // end.
    i.recordOffset = static_cast<uint32_t>(sizes[SEG_ITEMS]);
    i.placed = true;
    uint64_t n = 0;
    // Each number is the fixed record that StoreVisitor::visitItem writes for the type, plus its
    // image array if it has one.
    switch (i.typeCode) {
      case TYPE_BUTTON:
        CheckList(i.extras().enumImages.size() + 2, "enumeration images of button", i.getXmlId());
        // The two extra entries are the normal and the pressed image, which have a slot even when
        // absent. With three enumeration images the button takes 60 + 8 + 4 * 5 = 88 bytes; with
        // no image at all it takes 60.
        n = 60 + (ButtonHasImages(i) ? ArraySize(i.extras().enumImages.size() + 2) : 0);
        break;
      case TYPE_PANEL:
        n = 44 + ArraySize(i.images.size());
        break;
      case TYPE_STATUSFIELD:
        n = 40 + ArraySize(i.images.size());
        break;
      case TYPE_PROGRESSBAR:
        n = 44 + ArraySize(i.images.size());
        break;
      case TYPE_LISTBOX:
        CheckList(i.extras().statusImages.size() + 6, "status images of list box", i.getXmlId());
        // Six entries stand before the status images and are written even when null, so a list box
        // without status images still takes 56 + 8 + 24 = 88 bytes.
        n = 56 + ArraySize(i.extras().statusImages.size() + 6);
        break;
      case TYPE_SCROLLBUTTON:
        // 16 is an array of two entries, normal and pressed. Either image alone brings in both
        // slots.
        n = 56 + (i.images.empty() && i.pressedImages.empty() ? 0 : 16);
        break;
      case TYPE_SCROLLBAR:
        n = 48 + ArraySize(i.images.size());
        break;
      case TYPE_SLIDERBAR:
        // A 52-byte record and an array of five images that is always written: 52 + 8 + 20.
        n = 80;
        break;
      case TYPE_SYSTEMCHECKBOX:
        n = 40;
        break;
      default:
        break;
    }
    // Runs for every type, including those whose record does not list all of these images.
    CheckList(i.images.size(), "images of item", i.getXmlId());
    Add(SEG_ITEMS, n);
  }
  void itemLoop(RealItem& i) override {
    Fail("Item with id = %d refers back to itself or nests items too deeply.\n", i.getXmlId());
  }
  void visitKey(HardKey& k) override {
    // Keys share the item segment with items, so both kinds take their offsets from the same
    // running size.
    k.recordOffset = static_cast<uint32_t>(sizes[SEG_ITEMS]);
    k.placed = true;
    Add(SEG_ITEMS, k.isFirm() ? 24 : 16);
  }
  void visitBitmap(Bitmap& b) override {
    // Loading happens in the sizing pass because the size of the PNG data must be known before the
    // layout is made. The flag is set first, so each bitmap goes to the loader at most once,
    // whether or not the load gives data.
    if (!b.loaded) {
      b.loaded = true;
      if (ImageLoader* l = reg_.GetImageLoader()) l->Load(b);
      reg_.ImageConverted();
      b.typeCode = TYPE_PNGIMAGE;
    }
    // A bitmap used by several items is counted once; visitBitmap of the storing pass skips
    // repeats in the same way with its own flag.
    if (b.sized || b.Omitted()) return;
    b.sized = true;
    // Dropping the data keeps the length within its 32-bit field. The bitmap still gets its
    // 24-byte record, with length 0.
    if (b.png.size() > 0xFFFFFF00u) b.png.clear();
    Add(SEG_IMAGES, 24 + Align4(b.png.size()));
  }
  void visitSound(SoundElement& s) override {
    // A sound that several actions share is counted once.
    if (s.sized) return;
    s.sized = true;
    Add(SEG_SOUNDS, 12 + Align4(s.length));
  }
  void visitActionList(ActionList& l) override {
    CheckList(l.actions.size(), "actions of action list", l.getXmlId());
    Add(SEG_ACTIONLISTS, 8 + ArraySize(l.actions.size()));
  }
  void visitAction(Action& a) override {
    uint64_t n = 0;
    switch (a.typeCode) {
      case TYPE_IRCODE:
      case TYPE_IRCODE_B:
      case TYPE_IRCODE_C: {
        auto& c = static_cast<IRCode&>(a);
        // The length field has 16 bits. The code is emptied here, in the object itself, so that
        // the storing pass finds the same length that was sized.
        if (c.code.size() > 0xFFFF) c.code.clear();
        n = 28 + Align4(c.code.size());
        break;
      }
      case TYPE_DBCODE:
        n = 24;
        break;
      case TYPE_JUMP:
      case TYPE_KEYALIAS:
      case TYPE_BUTTONALIAS:
      case TYPE_SOUNDACTION:
        n = 12;
        break;
      case TYPE_DELAY:
        n = 20;
        break;
      case TYPE_SPECIALACTION:
        n = 8;
        break;
      case TYPE_POWERSENSE: {
        auto& p = static_cast<PowerSenseAction&>(a);
        n = 24;
        // The test adds a 24-byte relay record, and when testOn is false a 28-byte statement
        // before it, which makes 52.
        if (p.mode == 1 && p.hasTest) n += p.testOn ? 24 : 52;
        break;
      }
      case TYPE_SERIALACTION: {
        auto& sa = static_cast<SerialAction&>(a);
        // Unlike an overlong IR code, an overlong command is cut to the largest length its 16-bit
        // field can hold. The object itself is changed, so both passes see the cut text.
        if (sa.command.size() > 0xFFFF) sa.command.resize(0xFFFF);
        n = 48 + Align4(sa.command.size());
        break;
      }
      case TYPE_RELAYACTION:
        n = 24;
        break;
      default:
        break;
    }
    Add(SEG_ACTIONS, n);
  }
  void visitExtender(Extender& e) override {
    // An extender reached more than once must keep its first offset, or references would point
    // past its record.
    if (e.sized) return;
    e.sized = true;
    CheckList(e.ports.size(), "ports of extender", e.getXmlId());
    e.recordOffset = static_cast<uint32_t>(sizes[SEG_EXTENDERS]);
    e.placed = true;
    Add(SEG_EXTENDERS, 32 + ArraySize(e.ports.size()));
  }
  void visitPort(Port& p) override {
    // Ports and fonts share one segment, and a repeated port must not widen it.
    if (p.sized) return;
    p.sized = true;
    Add(SEG_FONTS_PORTS, 8);
  }
  void visitPage(Page& p) override {
    CheckList(p.items.size(), "items of page", p.getXmlId());
    CheckList(p.firmKeys.size(), "firm keys of page", p.getXmlId());
    p.recordOffset = static_cast<uint32_t>(sizes[SEG_PAGES]);
    p.placed = true;
    Add(SEG_PAGES, 32 + ArraySize(p.items.size()) + ArraySize(p.firmKeys.size()));
  }
  void visitString(String& s) override {
    // The record keeps the length with its ending zero in 16 bits, and 65535 + 1 would wrap to 0.
    // Nothing is added for such a string, as the error ends the build.
    if (s.text().size() > kMaxStringText) {
      Fail("The text of string with id = %d is longer than 65534 bytes.\n", s.getXmlId());
      return;
    }
    // A string without text is written as its 12-byte record alone, so it is sized so.
    Add(SEG_STRINGS, 12 + (s.hasText() ? Align4(s.text().size() + 1) : 0));
  }
  void visitScript(ScriptObject& s) override {
    // One byte more than the text, for the ending zero. A script's length field has 32 bits, so it
    // needs no limit of its own as a string does.
    Add(SEG_SCRIPTS, 12 + (s.text ? Align4(s.text->size() + 1) : 0));
  }
  void visitFont(FontObject&) override { Add(SEG_FONTS_PORTS, 12); }

 private:
  // Keeps the total up to date without summing all segments each time: the segment's old rounded
  // size goes out and its new one comes in. For a segment growing from 12 to 40 bytes the total
  // rises by 28. The total is the later image size, so an excess is found here, before any memory
  // is taken for the image.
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
  // A count of exactly 65535 passes.
  void CheckList(size_t count, const char* what, int32_t id) {
    if (count > kMaxArray) {
      Fail("The list of %s with id = %d holds more than 65535 entries.\n", id, what);
    }
  }
  void Fail(const char* format, int32_t id, const char* what = nullptr) {
    // Only the first failure is recorded; the walk may still visit some records before it sees
    // stopped().
    if (stop_) return;
    stop_ = true;
    // The two message forms take their arguments in different order: with a list name the name
    // comes first and the id second.
    if (what) {
      reg_.RecordError(format, what, static_cast<int>(id));
    } else {
      reg_.RecordError(format, static_cast<int>(id));
    }
  }

  ObjectRegistry& reg_;
  const uint64_t maxImage_;
  // Sum of the segment sizes, each rounded up to four bytes; it equals layout.imageSize once the
  // storing pass has laid out the same sizes.
  uint64_t alignedTotal_ = 0;
  bool stop_ = false;
};

// ---------------------------------------------------------------- storing

class StoreVisitor : public Visitor {
 public:
  // Needs the final sizes of a sizing walk that ended without error. Only the low byte of kind is
  // kept, since it goes into one byte of each record head.
  StoreVisitor(const std::array<uint64_t, SEG_COUNT>& sizes, int32_t kind, bool dump)
      : kind_(static_cast<uint8_t>(kind & 0xFF)), dumping_(dump) {
    // Each segment begins at the next multiple of four after the one before. Sizes of 10 and 8
    // would give starts 0 and 12 and an image of 20 bytes.
    uint64_t at = 0;
    for (int s = 0; s < SEG_COUNT; ++s) {
      if (s > 0) at = Align4(at);
      layout.start[s] = static_cast<uint32_t>(at);
      layout.size[s] = static_cast<uint32_t>(sizes[s]);
      cursor_[s] = layout.start[s];
      at += sizes[s];
    }
    layout.imageSize = static_cast<uint32_t>(Align4(at));
    // Tens of megabytes, written once: faulted in huge pages.
    image.reserve(layout.imageSize);
    // The advice must come between reserve and assign: the memory has to exist, but assign is the
    // first to touch its pages, and later advice would miss that.
    largemem::AdviseHuge(image.data(), layout.imageSize);
    // The room is reserved already, so this does not move the buffer. The zero fill is relied on
    // throughout: skipped fields, absent references, padding and the ending zeros of texts are
    // never written.
    image.assign(layout.imageSize, 0);
  }

  std::vector<uint8_t> image;
  std::string dump;
  // The extents in it are not set until Finish has run.
  Layout layout;

  // Call it once, after the walk. Segments written through a cursor end where the cursor stands;
  // the placed ones end at the highest record end seen. A segment into which nothing was written
  // gets extent 0.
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
    // Modules were placed by the sizing pass, so the root can refer to them whether or not their
    // records have been written.
    Put32(at + 24, ModuleRef(r.home));
    Put32(at + 28, ModuleRef(r.systemModule));
    // This is an offset in the whole image, set by visitSettings of this pass. The root must
    // therefore have settings, and they must have been stored before it.
    Put32(at + 44, r.settings->recordOffset);
    // Arrays follow the record directly. Each call of Array moves end past what it wrote, and the
    // last value becomes the new cursor.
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
    // The area array lies before the page array in the image, though its offset field at 28 comes
    // after the one at 24.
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
    // Index 1 is written before index 0, here and for the lower corner, as it is for the position
    // and size of items.
    Put16(at + 20, s.userAreaTop[1]);
    Put16(at + 22, s.userAreaTop[0]);
    Put16(at + 24, s.userAreaBottom[1]);
    Put16(at + 26, s.userAreaBottom[0]);
    // The record is made of parts with a head of their own: one at 28, and a further one at 200
    // that is written only for addressing modes 0 and 1.
    Header(at + 28, TYPE_SETTINGS, 0);
    PutText(at + 32, 33, s.ssid);
    int32_t channel = s.wirelessChannel;
    // In mode 0 the setting is a choice from a list, not a channel: choices 1, 2 and 3 mean
    // channels 1, 6 and 11. Other values, and the values of other modes, are stored as they are.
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
    // A pass phrase wins over a key when both are set, though both texts are stored below.
    Put8(at + 69, s.passPhrase ? 2 : (s.passKey ? 1 : 0));
    PutText(at + 72, 64, s.passKey);
    PutText(at + 136, 64, s.passPhrase);
    if (s.addressingMode == 0 || s.addressingMode == 1) {
      Header(at + 200, TYPE_SETTINGS, 0);
      // The three addresses are stored for mode 0 alone; in mode 1 the part has its head but its
      // texts stay zero.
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

  // Remembers the module whose contents are being walked, for actions that take their extender
  // from it. It has to be called before those actions are visited.
  void enterModule(Module& m) override { current_ = &m; }

  void visitModule(Module& m) override {
    // The place was fixed by the sizing pass, so the cursor of this segment is not used.
    const uint32_t at = layout.start[SEG_ACTIVITIES] + m.recordOffset;
    const int32_t id = m.getXmlId();
    uint32_t end;
    const char* label;
    const char* keyLabel;
    const char* pageLabel;
    if (m.kind == 1) {
      Header(at, TYPE_LUTRONACTIVITY, 0);
      Put8(at + 16, m.hidden ? 0x10 : 0);
      Put32(at + 20, FixedRef(SEG_EXTENDERS, m.extender));
      Put16(at + 24, static_cast<uint32_t>(m.extenderPort));
      Put32(at + 36, m.lutronBrandName ? m.lutronBrandName->recordOffset : 0);
      end = at + 40;
      label = "LUTRONACTIVITY";
      keyLabel = "LUTRONACTIVITYKEYARRAY";
      pageLabel = "LUTRONACTIVITYPAGEARRAY";
    } else if (m.kind >= 2 && m.kind <= 4) {
      Header(at, TYPE_CESERVERACTIVITY, 2);
      // The low four bits hold the media type and bit 4 the hidden flag: type 3, hidden, gives
      // 0x13.
      Put8(at + 16, (m.mediaType & 0x0F) | (m.hidden ? 0x10 : 0));
      PutText(at + 20, 16, m.ipAddress);
      Put16(at + 36, static_cast<uint32_t>(m.extenderPort));
      Put32(at + 40, m.serverName ? m.serverName->recordOffset : 0);
      Put32(at + 44, m.brandName ? m.brandName->recordOffset : 0);
      // Only kind 3 stores an output zone; for kinds 2 and 4 the field is 0 even if one is set.
      Put32(at + 48, m.kind == 3 && m.outputZone ? m.outputZone->recordOffset : 0);
      end = at + 52;
      label = "CESERVERACTIVITY";
      keyLabel = "CESERVERACTIVITYKEYARRAY";
      pageLabel = "CESERVERACTIVITYPAGEARRAY";
    } else {
      Header(at, TYPE_ACTIVITY, 1);
      Put8(at + 16, m.hidden ? 0x10 : 0);
      Put32(at + 20, m.scriptName ? m.scriptName->recordOffset : 0);
      Put32(at + 24, m.script ? m.script->recordOffset : 0);
      end = at + 28;
      label = "ACTIVITY";
      keyLabel = "ACTIVITYKEYARRAY";
      pageLabel = "ACTIVITYPAGEARRAY";
    }
    // Offset 4 holds the label in all three record forms, and 8 and 12 the key and page arrays, so
    // this part is shared.
    Put32(at + 4, FirstLabel(m.labels));
    Line(at, end - at, id, label);
    std::vector<uint32_t> refs;
    // Keys and pages are referred to by their placed offsets, but the scene names below by
    // recordOffset, so those strings must have been stored by now.
    for (CFObject* k : m.keys) refs.push_back(FixedRef(SEG_ITEMS, k));
    Put32(at + 8, Array(end, TYPE_HARDKEY, refs, id, keyLabel));
    refs.clear();
    for (Page* p : PageChain(m.firstPage)) refs.push_back(FixedRef(SEG_PAGES, p));
    Put32(at + 12, Array(end, TYPE_PAGE, refs, id, pageLabel));
    if (m.kind == 1) {
      refs.clear();
      for (String* sn : m.sceneNames) refs.push_back(sn->recordOffset);
      Put32(at + 28, Array(end, TYPE_LUTRONACTIVITY, refs, id, "LUTRONSCENENAMEARRAY"));
      // The entries of this array are the scene numbers themselves, not offsets.
      Put32(at + 32, Array(end, TYPE_LUTRONACTIVITY, m.sceneNumbers, id, "LUTRONSCENENUMBERARRAY"));
    }
    Fixed(SEG_ACTIVITIES, end);
  }

  void visitItem(RealItem& i) override {
    // Items can point to each other, such as a list box to its scroll bars, and to items not yet
    // written. That works because each has had its place since the sizing pass.
    const uint32_t at = layout.start[SEG_ITEMS] + i.recordOffset;
    const uint16_t type = i.typeCode;
    const bool byte2 = type == TYPE_BUTTON || type == TYPE_PANEL;
    Header(at, type, byte2 ? 1 : 0);
    Put32(at + 4, FirstLabel(i.labels));
    Put32(at + 8, i.font ? i.font->recordOffset : 0);
    Put32(at + 12, i.textColor);
    Put32(at + 16, i.bgColor);
    Put16(at + 20, i.pos[1]);
    Put16(at + 22, i.pos[0]);
    Put16(at + 24, i.size[1]);
    Put16(at + 26, i.size[0]);
    // Bit 0 is hidden, bits 1 and 2 the horizontal and bits 3 and 4 the vertical alignment. Hidden
    // with hAlign 2 and vAlign 1 gives 1 + 4 + 8 = 13.
    Put8(at + 32, (i.hidden ? 1 : 0) | ((i.hAlign & 3) << 1) | ((i.vAlign & 3) << 3));
    // An item whose gid was never set stores 0, whatever the field holds.
    const uint32_t gid = i.gidSet ? i.gid : 0;
    uint32_t size = 0;
    const char* label = "";
    std::vector<uint32_t> images;
    bool withArray = false;
    switch (type) {
      case TYPE_BUTTON:
        size = 60;
        label = "BUTTON";
        // If both flags are set, toggle wins and enumeration is not recorded.
        Put8(at + 36, i.toggle ? 1 : (i.enumeration ? 2 : 0));
        Put16(at + 38, gid);
        Put32(at + 40, i.textColorPressed);
        Put32(at + 44, i.bgColorPressed);
        // A button stores one action list, the first; 0 means it has none.
        Put32(at + 48, i.actionLists.empty() ? 0 : i.actionLists.front()->recordOffset);
        Put32(at + 52, i.scriptName ? i.scriptName->recordOffset : 0);
        // The script is referred to only when it is active, though its name above is stored either
        // way.
        Put32(at + 56, i.activeScript && i.script ? i.script->recordOffset : 0);
        withArray = ButtonHasImages(i);
        if (withArray) {
          // Slots 0 and 1 are always normal and pressed, with 0 for a missing one, so the
          // enumeration images start at index 2.
          images.push_back(ImageRef(i.images.empty() ? nullptr : i.images.front()));
          images.push_back(ImageRef(i.pressedImages.empty() ? nullptr : i.pressedImages.front()));
          for (Bitmap* b : i.extras().enumImages) images.push_back(ImageRef(b));
        }
        break;
      case TYPE_PANEL:
        size = 44;
        label = "PANEL";
        Put8(at + 36, i.transparency);
        Put16(at + 38, gid);
        Put32(at + 40, i.scriptName ? i.scriptName->recordOffset : 0);
        break;
      case TYPE_STATUSFIELD:
        size = 40;
        label = "STATUSFIELD";
        Put16(at + 36, i.statusKind);
        Put16(at + 38, gid);
        break;
      case TYPE_PROGRESSBAR:
        size = 44;
        label = "PROGRESSBAR";
        Put32(at + 36, i.extras().barColor);
        Put16(at + 40, gid);
        break;
      case TYPE_LISTBOX:
        size = 56;
        label = "LISTBOX";
        // Bit 0 is set for sub type 3 and bit 2 for selection style 5, so a list box with both
        // stores 5.
        Put8(at + 36, (i.extras().subType == 3 ? 1 : 0) | (i.extras().selectionStyle == 5 ? 4 : 0));
        Put16(at + 38, gid);
        Put32(at + 40, i.extras().selectedTextColor);
        Put32(at + 44, i.extras().selectedBgColor);
        Put32(at + 48, FixedRef(SEG_ITEMS, i.extras().hScrollBar));
        Put32(at + 52, FixedRef(SEG_ITEMS, i.extras().vScrollBar));
        // Written even if all images are missing, because a reader finds each image by its index.
        // The first six slots are fixed, and status images start at index 6.
        withArray = true;
        images.push_back(ImageRef(i.images.empty() ? nullptr : i.images.front()));
        for (Bitmap* b : {i.extras().bullet, i.extras().selectedBullet, i.extras().itemImage, i.extras().selectedItemImage, i.extras().expand})
          images.push_back(ImageRef(b));
        for (Bitmap* b : i.extras().statusImages) images.push_back(ImageRef(b));
        break;
      case TYPE_SCROLLBUTTON:
        size = 56;
        label = "SCROLLBUTTON";
        Put16(at + 38, gid);
        Put32(at + 40, i.textColorPressed);
        Put32(at + 44, i.bgColorPressed);
        Put8(at + 52, i.extras().direction);
        Put8(at + 53, i.extras().scrollStyle);
        withArray = !i.images.empty() || !i.pressedImages.empty();
        if (withArray) {
          images.push_back(ImageRef(i.images.empty() ? nullptr : i.images.front()));
          images.push_back(ImageRef(i.pressedImages.empty() ? nullptr : i.pressedImages.front()));
        }
        break;
      case TYPE_SCROLLBAR:
        size = 48;
        label = "SCROLLBAR";
        Put8(at + 36, i.extras().direction);
        Put16(at + 38, gid);
        Put32(at + 40, FixedRef(SEG_ITEMS, i.extras().upLeft));
        Put32(at + 44, FixedRef(SEG_ITEMS, i.extras().downRight));
        break;
      case TYPE_SLIDERBAR: {
        size = 52;
        label = "SLIDERBAR";
        // The slider bar takes the position and size of its soft button, replacing its own values
        // written above. Without such a button its own values stay.
        if (auto* sb = dynamic_cast<RealItem*>(i.extras().softButton)) {
          Put16(at + 20, sb->pos[1]);
          Put16(at + 22, sb->pos[0]);
          Put16(at + 24, sb->size[1]);
          Put16(at + 26, sb->size[0]);
        }
        Put32(at + 36, FixedRef(SEG_ITEMS, i.extras().softButton));
        Put8(at + 40, i.extras().totalIndications);
        Put8(at + 41, i.extras().totalSliders);
        Put16(at + 42, static_cast<uint32_t>(i.extras().adjustment) & 0xFFFF);
        Put32(at + 44, i.extras().borderColor);
        Put8(at + 48, i.extras().direction);
        Put8(at + 49, i.extras().gapSize);
        Put8(at + 50, i.extras().lineThickness);
        Put8(at + 51, i.extras().margin);
        // Five fixed slots, always written; the 80 bytes sized for this type include them.
        withArray = true;
        for (Bitmap* b : {i.extras().background, i.extras().indicator, i.extras().middleSlider, i.extras().leftSlider, i.extras().rightSlider})
          images.push_back(ImageRef(b));
        break;
      }
      case TYPE_SYSTEMCHECKBOX:
        size = 40;
        label = "SYSTEMCHECKBOX";
        Put32(at + 36, FixedRef(SEG_ITEMS, i.extras().buttonRef));
        break;
      default:
        return;
    }
    if (type == TYPE_PANEL || type == TYPE_STATUSFIELD || type == TYPE_PROGRESSBAR ||
        type == TYPE_SCROLLBAR) {
      // These four types list all their images in order and without fixed slots, so an empty list
      // means no array and a zero at offset 28.
      withArray = !i.images.empty();
      for (Bitmap* b : i.images) images.push_back(ImageRef(b));
    }
    Line(at, size, i.getXmlId(), label);
    uint32_t end = at + size;
    if (withArray)
      Put32(at + 28, Array(end, TYPE_IMAGE_ARRAY, images, i.getXmlId(), "BITMAPARRAY"));
    // Reports the end of record and array, from which Finish works out the extent of the segment.
    Fixed(SEG_ITEMS, end);
  }

  void visitKey(HardKey& k) override {
    const uint32_t at = layout.start[SEG_ITEMS] + k.recordOffset;
    const uint32_t list = k.actionLists.empty() ? 0 : k.actionLists.front()->recordOffset;
    const uint32_t script = k.activeScript && k.script ? k.script->recordOffset : 0;
    Header(at, k.typeCode, k.isFirm() ? 2 : 1);
    Put8(at + 4, k.keyId);
    Put16(at + 6, k.gid);
    Put32(at + 8, list);
    // A firm key has 8 bytes more than a hard key, for label and linked item, which moves its
    // script offset from 12 to 20.
    if (k.isFirm()) {
      Put32(at + 12, FirstLabel(k.labels));
      // A link to an item of another type is stored as 0.
      const bool button = k.linkedItem && k.linkedItem->typeCode == TYPE_BUTTON;
      Put32(at + 16, button ? FixedRef(SEG_ITEMS, k.linkedItem) : 0);
      Put32(at + 20, script);
      Line(at, 24, k.getXmlId(), "FIRMKEY");
      Fixed(SEG_ITEMS, at + 24);
    } else {
      Put32(at + 12, script);
      Line(at, 16, k.getXmlId(), "HARDKEY");
      Fixed(SEG_ITEMS, at + 16);
    }
  }

  void visitBitmap(Bitmap& b) override {
    // An omitted bitmap never gets its written flag, so ImageRef gives 0 for it.
    if (b.written || b.Omitted()) return;
    b.written = true;
    const uint32_t at = Take(SEG_IMAGES);
    b.recordOffset = at;
    Header(at, TYPE_PNGIMAGE, 0);
    Put32(at + 4, static_cast<uint32_t>(b.png.size()));
    // A transparency of -1 stands for none; the flag is 1 if the image has a transparent colour,
    // an alpha channel or both.
    Put8(at + 8, b.transparency != -1 || b.alpha ? 1 : 0);
    Put32(at + 12, at + 24);
    Put8(at + 16, b.alpha ? 1 : 0);
    Put32(at + 20, static_cast<uint32_t>(b.transparency));
    Line(at, 24, b.getXmlId(), "PNGIMAGE");
    PutBytes(at + 24, b.png.data(), b.png.size());
    DataLine(at + 24, static_cast<uint32_t>(b.png.size()), b.getXmlId(), "IMAGEDATA");
    // The cursor moves past the padding too, so the next record starts on a multiple of four.
    cursor_[SEG_IMAGES] = static_cast<uint32_t>(at + 24 + Align4(b.png.size()));
  }

  void visitSound(SoundElement& snd) override {
    if (snd.written) return;
    snd.written = true;
    const uint32_t at = Take(SEG_SOUNDS);
    snd.recordOffset = at;
    Header(at, TYPE_SOUND, 0);
    Put32(at + 4, snd.length);
    bool read = false;
    if (snd.path && snd.length > 0) {
      std::FILE* f = std::fopen(snd.path->c_str(), "rb");
      // The room was sized from the stored length, so no more than that is read, even if the file
      // has grown since.
      if (f && Fits(at + 12, snd.length)) {
        const size_t got = std::fread(&image[at + 12], 1, snd.length, f);
        read = true;
        (void)got;  // a file that shrank leaves the rest zero
      }
      if (f) std::fclose(f);
    }
    // The offset is 0 if the file could not be opened or the length is 0. The length field and the
    // sized room stay as they were, so the records after it keep their places.
    Put32(at + 8, read ? at + 12 : 0);
    Line(at, 12, 0, "SOUND");
    DataLine(at + 12, snd.length, 0, "SOUNDDATA");
    cursor_[SEG_SOUNDS] = static_cast<uint32_t>(at + 12 + Align4(snd.length));
  }

  void visitActionList(ActionList& l) override {
    const uint32_t at = Take(SEG_ACTIONLISTS);
    l.recordOffset = at;
    Header(at, TYPE_ACTIONLIST, 0);
    Line(at, 8, l.getXmlId(), "ACTIONLIST");
    uint32_t end = at + 8;
    std::vector<uint32_t> refs;
    // Takes the offsets that visitAction has set, so the actions of a list must be stored before
    // the list.
    for (Action* a : l.actions) refs.push_back(a->recordOffset);
    Put32(at + 4, Array(end, TYPE_ACTION_ARRAY, refs, l.getXmlId(), "ACTIONLISTACTIONARRAY"));
    cursor_[SEG_ACTIONLISTS] = end;
  }

  void visitAction(Action& a) override {
    const uint32_t at = Take(SEG_ACTIONS);
    a.recordOffset = at;
    const int32_t id = a.getXmlId();
    Header(at, a.typeCode, 0);
    // Each case moves this past its record and data, and it becomes the cursor for the next
    // action.
    uint32_t end = at;
    switch (a.typeCode) {
      case TYPE_IRCODE:
      case TYPE_IRCODE_B:
      case TYPE_IRCODE_C: {
        auto& c = static_cast<IRCode&>(a);
        // A name the code owns itself comes before the first of its shared names.
        Put32(at + 4, c.ownedName ? c.ownedName->recordOffset : FirstLabel(c.names));
        ActionExtender(at, c);
        Put8(at + 16, c.format);
        Put16(at + 18, static_cast<uint32_t>(c.code.size()));
        Put16(at + 24, RepeatValue(c));
        Line(at, 28, id, "IRCODE");
        end = at + 28;
        // An empty code leaves the data offset 0 and takes no bytes after the record.
        if (!c.code.empty()) {
          Put32(at + 20, end);
          PutBytes(end, c.code.data(), c.code.size());
          // IR and serial data are dumped in full, unlike images and sounds.
          DataLine(end, static_cast<uint32_t>(c.code.size()), id, "IRCODEDATA", false);
          end = static_cast<uint32_t>(end + Align4(c.code.size()));
        }
        break;
      }
      case TYPE_DBCODE: {
        auto& c = static_cast<IRCode&>(a);
        ActionExtender(at, c);
        Put16(at + 16, c.brandId);
        Put16(at + 18, c.codeSetId);
        Put8(at + 20, c.deviceId);
        Put8(at + 21, c.functionId);
        Put16(at + 22, RepeatValue(c));
        Line(at, 24, id, "DBCODE");
        end = at + 24;
        break;
      }
      case TYPE_JUMP: {
        auto& j = static_cast<Alias&>(a);
        Put32(at + 4, ModuleRef(j.module));
        Put32(at + 8, FixedRef(SEG_PAGES, j.page));
        Line(at, 12, id, "JUMP");
        end = at + 12;
        break;
      }
      case TYPE_KEYALIAS: {
        auto& j = static_cast<Alias&>(a);
        Put32(at + 4, ModuleRef(j.module));
        Put8(at + 8, j.keyId);
        Line(at, 12, id, "KEYALIAS");
        end = at + 12;
        break;
      }
      case TYPE_BUTTONALIAS: {
        auto& j = static_cast<Alias&>(a);
        Put32(at + 4, ModuleRef(j.module));
        Put32(at + 8, FixedRef(SEG_ITEMS, j.button));
        Line(at, 12, id, "BUTTONALIAS");
        end = at + 12;
        break;
      }
      case TYPE_SPECIALACTION:
        Put16(at + 4, static_cast<uint32_t>(static_cast<Alias&>(a).special));
        Line(at, 8, id, "SPECIALACTION");
        end = at + 8;
        break;
      case TYPE_DELAY: {
        auto& d = static_cast<Delay&>(a);
        // A delay sets its extender itself, with 0xFF in the port byte, instead of calling
        // ActionExtender.
        if (d.extender) {
          Put32(at + 8, FixedRef(SEG_EXTENDERS, d.extender));
          Put8(at + 12, 0xFF);
        }
        Put32(at + 16, static_cast<uint32_t>(d.value));
        Line(at, 20, id, "DELAY");
        end = at + 20;
        break;
      }
      case TYPE_SOUNDACTION: {
        auto& sa = static_cast<SoundAction&>(a);
        Put32(at + 4, sa.sound ? sa.sound->recordOffset : 0);
        Put32(at + 8, static_cast<uint32_t>(sa.value));
        Line(at, 12, id, "SOUNDACTION");
        end = at + 12;
        break;
      }
      case TYPE_SERIALACTION: {
        auto& sa = static_cast<SerialAction&>(a);
        // As with IR codes, the action's own name wins over the one it refers to.
        const String* name = sa.ownedName ? sa.ownedName.get() : sa.name;
        Put32(at + 4, name ? name->recordOffset : 0);
        ActionExtender(at, sa);
        Put8(at + 16, sa.speed);
        Put8(at + 17, sa.dataBits);
        Put8(at + 18, sa.parity);
        Put8(at + 19, sa.stopBits);
        Put16(at + 32, static_cast<uint32_t>(sa.repeatDelay));
        Put16(at + 34, static_cast<uint32_t>(sa.command.size()));
        Put32(at + 40, static_cast<uint32_t>(sa.repeatCount));
        Line(at, 48, id, "SERIALACTION");
        end = at + 48;
        if (!sa.command.empty()) {
          Put32(at + 44, end);
          PutBytes(end, sa.command.data(), sa.command.size());
          DataLine(end, static_cast<uint32_t>(sa.command.size()), id, "SERIALACTIONCOMMAND", false);
          end = static_cast<uint32_t>(end + Align4(sa.command.size()));
        }
        break;
      }
      case TYPE_RELAYACTION: {
        auto& r = static_cast<RelayAction&>(a);
        ActionExtender(at, r);
        // The two bytes stored for each command: 0 gives 3 and 0, 1 gives 3 and 1, 2 gives 4 and
        // 0. Any other command leaves both bytes zero.
        static constexpr uint8_t kPairs[3][2] = {{3, 0}, {3, 1}, {4, 0}};
        if (r.command >= 0 && r.command <= 2) {
          Put8(at + 16, kPairs[r.command][0]);
          Put8(at + 17, kPairs[r.command][1]);
        }
        Line(at, 24, id, "RELAYACTION");
        end = at + 24;
        break;
      }
      case TYPE_POWERSENSE: {
        auto& p = static_cast<PowerSenseAction&>(a);
        ActionExtender(at, p);
        Put8(at + 16, p.mode == 0 ? 1 : 0);
        Line(at, 24, id, "POWERSENSEACTION");
        end = at + 24;
        // The same condition as in the sizing pass. With testOn false the chain is action,
        // statement, relay record: 24 + 28 + 24 = 76 bytes, each holding the offset of the next at
        // 20. With testOn true the action points straight to the relay record.
        if (p.mode == 1 && p.hasTest) {
          Put32(at + 20, end);
          if (!p.testOn) {
            const uint32_t st = end;
            Header(st, TYPE_BOOLEANSTATEMENT, 0);
            ActionExtender(st, p);
            Put8(st + 16, 3);
            Put32(st + 20, st + 28);
            Line(st, 28, 0, "BOOLEANSTATEMENT");
            end = st + 28;
          }
          Header(end, TYPE_RELAYACTION, 0);
          // The records of the chain repeat the extender and port of the action they belong to.
          ActionExtender(end, p);
          Line(end, 24, 0, "IOCOMMAND");
          end += 24;
        }
        break;
      }
      default:
        break;
    }
    cursor_[SEG_ACTIONS] = end;
  }

  void visitExtender(Extender& e) override {
    // The first visit writes the record at its placed offset; later visits have nothing to add.
    if (e.written) return;
    e.written = true;
    const uint32_t at = layout.start[SEG_EXTENDERS] + e.recordOffset;
    Header(at, TYPE_EXTENDER, 0);
    Put32(at + 4, e.ident ? e.ident->recordOffset : 0);
    PutText(at + 8, 16, e.ipAddress);
    Put8(at + 28, e.kind == 1 ? 1 : 0);
    Line(at, 32, e.getXmlId(), "Extender");
    uint32_t end = at + 32;
    std::vector<uint32_t> refs;
    // Ports get their offsets when they are stored, so they must be visited before their extender.
    for (const auto& p : e.ports) refs.push_back(p->recordOffset);
    Put32(at + 24, Array(end, TYPE_PORT, refs, 0, "EXTENDERPORTARRAY"));
    Fixed(SEG_EXTENDERS, end);
  }

  void visitPort(Port& p) override {
    if (p.written) return;
    p.written = true;
    const uint32_t at = Take(SEG_FONTS_PORTS);
    p.recordOffset = at;
    Header(at, TYPE_PORT, 0);
    Put8(at + 4, p.kind);
    Put16(at + 6, static_cast<uint32_t>(p.number) & 0xFFFF);
    Line(at, 8, 0, "PORT");
    cursor_[SEG_FONTS_PORTS] = at + 8;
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
    // Items and keys lie in the same segment, so both arrays of a page resolve through it.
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
      // The stored length counts the ending zero: "abc" is stored as 4. The zero itself comes from
      // the fill of the image, as only the text is copied.
      Put16(at + 4, static_cast<uint32_t>(t.size() + 1));
      Put32(at + 8, at + 12);
      PutBytes(at + 12, t.data(), t.size());
      // For "abc" the record takes 12 + 4 bytes, for "abcd" 12 + 8.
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
    // A script without text keeps length and offset 0, while an empty text has length 1 and an
    // offset.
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
  // The segments whose records got their places in the sizing pass. Only these may be referred to
  // through FixedRef; records of the others hold an offset in the whole image.
  static bool IsFixed(int s) {
    return s == SEG_ACTIVITIES || s == SEG_PAGES || s == SEG_ITEMS || s == SEG_EXTENDERS;
  }
  // Does not reserve anything: the caller has to set the cursor past its record when done, or the
  // next record would overwrite it.
  uint32_t Take(int seg) { return cursor_[seg]; }
  void Fixed(int seg, uint32_t end) {
    // Keeps the highest end, so the extent does not depend on the order in which placed records
    // are written.
    if (end > fixedEnd_[seg]) fixedEnd_[seg] = end;
  }

  // Both passes walk the same records in the same order, so every write falls in
  // the room the sizing pass made; the bound check only keeps a slip from writing
  // outside the image.
  bool Fits(uint64_t at, uint64_t n) const { return at + n <= image.size(); }
  void Put8(uint32_t at, int32_t v) {
    // Keeps the low eight bits, so -1 is stored as 0xFF.
    if (Fits(at, 1)) image[at] = static_cast<uint8_t>(v & 0xFF);
  }
  // Low byte first, and a value is written whole or not at all.
  void Put16(uint32_t at, uint32_t v) {
    if (!Fits(at, 2)) return;
    image[at] = static_cast<uint8_t>(v);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(uint32_t at, uint32_t v) {
    if (!Fits(at, 4)) return;
    // Shifting gives the same low-byte-first order on any machine: 0x01020304 is stored as 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void PutBytes(uint32_t at, const void* data, size_t n) {
    // The test of n also keeps an empty vector's data pointer, which may be null, away from
    // memcpy.
    if (n && Fits(at, n)) std::memcpy(&image[at], data, n);
  }
  // A zero-ended text cut to its fixed field.
  void PutText(uint32_t at, size_t field, const std::optional<std::string>& t) {
    if (!t) return;
    // The last byte of the field is left to the zero fill: a 33-byte field keeps at most 32 bytes
    // of text. The cut counts bytes, not characters.
    const size_t n = std::min(t->size(), field - 1);
    PutBytes(at, t->data(), n);
  }
  // The 4-byte head of records and arrays: type in two bytes, a byte chosen by the caller, and the
  // configuration kind.
  void Header(uint32_t at, uint16_t type, uint8_t byte2) {
    Put16(at, type);
    Put8(at + 2, byte2);
    Put8(at + 3, kind_);
  }
  void RootHeader(Root& r, uint32_t at) {
    Header(at, r.typeCode, 0);
    PutBytes(at + 4, "TQVF", 4);
    Put32(at + 8, 0xFFFFFFFFu);
    // The two format bytes are stored in reverse order.
    Put8(at + 12, r.formatBytes[1]);
    Put8(at + 13, r.formatBytes[0]);
    Put32(at + 16, r.oemText ? r.oemText->recordOffset : 0);
    Put32(at + 20, r.productText ? r.productText->recordOffset : 0);
  }
  // Works before the target is written, so jumps and aliases may point forward or in a circle. A
  // null target, or one the sizing pass never reached, gives 0.
  uint32_t FixedRef(int seg, const CFObject* r) const {
    return r && r->placed ? layout.start[seg] + r->recordOffset : 0;
  }
  uint32_t ModuleRef(const Module* m) const { return FixedRef(SEG_ACTIVITIES, m); }
  static uint32_t ImageRef(const Bitmap* b) {
    // Bitmaps have no place until they are stored, so one that is visited only after the record
    // that names it would be referred to as 0.
    return b && b->typeCode == TYPE_PNGIMAGE && b->written ? b->recordOffset : 0;
  }
  static uint32_t RepeatValue(const IRCode& c) {
    // One field serves three cases: a duration wins, then 0 stands for repeating while pressed,
    // and otherwise it is the repeat count.
    if (c.duration != 0) return c.duration;
    return c.whilePressed ? 0 : c.repeats;
  }
  // Bytes 8 to 12 of an action: its own extender and port; an IR code that names
  // none goes through the extender of the module it is written in.
  void ActionExtender(uint32_t at, const Action& a) {
    // An extender of the action's own always wins, and its port is taken with it.
    if (a.extender) {
      Put32(at + 8, FixedRef(SEG_EXTENDERS, a.extender));
      Put8(at + 12, a.port);
      return;
    }
    const auto* c = dynamic_cast<const IRCode*>(&a);
    // The module's extender is used only for an IR code that asks for it and is not a copy. Other
    // actions without an extender leave these bytes zero.
    if (c && !c->isCopy && c->useModuleExtender && current_ && current_->extender) {
      Put32(at + 8, FixedRef(SEG_EXTENDERS, current_->extender));
      Put8(at + 12, current_->extenderPort);
    }
  }
  // The line of a data block that follows a record; image and sound data show only
  // their first bytes.
  void DataLine(uint32_t at, uint32_t n, int32_t id, const char* label, bool cut = true) {
    if (!dumping_ || n == 0) return;
    // The length printed in the line is the full n even when only ten bytes are shown.
    const uint32_t shown = cut ? std::min<uint32_t>(n, 10) : n;
    if (!Fits(at, shown)) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08x:%u:", at, n);
    dump += buf;
    static const char* hex = "0123456789abcdef";
    for (uint32_t i = 0; i < shown; ++i) {
      dump += hex[image[at + i] >> 4];
      dump += hex[image[at + i] & 15];
    }
    std::snprintf(buf, sizeof buf, ":%d:", id);
    dump += buf;
    dump += label;
    dump += '\n';
  }
  template <typename List>
  static uint32_t FirstLabel(const List& labels) {
    // Only the first label is stored, and it must have been written already for its offset to be
    // right.
    return labels.empty() ? 0 : labels.front()->recordOffset;
  }
  // Writes a reference array at end (moving end past it); returns its offset or 0.
  template <typename V>
  uint32_t Array(uint32_t& end, uint16_t elementKind, const V& refs, int32_t id,
                 const char* label) {
    // The 0 goes into the owner's offset field as "no array", and end stays where it is, matching
    // ArraySize(0).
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
  // Adds one line of the form offset:length:bytes:id:label, with the offset and the bytes in hex.
  // It prints the bytes as they stand at the call, so fields put in later do not show.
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
  // Next free offset of each segment written in visiting order, counted from the start of the
  // image.
  std::array<uint32_t, SEG_COUNT> cursor_{};
  // Highest record end in each placed segment; it stays 0 until the first record is written.
  std::array<uint32_t, SEG_COUNT> fixedEnd_{};
  // Stays null until the first module is entered, which ActionExtender allows for.
  Module* current_ = nullptr;
};

}  // namespace

// Returns false with the errors in the registry and leaves out untouched. The walks mark and
// change the objects, setting sized and written flags and cutting long codes, so the registry is
// not left as it came.
bool BuildImage(ObjectRegistry& registry, bool withDump, StoreOutput& out, uint64_t maxImage) {
  // The passes follow Next chains; a chain that loops would never end.
  if (!registry.CheckChains()) return false;
  Root& root = registry.GetRoot();
  // Set before both walks, so that the root's array is sized from the same list it is later
  // written from.
  root.extenders = registry.List(Kind::Extender);
  registry.SetProgress(10);
  // A caller can lower the size limit but not raise it.
  SizeVisitor sizer(registry, std::min(maxImage, kMaxImageSize));
  root.accept(sizer);
  // Checks for errors before the image is allocated: after a stopped walk the sizes are incomplete
  // and must not be laid out.
  if (registry.HasError()) return false;
  StoreVisitor store(sizer.sizes, root.getConfigurationKind(), withDump);
  root.accept(store);
  // Has to come before the layout is copied out, as it fills in the extents.
  store.Finish();
  out.image = std::move(store.image);
  out.dump = std::move(store.dump);
  out.layout = store.layout;
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                         std::string* reason) {
  return safefile::ReplaceFileContents(path, data, size, nullptr, true, reason);
}

std::filesystem::path DumpPathFor(const std::filesystem::path& output) {
  std::string name = output.filename().string();
  std::string replaced;
  for (size_t i = 0; i < name.size();) {
    // Near the end of the name compare takes only the characters left, which cannot match, so no
    // length check is needed. Every ".cf" in the name is replaced, not just the last.
    if (name.compare(i, 3, ".cf") == 0) {
      replaced += ".txt";
      i += 3;
    } else {
      replaced += name[i++];
    }
  }
  // An unchanged name means nothing was replaced; adding the ending keeps the dump from having the
  // same path as the image.
  if (replaced == name) replaced += ".txt";
  return output.parent_path() / replaced;
}

}  // namespace binforge
