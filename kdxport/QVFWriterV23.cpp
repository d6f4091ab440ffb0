// Dialects 2 and 3: sections collected in memory and written in a fixed order.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "KdxPortApp.h"
#include "QVFCodec.h"
#include "QVFDoc.h"

namespace kdxport {

namespace {

// Turns the loaded document into the XML of dialects 2 and 3. The Add methods append to sections
// held in memory, so an element can be built in one section while the strings and actions it
// refers to grow in others; ids link them. WriteXmlV23 numbers the keys, maps duplicate bitmaps,
// gives the pictures to a worker thread, sends the root devices through AddModule and joins the
// sections at the end. AddModule goes down to pages, items, keys and action lists. Root iterators,
// page cursors and the id counter are shared, so the order of calls matters.
const char* const kSectionNames[] = {"Modules", "Pages",   "Strings", "Items",          "Keys",       "Actions",
                                     "ActionLists", "",    "Bitmaps", "ModuleExtDatas", "UserTimers"};

struct tagRootIdent {
  const char* oem;
  const char* product;
};

// Supplies the OEM and product names of the root element. Codes 0 and 1 mean the same in both
// dialects, 4 is known to dialect 2 alone, and 2, 3, 5, 6 and 7 to dialect 3 alone. Other codes
// give empty strings, and the elements are written empty.
tagRootIdent RootIdent(int dialect, int model) {
  if (dialect == 2) {
    switch (model) {
      case 0: return {"NORVELL", "VLN2400"};
      case 1: return {"NORVELL", "PD610"};
      case 4: return {"VELTRIN", "TX0600"};
      default: return {"", ""};
    }
  }
  switch (model) {
    case 0: return {"NORVELL", "VLN2400"};
    case 1: return {"NORVELL", "PD610"};
    case 2: return {"NORVELL", "VLN4500"};
    case 3: return {"NORVELL", "PD640"};
    case 5: return {"VELTRIN", "TX1700"};
    case 6: return {"NORVELL", "VLN6200"};
    case 7: return {"VELTRIN", "TX1400"};
    default: return {"", ""};
  }
}

// Decodes, encodes and writes a translation's pictures on a thread of its
// own while the modules are turned into text, and starts their write-back
// to the disk; Finish waits for it. They are flushed with the XML, which
// takes its name only once they are on disk. A picture that cannot be
// decoded or written is skipped, as its element stays; an exception (out of
// memory) is passed on to the caller by Finish.
class CPictureWorker {
 public:
  CPictureWorker(std::vector<tagPictureFile> pictures, bool colour)
      : m_pictures(std::move(pictures)), m_colour(colour) {
    if (m_pictures.empty()) return;
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      Run();  // no thread to be had: the pictures are written here
    }
  }
  ~CPictureWorker() {
    // An exception while the text is made skips Finish, and destroying a std::thread that is still
    // joinable would end the program.
    if (m_thread.joinable()) m_thread.join();
  }
  CPictureWorker(const CPictureWorker&) = delete;
  CPictureWorker& operator=(const CPictureWorker&) = delete;

  // Waits for the pictures; returns the files written (unflushed).
  const std::vector<std::filesystem::path>& Finish() {
    // After the join m_written and m_error can be read without a lock. The error is taken out of
    // its member as it is thrown, so it is reported once.
    if (m_thread.joinable()) m_thread.join();
    if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
    return m_written;
  }

 private:
  void Run() {
    try {
      for (tagPictureFile& p : m_pictures) {
        const std::unique_ptr<QVFImage> image =
            m_colour ? DecodeColour(p.record) : DecodeGrey(p.record);
        if (image && WriteBmpFile(p.file, *image, m_colour)) m_written.push_back(p.file);
        p.record = {};
      }
      // The bytes go on their way to the disk while the text is made; the
      // flush then finds them written. Waits for nothing.
      for (const std::filesystem::path& file : m_written) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // the flush reports it
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
      }
    } catch (...) {
      // An exception that left the thread's function would end the program, so it is kept here
      // until Finish throws it on the calling thread.
      m_error = std::current_exception();
    }
  }

  std::vector<tagPictureFile> m_pictures;
  std::vector<std::filesystem::path> m_written;
  bool m_colour;
  std::exception_ptr m_error;
  std::thread m_thread;
};

}  // namespace

// Reports the share done in percent. Multiplying before dividing keeps the integer result useful:
// 96 of 407 units give 23. A total of 0 counts as 1, so there is no division by zero.
void CQVFDoc::Step(int n) {
  m_stepCount += n;
  App().SetProgress(static_cast<int32_t>(m_stepCount * 100 / (m_stepTotal > 0 ? m_stepTotal : 1)));
}

void CQVFDoc::DeduplicateBitmaps() {
  // Equal bitmaps have equal sizes and checksums: compare only within such
  // groups, so that many distinct bitmaps cost one pass, not all pairs.
  CBitmapRegistry& reg = App().Bitmaps();
  std::unordered_map<uint64_t, std::vector<CQVFBitmap*>> groups;
  for (CQVFBitmap* b : reg.Entries()) {
    Step();
    if (reg.Lookup(b) != b) continue;
    // The record size fills the upper 32 bits and the checksum the lower ones: size 0x120 and
    // checksum 0xABCD give 0x000001200000ABCD.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(b->GetRecordSize())) << 32) | b->GetChecksum();
    auto& group = groups[key];
    CQVFBitmap* same = nullptr;
    // Equal keys do not prove equal pictures, so Equals decides. The first of several equal
    // bitmaps in registry order stays, and later ones are mapped to it.
    for (CQVFBitmap* c : group)
      if (c->Equals(*b)) {
        same = c;
        break;
      }
    if (same)
      reg.SetMapping(b, same);
    else
      group.push_back(b);
  }
}

// Follows the mapping made by DeduplicateBitmaps and has to run after it; otherwise the id could
// belong to a bitmap that gets no element. Callers leave out the reference on -1.
int CQVFDoc::ResolveBitmapId(CQVFBitmap* bitmap) const {
  if (!bitmap) return -1;
  CQVFBitmap* canonical = App().Bitmaps().Lookup(bitmap);
  return canonical ? canonical->GetXmlId() : -1;
}

void CQVFDoc::WriteBitmapFile(CQVFBitmap* bitmap, const std::filesystem::path& file, bool colour) {
  // A picture that cannot be written is skipped; its element stays.
  if (const QVFImage* image = bitmap->GetImage())
    if (WriteBmpFile(file, *image, colour)) m_unflushedPictures.push_back(file);
  bitmap->ReleaseImage();
}

// Moves the root iterator to the next device with the wanted parenthesis state. The return value
// is the module to write next, nextForLine the one to link to. They differ when carry is on and
// the plain devices of list 1 run out: the link then goes to the first system device, but null is
// returned, because the system list has its own loop, which resets the iterator moved here. With A
// in list 1 and S in list 2, A links to S and the loop ends.
CQVFDevice* CQVFDoc::FindNextModule(int listIndex, bool parenthesised, bool carry, CQVFDevice** nextForLine) {
  *nextForLine = nullptr;
  if (listIndex < 0 || listIndex > 2) return nullptr;
  while (CQVFDevice* d = NextRootObject(listIndex)) {
    if (d->IsParenthesised() == parenthesised) {
      *nextForLine = d;
      return d;
    }
  }
  if (carry && listIndex == 1 && !parenthesised) {
    ResetRootIterator(2);
    *nextForLine = NextRootObject(2);
  }
  return nullptr;
}

int CQVFDoc::AddStringElement(const std::string& text) {
  const int id = App().TakeNextXmlId();
  AddLn(SEC_STRINGS, Fmt("\t\t\t<STRING id=\"%d\">", id));
  Add(SEC_STRINGS, "\t\t\t\t<ReadOnly>false</ReadOnly>\n");
  Add(SEC_STRINGS, "\t\t\t\t<Value>" + EscapeName(text) + "</Value>\n");
  AddLn(SEC_STRINGS, "\t\t\t</STRING>");
  return id;
}

// Writes the element and queues the picture for the worker; both take the file name from the same
// id. A bitmap with an empty record gets an element but no file, so references to it still
// resolve.
void CQVFDoc::AddBitmap(CQVFBitmap* bitmap, std::vector<tagPictureFile>& pictures) {
  if (!bitmap || m_bitmapFolderText.empty()) return;
  const int id = bitmap->GetXmlId();
  const std::string name = Fmt("%s\\bitmap_id%d.bmp", m_bitmapFolderText.c_str(), id);
  // The picture is decoded and written from a copy of its record, so that
  // the worker shares nothing with the objects being turned into text.
  if (!bitmap->GetRecord().empty())
    pictures.push_back({bitmap->GetRecord(), m_bitmapFolder / Fmt("bitmap_id%d.bmp", id)});
  bitmap->ReleaseImage();
  AddLn(SEC_BITMAPS, Fmt("\t\t\t<BITMAP id=\"%d\">", id));
  Add(SEC_BITMAPS, "\t\t\t\t<FileName>" + name + "</FileName>\n");
  AddLn(SEC_BITMAPS, "\t\t\t</BITMAP>");
}

void CQVFDoc::AddDuration() {
  Add(SEC_ACTIONS, "\t\t\t\t\t<Duration>\n");
  Add(SEC_ACTIONS, "\t\t\t\t\t\t<WhilePressed/>");
  Add(SEC_ACTIONS, "\t\t\t\t\t</Duration>\n");
}

// Writes a module with all its parts and returns the one to write next. Pages, keys, name and
// action list come first, because the module element needs their ids. The root iterator has to
// stand just behind the device, as FindNextModule goes on from there.
CQVFDevice* CQVFDoc::AddModule(CQVFDevice* device, int listIndex, bool parenthesised) {
  if (!device) return nullptr;
  CKdxPortApp& app = App();
  device->StartPanels();

  const int extId = app.TakeNextXmlId();
  AddLn(SEC_MODULEEXTDATAS, Fmt("\t\t\t<MODULEEXTDATA id=\"%d\">", extId));
  const tagIrIds ir = FindFirstIrCodeIds(device->GetDeviceActionList());
  // These are set for every module, whether a code was found or not, and before pages and keys are
  // added: AddActionList compares codes with them to choose the short DBCODE form.
  app.curDeviceId = ir.device;
  app.curCodeSetId = ir.codeSet;
  app.curBrandId = ir.brand;
  if (ir.found) {
    Add(SEC_MODULEEXTDATAS, Fmt("\t\t\t\t<UDP_VADDeviceID>%X</UDP_VADDeviceID>\n", static_cast<unsigned>(ir.device)));
    Add(SEC_MODULEEXTDATAS, Fmt("\t\t\t\t<UDP_VADCodeSetID>%X</UDP_VADCodeSetID>\n", static_cast<unsigned>(ir.codeSet)));
    Add(SEC_MODULEEXTDATAS, Fmt("\t\t\t\t<UDP_VADBrandID>%X</UDP_VADBrandID>\n", static_cast<unsigned>(ir.brand)));
  }
  // The extender is stored one higher than it is written, with 0 for none: 1 is written as 0 and
  // 11 as A.
  if (device->GetRfExtender() != 0) {
    Add(SEC_MODULEEXTDATAS, Fmt("\t\t\t\t<ExtenderID>%X</ExtenderID>\n", static_cast<unsigned>(device->GetRfExtender() - 1)));
    Add(SEC_MODULEEXTDATAS,
        Fmt("\t\t\t\t<ChannelID>%X</ChannelID>\n", static_cast<unsigned>(static_cast<int>(m_rfChannel) - 1)));
  }
  AddLn(SEC_MODULEEXTDATAS, "\t\t\t</MODULEEXTDATA>");

  int firstPageId = -1;
  if (CQVFPanel* first = device->NextPanel()) {
    firstPageId = first->GetXmlId();
    for (CQVFPanel* p = first; p;) p = AddPage(p);
  }

  for (int slot = 0; slot < kKeySlots; ++slot)
    if (CQVFActionList* list = device->GetKeyActionList(slot)) AddKey(list, 0, slot, device->GetKeyLabel(slot));

  int extraKeyId;
  {
    // Adds one more key, with a GID in place of an action list. AddKey looks up key ids by list
    // address, so an empty local list serves as the map key. Its entry is erased before the list
    // goes out of scope; a later list at the same address would otherwise take over the id.
    CQVFActionList extra;
    extraKeyId = app.TakeNextXmlId();
    m_keyIds[&extra] = extraKeyId;
    AddKey(&extra, 0x401, 25, std::string());
    m_keyIds.erase(&extra);
  }

  int nameId = -1;
  if (!device->GetName().empty()) nameId = AddStringElement(device->GetName());
  CQVFActionList* own = device->GetDeviceActionList();
  // In module mode the codes of this list do not use the DBCODE form, which leans on the ids of
  // the current module.
  if (own) AddActionList(own, true, false);

  AddLn(SEC_MODULES, Fmt("\t\t\t<MODULE id=\"%d\">", device->GetXmlId()));
  if (m_dialect == 3) {
    Add(SEC_MODULES, FormatPositionV3(0, 0));
    Add(SEC_MODULES, FormatDimensionV3(100, 160));
  } else {
    Add(SEC_MODULES, FormatPositionV2(0, 0));
    Add(SEC_MODULES, FormatDimensionV2(100, 160));
  }
  Add(SEC_MODULES, Fmt("\t\t\t\t<ReadOnly>%s</ReadOnly>\n", device->IsReadOnly() ? "true" : "false"));

  CQVFDevice* nextForLine = nullptr;
  CQVFDevice* result = FindNextModule(listIndex, parenthesised, true, &nextForLine);
  const std::string nextLine = nextForLine ? Fmt("\t\t\t\t<Next id=\"%d\"/>\n", nextForLine->GetXmlId()) : "";

  std::string keyRefs;
  for (int slot = 0; slot < kKeySlots; ++slot) {
    CQVFActionList* list = device->GetKeyActionList(slot);
    if (!list) continue;
    auto it = m_keyIds.find(list);
    // Slots that map to no key have no KEY element to refer to.
    if (it == m_keyIds.end() || MapKeyId(slot, m_newerKeyLayout, m_modelCode) == 0) continue;
    keyRefs += Fmt("\t\t\t\t<Key id=\"%d\"/>\n", it->second);
  }
  keyRefs += Fmt("\t\t\t\t<Key id=\"%d\"/>\n", extraKeyId);

  const std::string nameLine = nameId >= 0 ? Fmt("\t\t\t\t<Name id=\"%d\"/>\n", nameId) : "";
  const std::string pageLine = firstPageId >= 0 ? Fmt("\t\t\t\t<FirstPage id=\"%d\"/>\n", firstPageId) : "";
  const std::string listLine = own ? Fmt("\t\t\t\t<ActionList id =\"%d\"/>\n", own->GetXmlId()) : "";
  const std::string extLine = Fmt("\t\t\t\t<ModuleExtData id=\"%d\"/>\n", extId);
  // Both dialects hold the same lines in a different order: dialect 3 puts the keys last, dialect
  // 2 puts them before the link to the next module.
  if (m_dialect == 3) {
    Add(SEC_MODULES, nameLine + pageLine + listLine + nextLine + extLine + keyRefs);
  } else {
    Add(SEC_MODULES, nameLine + pageLine + listLine + keyRefs + nextLine + extLine);
  }
  AddLn(SEC_MODULES, "\t\t\t</MODULE>");
  return result;
}

CQVFPanel* CQVFDoc::AddPage(CQVFPanel* panel) {
  if (!panel) return nullptr;
  for (int pos = 0; pos < panel->GetChildCount(); ++pos) {
    const int slot = panel->GetChildSlot(pos);
    if (CQVFWidget* child = panel->GetChild(slot)) AddItem(child, panel->GetChildX(slot), panel->GetChildY(slot));
  }
  int nameId = -1;
  if (!panel->GetName().empty()) nameId = AddStringElement(panel->GetName());
  AddLn(SEC_PAGES, Fmt("\t\t\t<PAGE id=\"%d\">", panel->GetXmlId()));
  const std::string nameLine = nameId >= 0 ? Fmt("\t\t\t\t<Name id=\"%d\"/>\n", nameId) : "";
  const std::string hiddenLine = Fmt("\t\t\t\t<Hidden>%s</Hidden>\n", panel->IsHidden() ? "true" : "false");
  Add(SEC_PAGES, m_dialect == 3 ? nameLine + hiddenLine : hiddenLine + nameLine);
  for (int slot = 0; slot < panel->GetChildCount(); ++slot) AddPageItemRefs(panel->GetChild(slot));
  CQVFPanel* next = panel->GetDevice() ? panel->GetDevice()->NextPanel() : nullptr;
  if (next) Add(SEC_PAGES, Fmt("\t\t\t\t<Next id=\"%d\"/>\n", next->GetXmlId()));
  AddLn(SEC_PAGES, "\t\t\t</PAGE>");
  return next;
}

// Goes through frames depth first, because a frame's own ITEM does not name its children. A frame
// 10 with the buttons 11 and 12 adds references to 10, 11 and 12.
void CQVFDoc::AddPageItemRefs(CQVFWidget* widget) {
  if (!widget) return;
  Add(SEC_PAGES, Fmt("\t\t\t\t<Item id=\"%d\"/>\n", widget->GetXmlId()));
  if (widget->GetKind() == WIDGET_FRAME) {
    auto* frame = static_cast<CQVFFrame*>(widget);
    for (int slot = 0; slot < frame->GetChildCount(); ++slot) AddPageItemRefs(frame->GetChild(slot));
  }
}

// The page's top offset is added once per item: here for a button, in AddFrame for the frame
// itself. Positions handed down to children leave it out, or nested items would be shifted again
// at each level.
void CQVFDoc::AddItem(CQVFWidget* widget, int x, int y) {
  if (!widget) return;
  if (widget->GetKind() == WIDGET_FRAME)
    AddFrame(static_cast<CQVFFrame*>(widget), x, y);
  else if (widget->GetKind() == WIDGET_BUTTON)
    AddButton(static_cast<CQVFButton*>(widget), x, y + GetPageTopOffset(m_modelCode));
}

// Dialect 3 on a colour model splits the RGB value into bytes, so 0x3366CC gives 51, 102 and 204.
// Otherwise a grey level times 17 serves for all three parts: 8 gives 136 and 15 gives 255.
void CQVFDoc::AddColour(Section s, const char* tag, int value) {
  int r, g, b;
  if (m_dialect == 3 && App().IsColourModel()) {
    const uint32_t rgb = ColourRgb(value);
    r = static_cast<int>((rgb >> 16) & 0xFF);
    g = static_cast<int>((rgb >> 8) & 0xFF);
    b = static_cast<int>(rgb & 0xFF);
  } else {
    r = g = b = 17 * ColourGrey16(value);
  }
  if (m_dialect == 3)
    Add(s, Fmt("<%s>", tag) + FormatRgbV3(r, g, b) + Fmt("</%s>\n", tag));
  else
    Add(s, Fmt("<%s>\n", tag) + FormatRgbV2(r, g, b) + Fmt("</%s>\n", tag));
}

// Index 0 stands for no font; other indices are turned into a size by MapFontSize. Dialect 2 wraps
// the value in one more element.
void CQVFDoc::AddFont(Section s, int fontIndex) {
  const std::string value = fontIndex == 0 ? std::string("NONE 0") : Fmt("STANDARD %d", MapFontSize(fontIndex));
  if (m_dialect == 3)
    Add(s, "\t\t\t\t<Font>" + value + "</Font>\n");
  else
    Add(s, "\t\t\t\t<Font>\t\t\t\t\t<NameSize>" + value + "</NameSize>\n\t\t\t\t</Font>");
}

void CQVFDoc::AddAlignment(Section s) {
  if (m_dialect == 3)
    Add(s, "<TextAlignment>CENTER CENTER</TextAlignment>");
  else
    Add(s, "<TextAlignment><HorizontalVerticalAlignment>CENTER CENTER</HorizontalVerticalAlignment></TextAlignment>\n");
}

void CQVFDoc::AddFrame(CQVFFrame* frame, int x, int y) {
  int labelId = -1;
  if (!frame->GetLabel().empty()) labelId = AddStringElement(frame->GetLabel());
  Add(SEC_ITEMS, Fmt("\t\t\t<ITEM id=\"%d\">", frame->GetXmlId()));
  Add(SEC_ITEMS, "<PANEL>\n");
  const int top = y + GetPageTopOffset(m_modelCode);
  if (m_dialect == 3) {
    Add(SEC_ITEMS, FormatPositionV3(x, top) + FormatDimensionV3(frame->GetWidth(), frame->GetHeight()));
  } else {
    Add(SEC_ITEMS, FormatPositionV2(x, top) + FormatDimensionV2(frame->GetWidth(), frame->GetHeight()));
  }
  AddColour(SEC_ITEMS, "TextColor", frame->GetColour(3));
  AddColour(SEC_ITEMS, "BGColor", frame->GetColour(0));
  AddFont(SEC_ITEMS, frame->GetFontIndex());
  const int bitmapId = ResolveBitmapId(frame->GetBackground());
  if (bitmapId >= 0) Add(SEC_ITEMS, Fmt("\t\t\t\t<Bitmap id=\"%d\"/>\n", bitmapId));
  if (labelId >= 0) Add(SEC_ITEMS, Fmt("\t\t\t\t<Label id=\"%d\"/>\n", labelId));
  Add(SEC_ITEMS, "</PANEL>\n<ReadOnly>false</ReadOnly><Hidden>false</Hidden>");
  AddAlignment(SEC_ITEMS);
  Add(SEC_ITEMS, "\t\t\t</ITEM>");
  // Children follow the frame as items of their own. Their positions are relative to it and become
  // page positions here: a child at 5, 7 in a frame at 10, 20 is passed on as 15, 27.
  for (int slot = 0; slot < frame->GetChildCount(); ++slot)
    AddItem(frame->GetChild(slot), x + frame->GetChildX(slot), y + frame->GetChildY(slot));
}

void CQVFDoc::AddButton(CQVFButton* button, int x, int y) {
  int labelId = -1;
  if (!button->GetLabel().empty()) labelId = AddStringElement(button->GetLabel());
  Add(SEC_ITEMS, Fmt("\t\t\t<ITEM id=\"%d\">", button->GetXmlId()));
  Add(SEC_ITEMS, "<BUTTON>\n");
  if (m_dialect == 3)
    Add(SEC_ITEMS, FormatPositionV3(x, y) + FormatDimensionV3(button->GetWidth(), button->GetHeight()));
  else
    Add(SEC_ITEMS, FormatPositionV2(x, y) + FormatDimensionV2(button->GetWidth(), button->GetHeight()));
  AddColour(SEC_ITEMS, "TextColor", button->GetColour(1, 0, 3));
  AddColour(SEC_ITEMS, "BGColor", button->GetColour(1, 0, 0));
  AddColour(SEC_ITEMS, "TextColorPressed", button->GetColour(1, 1, 3));
  AddColour(SEC_ITEMS, "BGColorPressed", button->GetColour(1, 1, 0));
  AddFont(SEC_ITEMS, button->GetFontIndex());
  // State set 1 is the one the button shows; a button whose pictures stand in
  // state set 0 alone (it was sized to them) keeps those.
  auto shown = [button](int pressed) {
    CQVFBitmap* b = button->GetBitmap(1, pressed);
    return b ? b : button->GetBitmap(0, pressed);
  };
  const int normalId = ResolveBitmapId(shown(0));
  if (normalId >= 0) Add(SEC_ITEMS, Fmt("\t\t\t\t<BitmapNormal id=\"%d\"/>\n", normalId));
  const int pressedId = ResolveBitmapId(shown(1));
  if (pressedId >= 0) Add(SEC_ITEMS, Fmt("\t\t\t\t<BitmapPressed id=\"%d\"/>\n", pressedId));
  if (labelId >= 0) Add(SEC_ITEMS, Fmt("\t\t\t\t<Label id=\"%d\"/>\n", labelId));
  CQVFActionList* list = button->GetActionList();
  const tagIrIds ir = FindFirstIrCodeIds(list);
  if (ir.found) Add(SEC_ITEMS, Fmt("\t\t\t\t<UDP_FunctionID>%X</UDP_FunctionID>\n", static_cast<unsigned>(ir.function)));
  // This can run while the ITEM is still open, because AddActionList writes to sections other than
  // SEC_ITEMS. A list without actions is neither written nor referred to.
  if (list && list->HasActions()) {
    AddActionList(list, false, false);
    Add(SEC_ITEMS, Fmt("\t\t\t\t<ActionList id=\"%d\"/>\n", list->GetXmlId()));
  }
  Add(SEC_ITEMS, "</BUTTON>\n<ReadOnly>false</ReadOnly><Hidden>false</Hidden>");
  AddAlignment(SEC_ITEMS);
  Add(SEC_ITEMS, "\t\t\t</ITEM>");
}

// Writes a KEY under the id that m_keyIds holds for the list. Slots that have no key on this model
// and lists without an id are passed over. With a gid the key holds that number; otherwise its
// action list is written and referred to.
void CQVFDoc::AddKey(CQVFActionList* list, int gid, int slot, const std::string& label) {
  const int keyId = MapKeyId(slot, m_newerKeyLayout, m_modelCode);
  if (!list || keyId == 0) return;
  auto it = m_keyIds.find(list);
  if (it == m_keyIds.end()) return;
  AddLn(SEC_KEYS, Fmt("\t\t\t<KEY id=\"%d\">", it->second));
  if (gid == 0) AddActionList(list, false, false);
  const std::string body = gid != 0 ? Fmt("\t\t\t\t<GID>%X</GID>", static_cast<unsigned>(gid))
                                    : Fmt("\t\t\t\t<KeyActionList id=\"%d\"/>", list->GetXmlId());
  // Key ids 4 to 7 are the firm keys. They alone take a label; for other keys the text is not
  // used.
  if (keyId >= 4 && keyId <= 7) {
    Add(SEC_KEYS, "<FIRMKEY>\n");
    if (!label.empty()) Add(SEC_KEYS, Fmt("\t\t\t\t<Label id=\"%d\"/>", AddStringElement(label)));
    Add(SEC_KEYS, body);
    Add(SEC_KEYS, "</FIRMKEY>\n");
  } else {
    Add(SEC_KEYS, "<HARDKEY>\n");
    Add(SEC_KEYS, body);
    Add(SEC_KEYS, "</HARDKEY>\n");
  }
  Add(SEC_KEYS, Fmt("\t\t\t\t<KeyID>%d</KeyID>\n", keyId));
  Add(SEC_KEYS, "\t\t\t\t<ReadOnly>false</ReadOnly>\n");
  const tagIrIds ir = FindFirstIrCodeIds(list);
  if (ir.found) Add(SEC_KEYS, Fmt("\t\t\t\t<UDP_FunctionID>%X</UDP_FunctionID>\n", static_cast<unsigned>(ir.function)));
  AddLn(SEC_KEYS, "\t\t\t</KEY>");
}

// Writes just the inside of an ACTION. Callers test for page and device before they open the
// element, so a jump without a target leaves no empty action behind.
bool CQVFDoc::AddJumpAlias(CQVFPanel* panel) {
  // A page that belongs to no module is never written: nothing to jump to.
  if (!panel || !panel->GetDevice()) return false;
  Add(SEC_ACTIONS, "\t\t\t<JUMPALIAS>");
  Add(SEC_ACTIONS, Fmt("\t\t\t\t<ModuleRef id=\"%d\"/>\n", panel->GetDevice()->GetXmlId()));
  Add(SEC_ACTIONS, Fmt("\t\t\t\t<PageRef id=\"%d\"/>\n", panel->GetXmlId()));
  Add(SEC_ACTIONS, "\t\t\t</JUMPALIAS>");
  return true;
}

// Definitions go to SEC_ACTIONS and, in step with them, references to the list's section. Actions
// that are left out get no reference either, so the list does not point to undefined ids.
void CQVFDoc::AddActionList(CQVFActionList* list, bool moduleMode, bool timerMode) {
  if (!list) return;
  CKdxPortApp& app = App();
  // AddTimer is called from the loop below, while an ACTIONLIST is still open in SEC_ACTIONLISTS.
  // The timer's lists are collected separately so that they do not land inside it; WriteXmlV23
  // appends them to that section at the end.
  const Section coll = timerMode ? SEC_TIMERACTIONLISTS : SEC_ACTIONLISTS;
  list->StartActions();
  Add(coll, Fmt("\t\t\t<ACTIONLIST id=\"%d\">", list->GetXmlId()));
  auto ref = [&](int id) { Add(coll, Fmt("\t\t\t\t<Action id=\"%d\"/>\n", id)); };
  auto open = [&](int id) { AddLn(SEC_ACTIONS, Fmt("\t\t\t<ACTION id=\"%d\">", id)); };
  auto close = [&] { AddLn(SEC_ACTIONS, "\t\t\t</ACTION>"); };
  while (CQVFAction* a = list->NextAction()) {
    int id = a->GetXmlId();
    // An action met again is written in full under a new id, unlike in dialect 1, where it is just
    // referred to. Ids stay unique, and the copy can take the IR form that fits its own module.
    if (m_writtenActions.count(id))
      id = app.TakeNextXmlId();
    else
      m_writtenActions.insert(id);
    switch (a->GetKind()) {
      case ACTION_IRCODE: {
        auto* ir = static_cast<CQVFIrCode*>(a);
        const std::vector<uint16_t> words = ir->GetWordList();
        const int device = ir->GetDeviceId();
        open(id);
        Add(SEC_ACTIONS, "\t\t\t\t<IRCODE>");
        // Dialect 2 writes raw words throughout. Dialect 3 does so when the code has no device id,
        // or neither a code set nor a brand id; its other forms go by these ids.
        const bool basic = m_dialect == 2 || device == 0 || (ir->GetCodeSetId() == 0 && ir->GetBrandId() == 0);
        if (basic) {
          Add(SEC_ACTIONS, "\t\t\t\t<BASICIRCODE>");
          // The number of words comes first. 0x0, 0x73 and 0x1A give "3 0000 0073 001a" in dialect
          // 3 and "3 0 73 1a" in dialect 2.
          std::string code = Fmt("\t\t\t\t\t<Code>%d", static_cast<int>(words.size()));
          for (uint16_t w : words) code += Fmt(m_dialect == 3 ? " %.4x" : " %x", w);
          code += "</Code>\n";
          std::string nameLine;
          if (!ir->GetText().empty()) nameLine = Fmt("\t\t\t\t\t<Name id=\"%d\"/>\n", AddStringElement(ir->GetText()));
          if (m_dialect == 3) {
            AddDuration();
            Add(SEC_ACTIONS, code);
            Add(SEC_ACTIONS, nameLine);
          } else {
            Add(SEC_ACTIONS, nameLine);
            AddDuration();
            Add(SEC_ACTIONS, code);
          }
          Add(SEC_ACTIONS, "\t\t\t\t</BASICIRCODE>");
        } else if (!moduleMode && ir->GetCodeSetId() == app.curCodeSetId && device == app.curDeviceId &&
                   ir->GetBrandId() == app.curBrandId) {
          // The code shares all three ids with the current module, so they are not repeated here.
          Add(SEC_ACTIONS, "\t\t\t\t<DBCODE>");
          AddDuration();
          Add(SEC_ACTIONS, "\t\t\t\t</DBCODE>");
        } else {
          // The ids differ from the module's, or the list is the module's own, so the code gets a
          // MODULEEXTDATA for itself, filed under the action's id.
          AddLn(SEC_MODULEEXTDATAS, Fmt("\t\t\t<MODULEEXTDATA id=\"%d\">", id));
          Add(SEC_MODULEEXTDATAS, Fmt("\t\t\t\t<UDP_VADDeviceID>%X</UDP_VADDeviceID>\n", static_cast<unsigned>(device)));
          Add(SEC_MODULEEXTDATAS,
              Fmt("\t\t\t\t<UDP_VADCodeSetID>%X</UDP_VADCodeSetID>\n", static_cast<unsigned>(ir->GetCodeSetId())));
          Add(SEC_MODULEEXTDATAS,
              Fmt("\t\t\t\t<UDP_VADBrandID>%X</UDP_VADBrandID>\n", static_cast<unsigned>(ir->GetBrandId())));
          Add(SEC_MODULEEXTDATAS, "\t\t\t</MODULEEXTDATA>");
          Add(SEC_ACTIONS, "\t\t\t\t<SPECIFICDBCODE>");
          Add(SEC_ACTIONS,
              Fmt("\t\t\t\t\t<UDP_FunctionID>%X</UDP_FunctionID>\n", static_cast<unsigned>(ir->GetFunctionId() & 0xFF)));
          Add(SEC_ACTIONS, Fmt("\t\t\t\t<ModuleExtData id=\"%d\"/>\n", id));
          AddDuration();
          Add(SEC_ACTIONS, "\t\t\t\t</SPECIFICDBCODE>");
        }
        Add(SEC_ACTIONS, "\t\t\t\t</IRCODE>");
        close();
        ref(id);
        break;
      }
      case ACTION_BUTTONALIAS: {
        CQVFButton* target = static_cast<CQVFLinkAction*>(a)->GetTargetButton();
        CQVFPanel* panel = target ? target->GetPanel() : nullptr;
        CQVFDevice* owner = panel ? panel->GetDevice() : nullptr;
        // A button on no module's page cannot be referred to.
        if (!owner) break;
        open(id);
        Add(SEC_ACTIONS, "\t\t\t\t<BUTTONALIAS>");
        Add(SEC_ACTIONS, Fmt("\t\t\t\t<ModuleRef id=\"%d\"/>\n", owner->GetXmlId()));
        Add(SEC_ACTIONS, Fmt("\t\t\t\t<ButtonRef id=\"%d\"/>\n", target->GetXmlId()));
        Add(SEC_ACTIONS, "\t\t\t\t</BUTTONALIAS>");
        close();
        ref(id);
        break;
      }
      case ACTION_DELAY: {
        // A long delay becomes several actions in a row: 70000 gives 32000, 32000 and 6000. The
        // first piece uses the action's id, and later ones take new ids. 64000 gives two pieces
        // and no rest, 0 gives no action. The loop also stops on overflow, so a huge value does
        // not keep producing pieces.
        const int32_t t = static_cast<CQVFDelayAction*>(a)->GetValue();
        int pieceId = id;
        // The remote waits at most 32000 ms per delay action.
        for (int32_t left = t; left >= 32000 && !m_overflow; left -= 32000) {
          open(pieceId);
          Add(SEC_ACTIONS, Fmt("\t\t\t\t<Delay>%d</Delay>\n", 32000));
          close();
          ref(pieceId);
          pieceId = app.TakeNextXmlId();
        }
        if (t % 32000 != 0) {
          open(pieceId);
          Add(SEC_ACTIONS, Fmt("\t\t\t\t<Delay>%d</Delay>\n", t % 32000));
          close();
          ref(pieceId);
        }
        break;
      }
      case ACTION_KEYALIAS: {
        auto* link = static_cast<CQVFLinkAction*>(a);
        open(id);
        const int key = MapKeyId(link->GetValue(), m_newerKeyLayout, m_modelCode);
        // Without a key on this model or without a target device the ACTION stays empty, but it is
        // still defined, so the reference to it resolves.
        if (key != 0 && link->GetTargetDevice()) {
          Add(SEC_ACTIONS, "\t\t\t\t<KEYALIAS>");
          Add(SEC_ACTIONS, Fmt("\t\t\t\t\t<ModuleRef id=\"%d\"/>", link->GetTargetDevice()->GetXmlId()));
          if (m_dialect == 3)
            Add(SEC_ACTIONS, Fmt("\t\t\t\t\t<KeyId>%d</KeyId>", key));
          else
            Add(SEC_ACTIONS, Fmt("\t\t\t\t\t<KeyRef id=\"%d\"/>", key));
          Add(SEC_ACTIONS, "\t\t\t\t</KEYALIAS>");
        }
        close();
        ref(id);
        break;
      }
      case ACTION_TIMER:
        // Timers are written in dialect 3 alone, as USERTIMER elements; the action list gets no
        // reference to them.
        if (m_dialect == 3) AddTimer(static_cast<CQVFTimerAction*>(a), id);
        break;
      case ACTION_BEEP: {
        auto* beep = static_cast<CQVFBeepAction*>(a);
        open(id);
        Add(SEC_ACTIONS, "\t\t\t\t<Beep>");
        Add(SEC_ACTIONS, Fmt("\t\t\t\t\t<DurationFrequencyVolume>%d %d %d</DurationFrequencyVolume>\n",
                             beep->GetDuration() == 0 ? 100 : beep->GetDuration(), beep->GetFrequency(), beep->GetVolume()));
        Add(SEC_ACTIONS, "\t\t\t\t</Beep>\n");
        close();
        ref(id);
        break;
      }
      case ACTION_PANELJUMP: {
        const tagJumpTarget t = static_cast<CQVFPanelJumpAction*>(a)->GetTarget();
        // Special jumps such as back and forward, and jumps to a page without a device, leave
        // neither an action nor a reference.
        if (t.IsPanel() && t.panel->GetDevice()) {
          Add(SEC_ACTIONS, Fmt("\t\t\t<ACTION id=\"%d\">", id));
          AddJumpAlias(t.panel);
          Add(SEC_ACTIONS, "\t\t\t</ACTION>");
          ref(id);
        }
        break;
      }
      default:
        break;
    }
  }
  const tagJumpTarget fj = list->GetFinalJump();
  if (fj.IsPanel() && fj.panel->GetDevice()) {
    const int id = app.TakeNextXmlId();
    Add(SEC_ACTIONS, Fmt("\t\t\t<ACTION id=\"%d\">", id));
    AddJumpAlias(fj.panel);
    Add(SEC_ACTIONS, "\t\t\t</ACTION>");
    ref(id);
  }
  Add(coll, "\t\t\t</ACTIONLIST>");
}

// The first timer takes the id of its action. Later ones take the id that AddUserTimer reserved
// after writing the timer before them, so the links in the chain match.
void CQVFDoc::AddTimer(CQVFTimerAction* timer, int actionId) {
  // A timer started or stopped by another timer would otherwise be written
  // inside that one's element and take the same reserved id: it is written
  // after it instead.
  if (m_inUserTimer) {
    // The timer belongs to a temporary list in AddUserTimer that is gone before the queue is
    // worked off, so a copy is kept.
    m_deferredTimers.emplace_back(timer->Clone());
    return;
  }
  ++m_timerCount;
  if (m_firstTimerId == -1) {
    m_firstTimerId = actionId;
    AddUserTimer(timer, actionId);
  } else {
    AddUserTimer(timer, m_nextTimerId);
  }
  // Writing a queued timer can queue further ones, so the loop tests again each time. The entry is
  // taken out of the queue before the call that may add to it.
  while (!m_deferredTimers.empty()) {
    std::unique_ptr<CQVFAction> next = std::move(m_deferredTimers.front());
    m_deferredTimers.erase(m_deferredTimers.begin());
    ++m_timerCount;
    AddUserTimer(static_cast<CQVFTimerAction*>(next.get()), m_nextTimerId);
  }
}

// Leaves its USERTIMER open, because a link belongs in it just when another timer follows. The
// next call then writes that link and closes the element; WriteXmlV23 closes the last one.
void CQVFDoc::AddUserTimer(CQVFTimerAction* timer, int timerId) {
  m_inUserTimer = true;
  CKdxPortApp& app = App();
  const Section s = SEC_USERTIMERS;
  if (timerId != m_firstTimerId) {
    Add(s, Fmt("\t\t\t\t<Next id=\"%d\"/>\n", timerId));
    Add(s, "\t\t\t</USERTIMER>");
  }
  Add(s, Fmt("\t\t\t<USERTIMER id=\"%d\">", timerId));
  Add(s, "\t\t\t\t<StartTime>" + FormatTimeOfDay(timer->startTime) + "</StartTime>");
  Add(s, "\t\t\t\t<StopTime>" + FormatTimeOfDay(timer->stopTime) + "</StopTime>");
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  if (!LocalNow(y, mo, d, h, mi, se)) y = mo = d = 0;
  const std::string date = Fmt("000;%d/%d/%d", y, mo, d);
  Add(s, "\t\t\t\t<StartDate>" + date + "</StartDate>");
  Add(s, "\t\t\t\t<RepeatEndDate>" + date + "</RepeatEndDate>");
  Add(s, "\t\t\t\t<RepeatEndDateUsed>false</RepeatEndDateUsed>");
  Add(s, "\t\t\t\t<RepeatRate>" + FormatRepeatRate(timer->startDays) + "</RepeatRate>");
  Add(s, "\t\t\t\t<RepeatDays>" + FormatWeekdays(timer->startDays) + "</RepeatDays>");
  Add(s, Fmt("\t\t\t\t<Label id=\"%d\"/>", AddStringElement(Fmt("Timer %d", m_timerCount))));
  auto writeList = [&](CQVFAction* action, const char* tag) {
    if (!action) return;
    // A timer holds single actions but refers to lists in the file, so each action is cloned into
    // a temporary list. If the list does not accept the copy, it has no owner and is dropped here.
    CQVFActionList list;
    CQVFAction* copy = action->Clone();
    if (!list.Add(copy)) {
      DropAction(copy);
      return;
    }
    AddActionList(&list, false, true);
    Add(s, Fmt("\t\t\t\t<%s id=\"%d\"/>", tag, list.GetXmlId()));
  };
  writeList(timer->GetStartAction(), "StartActionList");
  writeList(timer->GetStopAction(), "StopActionList");
  Add(s, "\t\t\t\t<Active>false</Active>");
  m_nextTimerId = app.TakeNextXmlId();
  m_inUserTimer = false;
}

// The model code and dialect are kept in members, where the Add methods read them. A false return
// means an unusable target, text beyond the limit or a failed write.
bool CQVFDoc::WriteXmlV23(const std::string& path, int modelCode, int dialect) {
  CKdxPortApp& app = App();
  m_modelCode = modelCode;
  m_dialect = dialect;
  if (path.empty() || TargetFileName(path).empty()) return false;
  ClearSections();

  m_folder = TargetFolder(path);
  const std::filesystem::path base = m_folder.empty() ? std::filesystem::path(".") : m_folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(base, ec)) return FailTargetFolder(base, path);

  // Ids start afresh for each export, so this has to come before the key pass takes the first
  // ones.
  app.ResetXmlIds();
  m_writtenActions.clear();
  m_keyIds.clear();
  m_firstTimerId = -1;
  m_nextTimerId = -1;
  m_timerCount = 0;
  m_inUserTimer = false;
  m_deferredTimers.clear();
  m_out.Clear();
  m_outBytes = 0;
  m_overflow = false;

  // Key pass: ids for every key that has an action list or a label.
  for (auto& list : m_roots) {
    for (CQVFDevice* dev : list) {
      for (int slot = 0; slot < kKeySlots; ++slot) {
        CQVFActionList* keyList = dev->GetKeyActionList(slot);
        // AddModule passes over slots without a list, so the label of such a key would be lost. An
        // empty list makes the key appear.
        if (!keyList && !dev->GetKeyLabel(slot).empty()) {
          keyList = new CQVFActionList();
          dev->SetKeyActionList(slot, keyList);
        }
        if (keyList) m_keyIds[keyList] = app.TakeNextXmlId();
      }
    }
  }

  m_stepCount = 0;
  m_stepTotal = 96L * static_cast<long>(m_roots[1].size() + m_roots[2].size() + 1) +
                2L * static_cast<long>(app.Bitmaps().Size()) + 3;
  // The folder name is fixed, so exports to the same place share it; in dialect 1 it is made from
  // the target's name.
  m_bitmapFolderText = ".\\Bitmaps";
  m_bitmapFolder = base / "Bitmaps";
  m_unflushedPictures.clear();
  std::filesystem::create_directory(m_bitmapFolder, ec);

  DeduplicateBitmaps();

  m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  m_out += "<!--written by Kadexport -->";
  m_out += dialect == 2 ? "<ConfigurationFile Mode=\"STANDARD\">" : "<ConfigurationFile Mode=\"STANDARD\" Version=\"3\">";

  for (int s = 0; s < SEC_COUNT; ++s) {
    // Timer action lists get no tag of their own, because they are appended to the ActionLists
    // section, and dialect 2 has no UserTimers. The loop that adds the closing tags has to make
    // the same exceptions.
    if (s == SEC_TIMERACTIONLISTS || (s == SEC_USERTIMERS && dialect == 2)) continue;
    Add(static_cast<Section>(s), Fmt("\t\t<%s>", kSectionNames[s]));
  }

  CBitmapRegistry& reg = app.Bitmaps();
  std::vector<tagPictureFile> pictures;
  for (CQVFBitmap* b : reg.Entries()) {
    if (reg.Lookup(b) == b) AddBitmap(b, pictures);
    Step();
  }
  // The picture list has to be complete here, since it is moved into the worker.
  CPictureWorker pictureWorker(std::move(pictures), app.IsColourModel());

  // Home module.
  int homeId = -1, deviceId = -1, templateId = -1, systemId = -1;
  ResetRootIterator(0);
  CQVFDevice* home = NextRootObject(0);
  CQVFPanel* homePanel = home ? home->FirstPanel() : nullptr;
  // The split needs the setting and a first page called exactly "home" in lower case. An empty
  // module named Home then takes the place of the home module, and the page goes to the System
  // module further down.
  const bool split = home && homePanel && m_settings[2] && homePanel->GetName() == "home";
  std::unique_ptr<CQVFDevice> splitHome;
  if (split) {
    homePanel->GetXmlId();
    splitHome = std::make_unique<CQVFDevice>();
    splitHome->SetName("Home");
    AddModule(splitHome.get(), 0, false);
    homeId = splitHome->GetXmlId();
  } else if (home) {
    homeId = home->GetXmlId();
    for (CQVFDevice* d = home; d;) d = AddModule(d, 0, false);
  }
  Step(96);

  // Device modules, carried on into the system list.
  ResetRootIterator(1);
  // Looks for the first plain device and lets AddModule find the rest. The break is needed because
  // the inner loop has used up the iterator.
  for (CQVFDevice* d = NextRootObject(1); d; d = NextRootObject(1)) {
    if (d->IsParenthesised()) continue;
    deviceId = d->GetXmlId();
    for (CQVFDevice* m = d; m; Step(96)) m = AddModule(m, 1, false);
    break;
  }
  // Template modules: the parenthesised devices.
  ResetRootIterator(1);
  for (CQVFDevice* d = NextRootObject(1); d; d = NextRootObject(1)) {
    if (!d->IsParenthesised()) continue;
    templateId = d->GetXmlId();
    for (CQVFDevice* m = d; m; Step(96)) m = AddModule(m, 1, true);
    break;
  }
  // System list.
  ResetRootIterator(2);
  if (CQVFDevice* s = NextRootObject(2)) {
    // Without a plain device in list 1 no link leads into the system list, so the Device root
    // names its first module.
    if (deviceId == -1) deviceId = s->GetXmlId();
    for (CQVFDevice* m = s; m; Step(96)) m = AddModule(m, 2, false);
  }

  // System module: the home device's keys (and with the split its page).
  {
    CQVFDevice system;
    system.SetName("System");
    if (home) {
      for (int slot = 0; slot < kKeySlots; ++slot) {
        if (CQVFActionList* list = home->GetKeyActionList(slot)) {
          // With the split the home device is not written itself, so its lists serve directly
          // under the ids of the key pass. Otherwise they have already been written with home, and
          // the System module needs copies with key ids of their own.
          if (split) {
            system.SetKeyActionList(slot, list);
          } else {
            CQVFActionList* copy = list->CloneFor(this);
            m_keyIds[copy] = app.TakeNextXmlId();
            system.SetKeyActionList(slot, copy);
          }
        }
        system.SetKeyLabel(slot, home->GetKeyLabel(slot));
      }
      if (split) system.AddPanel(homePanel);
    }
    // Puts the iterator behind the home device. From the start of the list, AddModule would link
    // the System module to home.
    ResetRootIterator(0);
    NextRootObject(0);
    AddModule(&system, 0, false);
    systemId = system.GetXmlId();
    // The map goes by address, so these entries are removed before the System device is gone.
    for (int slot = 0; slot < kKeySlots; ++slot)
      if (CQVFActionList* l = system.GetKeyActionList(slot)) m_keyIds.erase(l);
    // The page goes back to its own device once the System module is gone.
    if (split) homePanel->SetDevice(home);
  }

  // The file is the head, the sections in their order and the roots, handed
  // to the writer as the pieces they were built in.
  std::vector<std::string_view> text;
  m_out.AddPieces(text);
  // The array has a fixed size because text holds views into its strings; a growing container
  // could move them and leave the views dangling.
  std::array<std::string, SEC_COUNT> closings;
  for (int s : {SEC_BITMAPS, SEC_MODULEEXTDATAS, SEC_ACTIONS, SEC_ACTIONLISTS, SEC_STRINGS, SEC_ITEMS, SEC_KEYS, SEC_PAGES,
                SEC_MODULES, SEC_USERTIMERS}) {
    if (s == SEC_USERTIMERS && dialect == 2) continue;
    m_sections[static_cast<size_t>(s)].AddPieces(text);
    if (s == SEC_ACTIONLISTS) m_sections[SEC_TIMERACTIONLISTS].AddPieces(text);
    std::string& closing = closings[static_cast<size_t>(s)];
    // AddUserTimer left the last timer's element open, if there was one.
    if (s == SEC_USERTIMERS && m_firstTimerId != -1) closing += "\t\t\t</USERTIMER>";
    closing += Fmt("\t\t</%s>", kSectionNames[s]);
    closing += "\r\n\r\n";
    text.emplace_back(closing);
  }
  Step();

  std::string roots;

  const tagRootIdent ident = RootIdent(dialect, modelCode);
  roots += "\t\t<Roots>";
  roots += "\t\t\t<ROOT>";
  roots += Fmt("\t\t\t\t<OEMID>%s</OEMID>", ident.oem);
  roots += Fmt("\t\t\t\t<ProductID>%s</ProductID>", ident.product);
  roots += "\t\t\t\t<UserCF>";
  roots += "\t\t\t\t\t<SETTINGS>";
  roots += Fmt("\t\t\t\t\t\t<CFReadOnly>%s</CFReadOnly>", m_settings[1] ? "true" : "false");
  roots += "\t\t\t\t\t\t<CFModified>false</CFModified>";
  roots += "\t\t\t\t\t</SETTINGS>";
  Step();
  // The order differs by dialect, and the margins and the first timer belong to dialect 3 alone.
  // -1 means that no such module was written; the System module is always there.
  if (dialect == 2) {
    if (homeId >= 0) roots += Fmt("\t\t\t\t\t<Home id=\"%d\"/>", homeId);
    if (deviceId >= 0) roots += Fmt("\t\t\t\t\t<Device id=\"%d\"/>", deviceId);
    roots += Fmt("\t\t\t\t\t<SystemModule id=\"%d\"/>", systemId);
    if (templateId >= 0) roots += Fmt("\t\t\t\t\t<TemplateModule id=\"%d\"/>", templateId);
  } else {
    roots += Fmt("\t\t\t\t\t<SystemModule id=\"%d\"/>", systemId);
    if (templateId >= 0) roots += Fmt("\t\t\t\t\t<TemplateModule id=\"%d\"/>", templateId);
    if (homeId >= 0) roots += Fmt("\t\t\t\t\t<Home id=\"%d\"/>", homeId);
    if (deviceId >= 0) roots += Fmt("\t\t\t\t\t<Device id=\"%d\"/>", deviceId);
    roots += "\t\t\t\t\t<UserAreaTopMargin>0</UserAreaTopMargin>";
    roots += "\t\t\t\t\t<UserAreaBottomMargin>0</UserAreaBottomMargin>";
    if (m_firstTimerId != -1) roots += Fmt("\t\t\t\t\t<UserTimer id=\"%d\"/>", m_firstTimerId);
  }
  roots += "\t\t\t\t</UserCF>";
  roots += "\t\t\t</ROOT>";
  roots += "\t\t</Roots>";
  Step();
  roots += "</ConfigurationFile>";

  text.emplace_back(roots);

  bool written = false;
  // Comes before WriteTarget, so that the list of pictures still to be flushed is complete. It
  // waits after an overflow too, and an exception kept by the worker is thrown here.
  const std::vector<std::filesystem::path>& pictureFiles = pictureWorker.Finish();
  m_unflushedPictures.insert(m_unflushedPictures.end(), pictureFiles.begin(), pictureFiles.end());
  if (!m_overflow) written = WriteTarget(base / TargetFileName(path), text);
  m_unflushedPictures.clear();
  m_out.Clear();
  // The views in text point into m_out and the sections, so both are cleared after the write and
  // not before.
  ClearSections();
  return written;
}

}  // namespace kdxport
