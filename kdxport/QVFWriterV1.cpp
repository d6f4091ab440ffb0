// Dialect 1: every element written at once, lower-case names, type codes.
#include <system_error>

#include "KdxPortApp.h"
#include "QVFDoc.h"

namespace kdxport {

namespace {

// Text content for the version element: markup characters become
// references and bytes that are not printable ASCII become 'x', so that
// the file stays well-formed whatever the configuration is called.
std::string EscapeText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // The test runs byte by byte, so a two-byte UTF-8 letter comes out as "xx", and tabs and
      // line breaks turn into 'x' too. Quotation marks pass unchanged, which suits element content
      // but not attribute values.
      default: out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : 'x'; break;
    }
  }
  return out;
}

}  // namespace

// The size is added before the check, so once the limit is passed the sum stays above it and later
// calls drop their text as well. The writers carry on regardless; WriteXmlV1 looks at m_overflow
// at the end.
void CQVFDoc::Out(const std::string& text) {
  m_outBytes += text.size();
  if (m_outBytes > m_outLimit) {
    m_overflow = true;
    return;
  }
  m_out.AppendCrlf(text);
}

int CQVFDoc::WriteLabelV1(const std::string& text) {
  const int id = App().TakeNextXmlId();
  Out("\t\t<Labels>");
  Out(Fmt("\t\t\t<label id=\"%d\">", id));
  Out("\t\t\t\t<type>15</type>");
  if (SanitizeCommentText(text) == text) {
    Out("\t\t\t\t<chars>" + text + "</chars>");
  } else {
    // The whole string switches to decimal byte values, not just the characters that
    // SanitizeCommentText would change. The unsigned type matters: byte 0xE9 has to print as 233,
    // not as -23.
    for (unsigned char c : text) Out(Fmt("\t\t\t\t<extended_char>%d</extended_char>", c));
  }
  Out("\t\t\t</label>");
  Out("\t\t</Labels>");
  return id;
}

// The element is written whether or not the picture file could be made, because items refer to its
// id. Without a bitmap folder nothing is written.
void CQVFDoc::WriteBitmapV1(CQVFBitmap* bitmap) {
  if (!bitmap || m_bitmapFolderText.empty()) return;
  const int id = bitmap->GetXmlId();
  WriteBitmapFile(bitmap, m_bitmapFolder / Fmt("bitmap_id%d.bmp", id), false);
  Out(Fmt("\t\t\t<bitmap id=\"%d\">\n", id));
  Out("\t\t\t\t<type>1800</type>\n");
  // The path is relative and uses backslashes, while the file itself was opened through
  // m_bitmapFolder. For the target remote.xml and id 12 it reads .\remote_bmp\bitmap_id12.bmp.
  Out("\t\t\t\t<data>" + Fmt("%s\\bitmap_id%d.bmp", m_bitmapFolderText.c_str(), id) + "</data>\n");
  Out("\t\t\t</bitmap>\n");
}

// Writes just the inside of an action element; WriteActionsV1 opens and closes it, both for jump
// actions and for a list's final jump. A page is given by ids, a special target by a type code.
void CQVFDoc::WriteJumpAliasV1(const tagJumpTarget& t) {
  if (t.IsPanel()) {
    CQVFDevice* dev = t.panel->GetDevice();
    Out("\t\t\t\t<type>0D0A</type>");
    // An XML comment cannot hold arbitrary text, for instance two hyphens in a row, so names from
    // the configuration go through SanitizeCommentText first.
    Out("\t\t\t\t<!-- " +
        SanitizeCommentText(Fmt("jumpalias to %s - page: %s", dev ? dev->GetName().c_str() : "",
                                t.panel->GetName().c_str())) +
        " -->");
    if (dev) Out(Fmt("\t\t\t\t<moduleptr id=\"%d\"/>", dev->GetXmlId()));
    Out(Fmt("\t\t\t\t<pageptr id=\"%d\"/>", t.panel->GetXmlId()));
    return;
  }
  int code = 0;
  const char* name = "";
  switch (t.special) {
    case JUMP_FORWARD: code = 0xA15; name = "Go Forward"; break;
    case JUMP_BACK: code = 0xA16; name = "Go Back"; break;
    case JUMP_PREVIOUS: code = 0xA12; name = "PreviousPage"; break;
    case JUMP_NEXT: code = 0xA11; name = "NextPage"; break;
    default: return;
  }
  Out(Fmt("\t\t\t\t<type>%X</type>", static_cast<unsigned>(code)));
  Out(Fmt("\t\t\t\t<!-- %s -->", name));
}

// Runs over the list twice: first it defines the actions, then it writes an actionlist that refers
// to them in list order. m_writtenActions lasts for the whole export, so an action shared by two
// lists is defined once, while both lists still refer to its id.
void CQVFDoc::WriteActionsV1(CQVFActionList* list) {
  if (!list) return;
  Out("\t\t<Actions>");
  for (CQVFAction* a : list->Actions()) {
    const int id = a->GetXmlId();
    if (m_writtenActions.count(id)) continue;
    Out(Fmt("\t\t\t<action id=\"%d\">", id));
    switch (a->GetKind()) {
      case ACTION_IRCODE: {
        auto* ir = static_cast<CQVFIrCode*>(a);
        Out("\t\t\t\t<type>0D30</type>");
        Out("\t\t\t\t<!-- ActionAlias normal IRCode -->");
        Out(Fmt("\t\t\t\t<duration>%d;%d</duration>", 0, 0));
        for (uint16_t w : ir->GetWordList()) Out(Fmt("\t\t\t\t<code>%x</code>", w));
        break;
      }
      case ACTION_BUTTONALIAS: {
        CQVFButton* target = static_cast<CQVFLinkAction*>(a)->GetTargetButton();
        CQVFPanel* panel = target ? target->GetPanel() : nullptr;
        CQVFDevice* owner = panel ? panel->GetDevice() : nullptr;
        Out("\t\t\t\t<type>0D05</type>");
        Out("\t\t\t\t<!-- " +
            SanitizeCommentText(Fmt("button alias to %s - button: %s", owner ? owner->GetName().c_str() : "",
                                    target ? target->GetLabel().c_str() : "")) +
            " -->");
        if (owner) Out(Fmt("\t\t\t\t<moduleptr id=\"%d\"/>", owner->GetXmlId()));
        if (target) Out(Fmt("\t\t\t\t<buttonptr id=\"%d\"/>", target->GetXmlId()));
        break;
      }
      case ACTION_PANELJUMP:
        WriteJumpAliasV1(static_cast<CQVFPanelJumpAction*>(a)->GetTarget());
        break;
      case ACTION_DELAY:
        Out("\t\t\t\t<type>0A07</type>");
        Out("\t\t\t\t<!-- Delay -->");
        Out(Fmt("\t\t\t\t<duration>%d</duration>", static_cast<CQVFDelayAction*>(a)->GetValue()));
        break;
      case ACTION_KEYALIAS: {
        auto* link = static_cast<CQVFLinkAction*>(a);
        CQVFDevice* dev = link->GetTargetDevice();
        Out("\t\t\t\t<type>0D06</type>");
        Out("\t\t\t\t<!-- " +
            SanitizeCommentText(Fmt("key alias to %s - key: %d", dev ? dev->GetName().c_str() : "", link->GetValue())) +
            " -->");
        if (dev) Out(Fmt("\t\t\t\t<moduleptr id=\"%d\"/>", dev->GetXmlId()));
        // Slots count from 0 and key ids in the file from 1, so slot 3 becomes keyid 4.
        Out(Fmt("\t\t\t\t<keyid id=\"%d\"/>", link->GetValue() + 1));
        break;
      }
      case ACTION_DEVICEALIAS:
        // The element stays, with just a comment inside, so that the reference from the action
        // list has a target. The default case keeps an empty element for the same reason.
        Out("\t\t\t\t<!-- device alias, not supported -->");
        break;
      case ACTION_BEEP: {
        auto* beep = static_cast<CQVFBeepAction*>(a);
        Out("\t\t\t\t<type>0A09</type>");
        Out("\t\t\t\t<!-- beep -->");
        // This is an integer division: 250 becomes 2, and values from 0 to 99 become 0.
        Out(Fmt("\t\t\t\t<duration>%d</duration>", beep->GetDuration() / 100));
        Out(Fmt("\t\t\t\t<frequency>%d</frequency>", beep->GetFrequency()));
        Out(Fmt("\t\t\t\t<volume>%d</volume>", beep->GetVolume()));
        break;
      }
      default:
        break;
    }
    Out("\t\t\t</action>");
    m_writtenActions.insert(id);
  }
  int jumpId = -1;
  const tagJumpTarget fj = list->GetFinalJump();
  if (!fj.IsNull()) {
    // The final jump is stored beside the actions and not among them, so it needs an id of its
    // own. Its reference is written after the others, which puts the jump at the end of the list.
    jumpId = App().TakeNextXmlId();
    Out(Fmt("\t\t\t<action id=\"%d\">", jumpId));
    WriteJumpAliasV1(fj);
    Out("\t\t\t</action>");
  }
  Out("\t\t</Actions>");
  Out("\t\t<ActionLists>");
  Out(Fmt("\t\t\t<actionlist id=\"%d\">", list->GetXmlId()));
  for (CQVFAction* a : list->Actions()) Out(Fmt("\t\t\t\t<action id=\"%d\"/>", a->GetXmlId()));
  if (jumpId >= 0) Out(Fmt("\t\t\t\t<action id=\"%d\"/>", jumpId));
  Out("\t\t\t</actionlist>");
  Out("\t\t</ActionLists>");
}

// Actions and label are written before the item that refers to them. The id is taken before the
// null test, so a call without a list still uses up a number; WriteModuleV1 calls this just for
// slots that have a list.
int CQVFDoc::WriteKeyV1(CQVFActionList* list, int slot, const std::string& label) {
  const int id = App().TakeNextXmlId();
  if (!list) return id;
  WriteActionsV1(list);
  // Slots 3 to 6 are the firm keys, and they alone get a label. Their types count from 0x3501,
  // those of the other slots from 0x3901: slot 3 has type 3504 and slot 7 has type 3908.
  const bool firm = slot >= 3 && slot <= 6;
  int labelId = -1;
  if (firm && !label.empty()) labelId = WriteLabelV1(label);
  // This is the number of the string that names slot 0; the other slots follow it, and 0 means no
  // names. The name goes into the XML comment alone.
  const uint32_t extra = App().GetExtraValue();
  const std::string keyName = extra != 0 ? LoadString(static_cast<int>(extra) + slot) : std::string();
  Out("\t\t<Items>");
  Out(Fmt("\t\t\t<item id=\"%d\">", id));
  Out(Fmt("\t\t\t\t<type>%X</type>", static_cast<unsigned>((firm ? 0x3501 : 0x3901) + slot)));
  Out("\t\t\t\t<!-- " + std::string(firm ? "Firmkey: " : "Hardkey: ") + SanitizeCommentText(keyName) + " -->");
  Out(Fmt("\t\t\t\t<actionlist id=\"%d\"/>", list->GetXmlId()));
  const tagIrIds ir = FindFirstIrCodeIds(list);
  if (ir.found) Out(Fmt("\t\t\t\t<udp_functionid>%X</udp_functionid>", static_cast<unsigned>(ir.function)));
  if (labelId >= 0) Out(Fmt("\t\t\t\t<label id=\"%d\"/>", labelId));
  Out("\t\t\t</item>");
  Out("\t\t</Items>");
  return id;
}

// Label and actions come first, as they stand in blocks of their own outside Items. The position
// comes from the page, the size from the button.
void CQVFDoc::WriteButtonV1(CQVFButton* button, int x, int y) {
  int labelId = -1;
  if (!button->GetLabel().empty()) labelId = WriteLabelV1(button->GetLabel());
  CQVFActionList* list = button->GetActionList();
  const bool wroteList = list && list->HasActions();
  if (wroteList) WriteActionsV1(list);
  Out("\t\t<Items>");
  Out(Fmt("\t\t\t<item id=\"%d\">", button->GetXmlId()));
  Out("\t\t\t\t<type>3101</type>");
  Out("\t\t\t\t<!-- " + SanitizeCommentText("small RealButton: " + button->GetLabel()) + " -->");
  Out(Fmt("\t\t\t\t<color_normal>%d</color_normal>", ColourGrey4(button->GetColour(1, 0, 0))));
  Out(Fmt("\t\t\t\t<color_txt_normal>%d</color_txt_normal>", ColourGrey4(button->GetColour(1, 0, 3))));
  Out(Fmt("\t\t\t\t<color_pressed>%d</color_pressed>", ColourGrey4(button->GetColour(1, 1, 0))));
  Out(Fmt("\t\t\t\t<color_txt_pressed>%d</color_txt_pressed>", ColourGrey4(button->GetColour(1, 1, 3))));
  Out(Fmt("\t\t\t\t<font>%d</font>", button->GetFontIndex()));
  Out(Fmt("\t\t\t\t<position_x>%d</position_x>", x));
  Out(Fmt("\t\t\t\t<position_y>%d</position_y>", y));
  Out(Fmt("\t\t\t\t<dimension_width>%d</dimension_width>", button->GetWidth()));
  Out(Fmt("\t\t\t\t<dimension_height>%d</dimension_height>", button->GetHeight()));
  const tagIrIds ir = FindFirstIrCodeIds(list);
  if (ir.found) Out(Fmt("\t\t\t\t<udp_functionid>%X</udp_functionid>", static_cast<unsigned>(ir.function)));
  // After DeduplicateBitmaps just one bitmap of each group of equals has an element, and
  // ResolveBitmapId returns the id of that one. -1 stands for no picture to refer to.
  const int normalId = ResolveBitmapId(button->GetBitmap(1, 0));
  if (normalId >= 0) Out(Fmt("\t\t\t\t<bitmap_normal id=\"%d\"/>", normalId));
  const int pressedId = ResolveBitmapId(button->GetBitmap(1, 1));
  if (pressedId >= 0) Out(Fmt("\t\t\t\t<bitmap_pressed id=\"%d\"/>", pressedId));
  // Dialect 1 ties the label to the last bitmap looked up: the pressed one
  // when it is registered, else the released one.
  const bool lastResolved = App().Bitmaps().Contains(button->GetBitmap(1, 1)) ? pressedId >= 0 : normalId >= 0;
  if (labelId >= 0 && lastResolved) Out(Fmt("\t\t\t\t<label id=\"%d\"/>", labelId));
  if (wroteList) Out(Fmt("\t\t\t\t<actionlist id=\"%d\"/>", list->GetXmlId()));
  Out("\t\t\t</item>");
  Out("\t\t</Items>");
}

// Items are written for buttons. A null child or a frame produces nothing here, and the frame's
// own children are not visited.
void CQVFDoc::WriteItemV1(CQVFWidget* widget, int x, int y) {
  if (widget && widget->GetKind() == WIDGET_BUTTON) WriteButtonV1(static_cast<CQVFButton*>(widget), x, y);
}

// Writes items and name before the page that refers to them. The page it returns is also the one
// named in the next element, so the caller's loop and the links in the file follow the same order.
CQVFPanel* CQVFDoc::WritePageV1(CQVFPanel* panel) {
  if (!panel) return nullptr;
  for (int pos = 0; pos < panel->GetChildCount(); ++pos) {
    const int slot = panel->GetChildSlot(pos);
    WriteItemV1(panel->GetChild(slot), panel->GetChildX(slot), panel->GetChildY(slot));
  }
  int nameId = -1;
  if (!panel->GetName().empty()) nameId = WriteLabelV1(panel->GetName());
  Out("\t\t<Pages>");
  Out(Fmt("\t\t\t<page id=\"%d\">", panel->GetXmlId()));
  Out("\t\t\t\t<!-- " + SanitizeCommentText(panel->GetName()) + " page -->");
  Out("\t\t\t\t<type>4101</type>");
  if (nameId >= 0) Out(Fmt("\t\t\t\t<name id=\"%d\"/>", nameId));
  for (int pos = 0; pos < panel->GetChildCount(); ++pos)
    if (CQVFWidget* c = panel->GetChild(panel->GetChildSlot(pos))) Out(Fmt("\t\t\t\t<item id=\"%d\"/>", c->GetXmlId()));
  // NextPanel moves the device's page cursor, so it is called once per page. Another walk over the
  // same device's pages during the loop in WriteModuleV1 would upset it.
  CQVFPanel* next = panel->GetDevice() ? panel->GetDevice()->NextPanel() : nullptr;
  if (next) Out(Fmt("\t\t\t\t<next id=\"%d\"/>", next->GetXmlId()));
  Out("\t\t\t</page>");
  Out("\t\t</Pages>");
  return next;
}

// Writes the module from the bottom up: extended data, pages, keys, name and actions, then the
// module element that refers to them. It returns the module to write next; null ends the caller's
// loop.
CQVFDevice* CQVFDoc::WriteModuleV1(CQVFDevice* device, int moduleType, int listIndex, bool parenthesised) {
  if (!device) return nullptr;
  CKdxPortApp& app = App();
  device->StartPanels();
  const std::string name = SanitizeCommentText(device->GetName());
  Out("\t\t\t\t<!-- START OF MODULE " + name + " -->");
  const tagIrIds ir = FindFirstIrCodeIds(device->GetDeviceActionList());
  app.curDeviceId = ir.device;
  app.curCodeSetId = ir.codeSet;
  app.curBrandId = ir.brand;
  int extId = -1;
  if (ir.found) {
    extId = app.TakeNextXmlId();
    Out("\t\t<ExtendedData>");
    Out(Fmt("\t\t\t<extdata id=\"%d\">", extId));
    Out(Fmt("\t\t\t\t<udp_rcscodesetid>%X</udp_rcscodesetid>", static_cast<unsigned>(ir.codeSet)));
    Out(Fmt("\t\t\t\t<udp_rcsdeviceid>%X</udp_rcsdeviceid>", static_cast<unsigned>(ir.device)));
    Out(Fmt("\t\t\t\t<udp_rcsbrandid>%X</udp_rcsbrandid>", static_cast<unsigned>(ir.brand)));
    Out("\t\t\t</extdata>");
    Out("\t\t</ExtendedData>");
  }
  int firstPageId = -1;
  if (CQVFPanel* first = device->NextPanel()) {
    firstPageId = first->GetXmlId();
    for (CQVFPanel* p = first; p;) p = WritePageV1(p);
  }
  std::array<int, kKeySlots> keyIds;
  keyIds.fill(-1);
  for (int slot = 0; slot < kKeySlots; ++slot)
    if (CQVFActionList* list = device->GetKeyActionList(slot))
      keyIds[static_cast<size_t>(slot)] = WriteKeyV1(list, slot, device->GetKeyLabel(slot));
  int nameId = -1;
  if (!device->GetName().empty()) nameId = WriteLabelV1(device->GetName());
  CQVFActionList* own = device->GetDeviceActionList();
  if (own) WriteActionsV1(own);
  Out("\t\t<Modules>");
  Out(Fmt("\t\t\t<module id=\"%d\">", device->GetXmlId()));
  Out(Fmt("\t\t\t\t<type>%X</type>", static_cast<unsigned>(moduleType)));
  Out("\t\t\t\t<!-- " + name + " module -->");
  Out("\t\t\t\t<position_x>0</position_x>");
  Out("\t\t\t\t<position_y>0</position_y>");
  Out("\t\t\t\t<dimension_width>100</dimension_width>");
  Out("\t\t\t\t<dimension_height>160</dimension_height>");
  if (nameId >= 0) Out(Fmt("\t\t\t\t<name id =\"%d\"/>", nameId));
  if (own) Out(Fmt("\t\t\t\t<actionlist id =\"%d\"/>", own->GetXmlId()));
  if (firstPageId >= 0) Out(Fmt("\t\t\t\t<firstpage id=\"%d\"/>", firstPageId));
  for (int id : keyIds)
    if (id >= 0) Out(Fmt("\t\t\t\t<key id=\"%d\"/>", id));
  CQVFDevice* nextForLine = nullptr;
  // This moves the root iterator, which has to stand just behind the current device. Carry is off,
  // so a chain in dialect 1 ends with its own root list.
  CQVFDevice* next = FindNextModule(listIndex, parenthesised, false, &nextForLine);
  if (nextForLine) Out(Fmt("\t\t\t\t<next id=\"%d\"/>", nextForLine->GetXmlId()));
  if (extId >= 0) Out(Fmt("\t\t\t\t<extdata id=\"%d\"/>", extId));
  Out("\t\t\t</module>");
  Out("\t\t</Modules>");
  Out("\t\t\t\t<!-- END OF MODULE " + name + " -->");
  return next;
}

// Builds the text in m_out and writes it to the target in one go at the end. Pictures reach the
// disk first; then come the modules of the three root lists, the constant settings and the root
// element. Elements are linked by ids. It returns false for a path without a file name, for text
// beyond the limit and for a failed write; a missing folder is left to FailTargetFolder.
bool CQVFDoc::WriteXmlV1(const std::string& path) {
  CKdxPortApp& app = App();
  if (path.empty() || TargetFileName(path).empty()) return false;
  m_folder = TargetFolder(path);
  const std::filesystem::path base = m_folder.empty() ? std::filesystem::path(".") : m_folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(base, ec)) return FailTargetFolder(base, path);
  m_writtenActions.clear();
  m_out.Clear();
  m_outBytes = 0;
  m_overflow = false;
  m_stepCount = 0;
  // 96 units for home and for each device in lists 1 and 2, 2 per bitmap (one while looking for
  // duplicates, one while writing) and 3 for the closing parts. Three devices and 10 bitmaps give
  // 96 * 4 + 20 + 3 = 407.
  m_stepTotal = 96L * static_cast<long>(m_roots[1].size() + m_roots[2].size() + 1) +
                2L * static_cast<long>(app.Bitmaps().Size()) + 3;

  std::string stem = TargetFileName(path);
  if (size_t dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
  m_bitmapFolderText = ".\\" + stem + "_bmp";
  m_bitmapFolder = base / (stem + "_bmp");
  m_unflushedPictures.clear();
  std::filesystem::create_directory(m_bitmapFolder, ec);

  // Has to run before the first element is written: the loop below writes just the bitmaps that
  // map to themselves, and items are pointed to those.
  DeduplicateBitmaps();

  Out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Out("<!--written by KadexportDLL-->");
  Out("<ConfigurationFile>");

  Out("\t\t<Bitmaps>");
  CBitmapRegistry& reg = app.Bitmaps();
  for (CQVFBitmap* b : reg.Entries()) {
    if (reg.Lookup(b) == b) WriteBitmapV1(b);
    Step();
  }
  Out("\t\t</Bitmaps>");
  Out("\n\n");

  CQVFDevice *homeModule = nullptr, *deviceModule = nullptr, *sysPageModule = nullptr, *sysArea = nullptr;
  ResetRootIterator(0);
  if ((homeModule = NextRootObject(0))) {
    WriteModuleV1(homeModule, 0x8004, 0, false);
    Step(96);
  }
  // Rewinds list 1 and leaves the iterator just behind the device it finds, where FindNextModule
  // goes on. With the devices A, (B), C the first use leads to A and C, the second to B.
  auto firstOfList1 = [&](bool paren) -> CQVFDevice* {
    ResetRootIterator(1);
    while (CQVFDevice* d = NextRootObject(1))
      if (d->IsParenthesised() == paren) return d;
    return nullptr;
  };
  if ((deviceModule = firstOfList1(false)))
    for (CQVFDevice* m = deviceModule; m; Step(96)) m = WriteModuleV1(m, 0x8008, 1, false);
  if ((sysPageModule = firstOfList1(true)))
    for (CQVFDevice* m = sysPageModule; m; Step(96)) m = WriteModuleV1(m, 0x8001, 1, true);
  ResetRootIterator(2);
  if ((sysArea = NextRootObject(2)))
    for (CQVFDevice* m = sysArea; m; Step(96)) m = WriteModuleV1(m, 0x83E2, 2, false);

  int y = -1, mo = -1, d = -1, h = -1, mi = -1, se = -1;
  if (!LocalNow(y, mo, d, h, mi, se)) y = mo = d = h = mi = se = -1;
  Out("\t\t<SegHeaders>");
  Out("\t\t\t<segheader id=\"0\">");
  // The name is cut to 20 bytes before it is escaped; the other way round, the cut could split a
  // character reference and break the XML.
  Out("\t\t\t\t<version>" + (m_name.empty() ? std::string("v1.0") : EscapeText(m_name.substr(0, 20))) + "</version>");
  Out("\t\t\t\t<size>AAAA</size>");
  Out(Fmt("\t\t\t\t<creationdate>%.3d;%.4d/%.2d/%.2d</creationdate>", 0, y, mo, d));
  Out(Fmt("\t\t\t\t<creationtime>%.2d:%.2d:%.2d</creationtime>", h, mi, se));
  Out("\t\t\t</segheader>");
  Out("\t\t</SegHeaders>");
  Step();

  for (const char* line :
       {"\t\t<Settings>", "\t\t\t<settings id=\"0\">", "\t\t\t\t<flags>10</flags>", "\t\t\t\t<lcdtimeout>A</lcdtimeout>",
        "\t\t\t\t<settings>98</settings>", "\t\t\t\t<buttonbacklighttimeout>4</buttonbacklighttimeout>",
        "\t\t\t\t<keypresssound_duration>20</keypresssound_duration>",
        "\t\t\t\t<keypresssound_frequency>4000</keypresssound_frequency>",
        "\t\t\t\t<keypresssound_volume>128</keypresssound_volume>",
        "\t\t\t\t<successsound_duration>500</successsound_duration>",
        "\t\t\t\t<successsound_frequency>3200</successsound_frequency>",
        "\t\t\t\t<successsound_volume>128</successsound_volume>",
        "\t\t\t\t<failuresound_duration>500</failuresound_duration>",
        "\t\t\t\t<failuresound_frequency>50</failuresound_frequency>",
        "\t\t\t\t<failuresound_volume>128</failuresound_volume>", "\t\t\t</settings>", "\t\t</Settings>"})
    Out(line);
  Step();

  Out("\t\t<CFRoots>");
  Out("\t\t\t<cfroot id=\"0\">");
  Out(Fmt("\t\t\t\t<version_major>%d</version_major>", 1));
  Out(Fmt("\t\t\t\t<version_minor>%d</version_minor>", 7));
  Out(Fmt("\t\t\t\t<oemid>%x</oemid>", 0x89ab));
  Out("\t\t\t\t<productid>12ef</productid>");
  Out("\t\t\t\t<segheader id=\"0\"/>");
  Out("\t\t\t\t<settings id=\"0\"/>");
  // The roots name just the first module of each chain; the next elements lead to the others.
  if (homeModule) Out(Fmt("\t\t\t\t<homemodule id=\"%d\"/>", homeModule->GetXmlId()));
  if (deviceModule) Out(Fmt("\t\t\t\t<devicemodule id=\"%d\"/>", deviceModule->GetXmlId()));
  if (sysPageModule) Out(Fmt("\t\t\t\t<syspagemodule id=\"%d\"/>", sysPageModule->GetXmlId()));
  if (sysArea) Out(Fmt("\t\t\t\t<sysareamodule id=\"%d\"/>", sysArea->GetXmlId()));
  Out("\t\t\t</cfroot>");
  Out("\t\t</CFRoots>");
  Step();
  Out("</ConfigurationFile>");

  // Beyond the limit the text has gaps, so no XML is written. The pictures have been handled by
  // then.
  if (m_overflow) {
    m_out.Clear();
    return false;
  }
  // The pieces are views into m_out, which therefore has to stay unchanged until WriteTarget has
  // returned.
  std::vector<std::string_view> text;
  m_out.AddPieces(text);
  const bool written = WriteTarget(base / TargetFileName(path), text);
  m_out.Clear();
  return written;
}

}  // namespace kdxport
