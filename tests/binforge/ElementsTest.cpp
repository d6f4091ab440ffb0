// Items, keys, action lists, actions, extenders and devices of outside systems as
// read from the XML, and the text forms they use.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "binforge/Elements.h"
#include "binforge/LinkPasses.h"
#include "binforge/ObjectRegistry.h"
#include "binforge/TagHandlers.h"
#include "raycode/RayCode.h"

using namespace binforge;
using bftest::Doc;

namespace {

// Owns the registry that every pointer handed out by the lookups below points into, so a test must
// keep this object alive while it uses an item, key or action. The registry sits on the heap, so
// returning the struct by value moves the owning pointer and leaves the objects where they are.
struct ElementsRead {
  std::unique_ptr<ObjectRegistry> reg = std::make_unique<ObjectRegistry>();
  bool ok = false;
  // Walks the list of one kind and takes the first object whose XML id matches. A null result has
  // two causes: no object with that id, or an object whose real class is not T, because the cast
  // is a dynamic one. The ASSERT_NE checks therefore test the class as well as the presence.
  template <typename T>
  T* find(Kind k, uint32_t id) {
    for (CFObject* o : reg->List(k)) {
      if (static_cast<uint32_t>(o->getXmlId()) == id) return dynamic_cast<T*>(o);
    }
    return nullptr;
  }
  RealItem* item(uint32_t id) { return find<RealItem>(Kind::Item, id); }
  HardKey* key(uint32_t id) { return find<HardKey>(Kind::Key, id); }
  // All action classes share Kind::Action, so the caller names the class it expects, as in
  // action<Delay>(1). Asking for a RelayAction where the XML made a Delay gives null.
  template <typename T = Action>
  T* action(uint32_t id) {
    return find<T>(Kind::Action, id);
  }
};

// Runs the whole tag tree over one document. The handlers are destroyed on return while the
// registry lives on in the result. A failed parse still returns the registry, which is where the
// tests read the error text from.
ElementsRead ReadElementsXml(const std::string& xml) {
  ElementsRead r;
  std::unique_ptr<TagHandler> tree = BuildTagTree();
  r.ok = ParseConfigurationBuffer(xml, *tree, *r.reg);
  return r;
}

std::string Items(const std::string& body) { return Doc("<Items>" + body + "</Items>"); }
std::string Actions(const std::string& body) { return Doc("<Actions>" + body + "</Actions>"); }

}  // namespace

// ------------------------------------------------------------------ text forms

TEST(ElementTextForms, Colours) {
  // The first number lands in the lowest byte: "1 2 3" gives 1 + (2 << 8) + (3 << 16) = 0x030201.
  // In "10 20" the absent third number is -1, and shifted by 16 it fills the two upper bytes,
  // hence 0xFFFF140A. An empty text has three such numbers and comes out as all ones.
  struct Case {
    const char* text;
    uint32_t colour;
  } cases[] = {
      {"1 2 3", 0x030201u},   {"255 255 255", 0xFFFFFFu},
      {"10 20", 0xFFFF140Au},  // a missing number counts as -1
      {"", 0xFFFFFFFFu},      {"  ", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(PackColour(c.text), c.colour) << c.text;
  // Transparency packs the other way round: the first number goes into the top byte and the lowest
  // byte stays 0. A text without a number gives 0 here, not the all-ones value that PackColour
  // returns.
  EXPECT_EQ(PackTransparency("1 2 3"), 0x01020300u);
  EXPECT_EQ(PackTransparency("x"), 0u);
}

TEST(ElementTextForms, DirectionWordsAreCaseSensitive) {
  // Several words share one code: DOWN, VERTICAL and RIGHT_TO_LEFT are all 1, LEFT and
  // BOTTOM_TO_TOP are both 3. An unknown or empty word gives 0, which is also the code of UP, so a
  // caller can't tell the two apart from the result.
  struct Case {
    const char* word;
    uint8_t code;
  } cases[] = {
      {"VERTICAL", 1},      {"LEFT", 3},          {"RIGHT", 2},         {"DOWN", 1}, {"UP", 0},
      {"RIGHT_TO_LEFT", 1}, {"TOP_TO_BOTTOM", 2}, {"BOTTOM_TO_TOP", 3}, {"left", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(DirectionCode(c.word), c.code) << c.word;
}

TEST(ElementTextForms, SerialCommands) {
  // The backslashes are doubled for C++, so the decoder sees a backslash followed by a letter. An
  // \x escape takes one or two hex digits and no more: in "\x41B" the B is itself a hex digit, yet
  // it stays a plain character. An unknown escape such as \q yields a zero byte. In hex mode each
  // space separates two numbers, so a double space in the middle produces a 0x00 between them, and
  // a number too large for a byte keeps its low eight bits, as 1FF becomes 0xFF.
  struct Case {
    const char* text;
    bool hex;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"AB\\r\\n", false, {0x41, 0x42, 0x0D, 0x0A}},
      {"A\\r", false, {0x41, 0x0D}},
      {"\\x7", false, {0x07}},
      {"\\x41B", false, {0x41, 0x42}},
      {"\\q", false, {0x00}},
      {"\\\\\\e\\t", false, {0x5C, 0x1B, 0x09}},
      {"x\\", false, {'x', 0x5C}},  // a backslash at the very end is read safely
      {"01 02  03", true, {0x01, 0x02, 0x00, 0x03}},
      {"41 0d", true, {0x41, 0x0D}},
      {"41 ", true, {0x41}},  // a trailing space ends the text
      {"1FF", true, {0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeSerialCommand(c.text, c.hex), c.bytes) << c.text;
}

TEST(ElementTextForms, CountedIrBytes) {
  // The first number says how many hex bytes follow, and reading stops once that many are taken,
  // which is why ";trailing" does no harm. A negative count, a missing one and one that does not
  // fit in 32 bits are all refused.
  struct Case {
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"3 A 1B ff", true, {0x0A, 0x1B, 0xFF}},
      {"2 10 20;trailing", true, {0x10, 0x20}},
      // More bytes counted than given: refused, never filled up with copies.
      {"5 A 1B", false, {}},
      {"4", false, {}},
      {"-2 A B", false, {}},
      {"garbage", false, {}},
      {"99999999999 1", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> got;
    EXPECT_EQ(ParseCountedBytes(c.text, got), c.ok) << c.text;
    // The bytes are compared only for accepted texts; what the output vector holds after a refusal
    // is left open by this test.
    if (c.ok) {
      EXPECT_EQ(got, c.bytes) << c.text;
    }
  }
}

TEST(ElementTextForms, IrCodeConversion) {
  // An output argument of the conversion. It starts at -1, so the format checks below can't pass
  // on a value that was never written.
  int32_t format = -1;
  const std::vector<uint8_t> ecf =
      ConvertIrCodeText("0000 0073 0000 0001 0020 0020", false, format);
  ASSERT_FALSE(ecf.empty());
  EXPECT_EQ(format, IR_FORMAT_ECF);
  // IrData takes a pointer to writable bytes, which the const result can't give. The record points
  // straight into this vector, so the vector must outlive it and must not be resized while the
  // record is in use.
  std::vector<uint8_t> copy = ecf;
  IrData d{IR_FORMAT_ECF, static_cast<uint16_t>(copy.size()), copy.data()};
  EXPECT_EQ(GetIRType(&d), IR_FORMAT_ECF);
  EXPECT_EQ(IsValidIRCode(&d), 1);

  // A protected code is carried unchanged, and refused when not marked protected.
  EXPECT_EQ(ConvertIrCodeText("EECF 0102", true, format), (std::vector<uint8_t>{0xEE, 0xCF, 1, 2}));
  EXPECT_EQ(format, IR_FORMAT_PROTECTED);
  // The same text gives an empty result once the protected flag is false. The format is reset to 0
  // as well, so the value from the previous call does not linger.
  EXPECT_TRUE(ConvertIrCodeText("EECF 0102", false, format).empty());
  EXPECT_EQ(format, 0);
  for (const char* garbage : {"", "zzz", "12 zz", "#\x01\xff", "65535 1"}) {
    EXPECT_TRUE(ConvertIrCodeText(garbage, false, format).empty()) << garbage;
  }
  // A text far longer than any scan buffer is handled whole.
  EXPECT_TRUE(ConvertIrCodeText("3 " + std::string(100000, '1'), false, format).empty());
}

// ------------------------------------------------------------------ items

TEST(ItemReading, WrapperHandsTheTypedRecordToItsLaterChildren) {
  // Order inside ITEM matters. Tags that follow the typed element reach its record, as Hidden does
  // here, while a ReadOnly ahead of BUTTON is dropped without failing the parse. Item 13 has
  // ReadOnly after PANEL and so shows the opposite result.
  ElementsRead r = ReadElementsXml(
      Items("<ITEM id=\"12\"><ReadOnly>true</ReadOnly><BUTTON><Position>3 4</Position>"
            "<Dimension>50 60</Dimension><TextColor>1 2 3</TextColor><GID>1a</GID>"
            "<Font>Arial 12</Font><Font>Tahoma 9</Font></BUTTON>"
            "<Hidden>true</Hidden><TextAlignment>LEFT BOTTOM</TextAlignment></ITEM>"
            "<ITEM id=\"13\"><PANEL/><ReadOnly>true</ReadOnly><SystemObject>FirmKey5</SystemObject>"
            "<TextAlignment>RIGHT</TextAlignment></ITEM>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  RealItem* b = r.item(12);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->typeCode, TYPE_BUTTON);
  EXPECT_FALSE(b->readOnly) << "ReadOnly before the typed element has no record to reach";
  EXPECT_TRUE(b->hidden);
  EXPECT_EQ(b->pos[0], 3);
  EXPECT_EQ(b->size[1], 60);
  EXPECT_EQ(b->textColor, 0x030201u);
  EXPECT_TRUE(b->gidSet);
  // A GID is read as hex, so "1a" is 26.
  EXPECT_EQ(b->gid, 0x1A);
  ASSERT_TRUE(b->font);
  // The second Font element replaces the first, both name and size.
  EXPECT_EQ(b->font->name->text(), "Tahoma");
  EXPECT_EQ(b->font->size, 9);
  // TextAlignment holds a horizontal and a vertical word in one text: LEFT gives 1 and BOTTOM
  // gives 2. Item 13 has RIGHT alone, and its vertical value stays 0.
  EXPECT_EQ(b->hAlign, 1);
  EXPECT_EQ(b->vAlign, 2);
  RealItem* p = r.item(13);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->typeCode, TYPE_PANEL);
  EXPECT_TRUE(p->readOnly);
  EXPECT_EQ(p->gid, 16) << "FirmKey5";
  EXPECT_EQ(p->hAlign, 2);
  EXPECT_EQ(p->vAlign, 0);
}

TEST(ItemReading, ScrollButtonTakesOnlyPartOfTheButtonVocabulary) {
  // Item 1 puts a BUTTON inside a SCROLLBUTTON, and item 2 is the control with a plain BUTTON.
  // Position and BitmapPressed pass through to the scroll button, whereas Toggle, Enumeration,
  // ActionList, Label and Script are ignored without an error. The bitmaps and action lists named
  // here are defined nowhere in the document, and it still reads: unlike items, they may be
  // referenced before a definition.
  ElementsRead r = ReadElementsXml(
      Doc("<Items><ITEM id=\"1\"><SCROLLBUTTON><BUTTON><Position>7 8</Position><Toggle/>"
          "<Enumeration><Bitmap id=\"5\"/></Enumeration><ActionList id=\"9\"/><Label id=\"3\"/>"
          "<BitmapPressed id=\"6\"/><Script>x</Script></BUTTON><Direction>LEFT</Direction>"
          "<ScrollStyle>Page</ScrollStyle></SCROLLBUTTON></ITEM>"
          "<ITEM id=\"2\"><BUTTON><Enumeration><Bitmap id=\"5\"/></Enumeration><Toggle/>"
          "<ActionList id=\"9\"/><ActionList id=\"10\"/></BUTTON></ITEM></Items>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  EXPECT_EQ(r.reg->Count(Kind::Item), 2u) << "the inner BUTTON makes no record of its own";
  RealItem* sb = r.item(1);
  EXPECT_EQ(sb->typeCode, TYPE_SCROLLBUTTON);
  EXPECT_EQ(sb->pos[0], 7);
  EXPECT_FALSE(sb->toggle);
  EXPECT_TRUE(sb->extras().enumImages.empty());
  EXPECT_TRUE(sb->actionLists.empty());
  EXPECT_TRUE(sb->labels.empty());
  EXPECT_FALSE(sb->script);
  EXPECT_EQ(sb->pressedImages.size(), 1u);
  // Direction goes through the same codes as DirectionCode, where LEFT is 3.
  EXPECT_EQ(sb->extras().direction, 3);
  EXPECT_EQ(sb->extras().scrollStyle, 1);
  RealItem* b = r.item(2);
  EXPECT_TRUE(b->toggle);
  EXPECT_EQ(b->extras().enumImages.size(), 1u);
  // Unlike the KeyActionList of a key, repeated ActionList elements of a button add up, in
  // document order.
  ASSERT_EQ(b->actionLists.size(), 2u);
  EXPECT_EQ(b->actionLists[0]->getXmlId(), 9);
  EXPECT_EQ(b->actionLists[1]->getXmlId(), 10);
}

TEST(ItemReading, ReferencesAndTheirErrors) {
  // Items, keys and actions must be defined before something lists them, so the order of sections
  // in a document counts. ButtonRef is the exception: it creates the button on the spot, and the
  // first real definition of that id may then take it over, even as a panel, without the
  // "initialized again" error. A second real definition is refused for every kind listed here.
  struct Case {
    const char* name;
    std::string xml;
    const char* error;  // empty: the document reads
  } cases[] = {
      {"page lists an item defined later",
       Doc("<Pages><PAGE id=\"1\"><Item id=\"9\"/></PAGE></Pages><Items><ITEM id=\"9\"><BUTTON/>"
           "</ITEM></Items>"),
       "Uninitialised item requested with id = 9.\n"},
      {"item defined twice", Items("<ITEM id=\"9\"><BUTTON/></ITEM><ITEM id=\"9\"><PANEL/></ITEM>"),
       "Item with id = 9 is initialized again.\n"},
      {"scroll bar names a later button",
       Items("<ITEM id=\"1\"><SCROLLBAR><UpLeftButton id=\"2\"/></SCROLLBAR></ITEM>"),
       "Uninitialised item requested with id = 2.\n"},
      {"module lists a key defined later",
       Doc("<Modules><MODULE id=\"1\"><Key id=\"4\"/></MODULE></Modules>"),
       "Uninitialised key requested with ID 4.\n"},
      {"key defined twice",
       Doc("<Keys><KEY id=\"4\"><HARDKEY/></KEY><KEY id=\"4\"><FIRMKEY/></KEY></Keys>"),
       "Key with id = 4 is initialized again.\n"},
      {"action list names a later action",
       Doc("<ActionLists><ACTIONLIST id=\"1\"><Action id=\"3\"/></ACTIONLIST></ActionLists>"),
       "Uninitialised action requested with id = 3.\n"},
      {"action defined twice",
       Actions("<ACTION id=\"3\"><DELAY>1</DELAY></ACTION><ACTION id=\"3\"><DELAY>2</DELAY>"
               "</ACTION>"),
       "Creation of action with id = 3 failed, because there exist already an action with this "
       "id.\n"},
      {"action list defined twice",
       Doc("<ActionLists><ACTIONLIST id=\"1\"/><ACTIONLIST id=\"1\"/></ActionLists>"),
       "Actionlist with id = 1 is initialized again.\n"},
      {"bitmap defined twice", Doc("<Bitmaps><BITMAP id=\"1\"/><BITMAP id=\"1\"/></Bitmaps>"),
       "Bitmap with id = 1 is initialized again.\n"},
      {"extender defined twice",
       Doc("<Extenders><EXTENDER id=\"1\"/><EXTENDER id=\"1\"/></Extenders>"),
       "Extender with id = 1 is initialized again.\n"},
      {"a ButtonRef creates a button that a later panel definition takes over",
       Items("<ITEM id=\"1\"><SYSTEMCHECKBOX><ButtonRef id=\"9\"/></SYSTEMCHECKBOX></ITEM>"
             "<ITEM id=\"9\"><PANEL/></ITEM>"),
       ""},
  };
  for (const Case& c : cases) {
    ElementsRead r = ReadElementsXml(c.xml);
    // The parse must succeed exactly where the expected error is empty. The text is compared
    // whole, so a second message from the same document would fail the case too.
    EXPECT_EQ(r.ok, *c.error == 0) << c.name;
    EXPECT_EQ(r.reg->GetErrorText(), c.error) << c.name;
  }
}

TEST(ItemReading, KindSpecificTags) {
  // The two buttons come first because the scroll bar, soft button and frame references below need
  // items that already exist. VScrollBar accepts item 1 although it is a plain button, so the
  // reference does not demand a scroll bar.
  ElementsRead r = ReadElementsXml(
      Items("<ITEM id=\"1\"><BUTTON/></ITEM><ITEM id=\"2\"><BUTTON/></ITEM>"
            "<ITEM id=\"3\"><LISTBOX><ListBoxSubType>Check</ListBoxSubType>"
            "<SelectionStyle>Multi</SelectionStyle><VScrollBar id=\"1\"/><StatusImage id=\"4\"/>"
            "<StatusImage id=\"5\"/><BulletBitmap id=\"6\"/></LISTBOX></ITEM>"
            "<ITEM id=\"4\"><SLIDERBAR><SoftButton id=\"2\"/><TotalSliders>3</TotalSliders>"
            "<GapSize>300</GapSize><BorderColor>0 0 255</BorderColor></SLIDERBAR></ITEM>"
            "<ITEM id=\"5\"><FRAME><Item id=\"1\"/><Item id=\"2\"/></FRAME></ITEM>"
            "<ITEM id=\"6\"><STATUSFIELD><TIMESTATUS/><Bitmap id=\"7\"/></STATUSFIELD></ITEM>"
            "<ITEM id=\"7\"><LISTBOX><ListBoxSubType>Custom</ListBoxSubType></LISTBOX></ITEM>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  RealItem* lb = r.item(3);
  EXPECT_EQ(lb->extras().subType, 3);
  EXPECT_EQ(lb->extras().selectionStyle, 5);
  // The reference is the registered item itself, not a copy of it.
  EXPECT_EQ(lb->extras().vScrollBar, r.item(1));
  EXPECT_EQ(lb->extras().statusImages.size(), 2u);
  EXPECT_NE(lb->extras().bullet, nullptr);
  EXPECT_EQ(r.item(7)->extras().subType, 1);
  EXPECT_EQ(r.item(7)->extras().selectionStyle, 6) << "a list box that names no style";
  RealItem* sl = r.item(4);
  EXPECT_EQ(sl->extras().softButton, r.item(2));
  EXPECT_EQ(sl->extras().totalSliders, 3);
  // 300 is 0x12C, and keeping the low byte leaves 0x2C, which is 44.
  EXPECT_EQ(sl->extras().gapSize, 300 & 0xFF) << "the gap size is a byte";
  // Blue is the third number and so ends up in the third byte, as in PackColour.
  EXPECT_EQ(sl->extras().borderColor, 0xFF0000u);
  EXPECT_EQ(r.item(5)->extras().frameItems.size(), 2u);
  EXPECT_EQ(r.item(6)->statusKind, 1);
  EXPECT_EQ(r.item(6)->images.size(), 1u);
}

// ------------------------------------------------------------------ keys

TEST(KeyReading, KeysAndTheirLists) {
  // The two keys carry similar tags, so that the difference between FIRMKEY and HARDKEY shows: the
  // first takes Label, the second ignores it without an error. KeyID, NoPunchThrough and
  // UDP_FunctionID stand after the typed element and reach its record. Actions precede the action
  // list because a list may name only actions already defined.
  ElementsRead r = ReadElementsXml(
      Doc("<Keys><KEY id=\"40\"><FIRMKEY><Label id=\"2\"/><KeyActionList id=\"7\"/>"
          "<KeyActionList id=\"8\"/><Script></Script><ActiveScript/></FIRMKEY><KeyID>5</KeyID>"
          "<NoPunchThrough/><UDP_FunctionID>1f</UDP_FunctionID></KEY>"
          "<KEY id=\"41\"><HARDKEY><Label id=\"2\"/><GID>3</GID><Script>run()</Script></HARDKEY>"
          "<KeyID>6</KeyID></KEY></Keys>"
          "<Actions><ACTION id=\"1\"><DELAY>5</DELAY></ACTION></Actions>"
          "<ActionLists><ACTIONLIST id=\"7\"><Action id=\"1\"/><Action id=\"1\"/></ACTIONLIST>"
          "</ActionLists>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  HardKey* fk = r.key(40);
  ASSERT_NE(fk, nullptr);
  EXPECT_TRUE(fk->isFirm());
  EXPECT_EQ(fk->keyId, 5);
  EXPECT_EQ(fk->noPunchThrough, 1);
  EXPECT_EQ(fk->functionId, 0x1F);
  ASSERT_EQ(fk->actionLists.size(), 1u);
  // List 8 has no definition in this document. The reference alone makes an object with that id,
  // which can be held until a definition arrives.
  EXPECT_EQ(fk->actionLists[0]->getXmlId(), 8) << "the later KeyActionList replaces";
  EXPECT_EQ(fk->labels.size(), 1u);
  EXPECT_TRUE(fk->activeScript);
  EXPECT_FALSE(fk->script) << "a Script element without text makes no script";
  HardKey* hk = r.key(41);
  EXPECT_FALSE(hk->isFirm());
  EXPECT_TRUE(hk->labels.empty()) << "Label is no tag of a hard key";
  EXPECT_TRUE(hk->gidSet);
  ASSERT_TRUE(hk->script);
  EXPECT_EQ(*hk->script->text, "run()");
  auto* list = r.find<ActionList>(Kind::ActionList, 7);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->actions.size(), 2u) << "one action listed twice is held twice";
}

// ------------------------------------------------------------------ actions

TEST(ActionReading, EveryKind) {
  // One document covers the action classes, with the extender placed first so that ids 1 and 7 can
  // refer to it. Where an action leaves out a tag, as 3 and 12 do, the checks below pin the
  // default.
  ElementsRead r = ReadElementsXml(Doc(
      "<Extenders><EXTENDER id=\"2\"/></Extenders>"
      "<Actions>"
      "<ACTION id=\"1\"><DELAY>250<Extender id=\"2\"/></DELAY></ACTION>"
      "<ACTION id=\"2\"><RS232><Speed>9600</Speed><Databits>7</Databits><Stopbits>1.5</Stopbits>"
      "<Parity>odd</Parity><HEX/><CommandString>41 0d</CommandString><Port id=\"3\"/>"
      "<NumberOfTimes>2</NumberOfTimes></RS232></ACTION>"
      "<ACTION id=\"3\"><RS232><Speed>9600 </Speed><Databits>9</Databits></RS232></ACTION>"
      "<ACTION id=\"4\"><RELAY><Command><Close/></Command><Port id=\"1\"/></RELAY></ACTION>"
      "<ACTION id=\"5\"><POWERSENSE><Test id=\"1\"><On/></Test><END/></POWERSENSE></ACTION>"
      "<ACTION id=\"6\"><IRCODE><BASICIRCODE><Duration><WhilePressed/><NrRepeats>3</NrRepeats>"
      "</Duration><Code>0000 0073 0000 0001 0020 0020</Code><Extender id=\"0\"/></BASICIRCODE>"
      "</IRCODE></ACTION>"
      "<ACTION id=\"7\"><UEICODE><UDP_ZMTBrandID>1a</UDP_ZMTBrandID><Extender id=\"2\"/>"
      "<Port id=\"4\"/></UEICODE></ACTION>"
      "<ACTION id=\"8\"><SPECIALACTION>firmkey5</SPECIALACTION></ACTION>"
      "<ACTION id=\"9\"><KEYALIAS><KeyId>12</KeyId></KEYALIAS></ACTION>"
      "<ACTION id=\"10\"><BUTTONALIAS><ButtonRef id=\"0\"/></BUTTONALIAS></ACTION>"
      "<ACTION id=\"11\"><IRCODE><MYDBCODE><PROTECTED/><Code>EECF 0102</Code></MYDBCODE>"
      "</IRCODE></ACTION>"
      "<ACTION id=\"12\"><RELAY/></ACTION>"
      "</Actions>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  auto* d = r.action<Delay>(1);
  ASSERT_NE(d, nullptr);
  // The text of DELAY counts although a child element follows it.
  EXPECT_EQ(d->value, 250);
  EXPECT_NE(d->extender, nullptr);
  auto* s = r.action<SerialAction>(2);
  // Serial settings are stored as small codes, not as the numbers in the XML: 9600 becomes 4, 7
  // data bits become 2, 1.5 stop bits become 1 and odd parity becomes 2. The match is on the exact
  // text, which is why a trailing space in action 3 falls through to 10.
  EXPECT_EQ(s->speed, 4);
  EXPECT_EQ(s->dataBits, 2);
  EXPECT_EQ(s->stopBits, 1);
  EXPECT_EQ(s->parity, 2);
  // HEX makes the command text a list of hex numbers; without it the same text would be sent as
  // its five characters.
  EXPECT_EQ(s->command, (std::vector<uint8_t>{0x41, 0x0D}));
  EXPECT_EQ(s->port, 3);
  EXPECT_EQ(s->repeatCount, 2);
  auto* s3 = r.action<SerialAction>(3);
  EXPECT_EQ(s3->speed, 10) << "\"9600 \" matches no speed";
  EXPECT_EQ(s3->dataBits, 3);
  EXPECT_EQ(s3->port, -1);
  EXPECT_EQ(r.action<RelayAction>(4)->command, 1);
  // A RELAY without a Command keeps -1, which is distinct from the 1 that Close sets.
  EXPECT_EQ(r.action<RelayAction>(12)->command, -1);
  auto* ps = r.action<PowerSenseAction>(5);
  EXPECT_TRUE(ps->hasTest);
  EXPECT_EQ(ps->testType, TYPE_TEST_B);
  EXPECT_EQ(ps->testOn, 1);
  EXPECT_EQ(ps->mode, 0);
  auto* ir = r.action<IRCode>(6);
  EXPECT_EQ(ir->typeCode, TYPE_IRCODE);
  EXPECT_EQ(ir->whilePressed, 1);
  EXPECT_EQ(ir->repeats, 3);
  EXPECT_EQ(ir->useModuleExtender, 0) << "Extender 0 means no extender at all";
  EXPECT_EQ(ir->format, IR_FORMAT_ECF);
  EXPECT_FALSE(ir->code.empty());
  auto* db = r.action<IRCode>(7);
  EXPECT_EQ(db->typeCode, TYPE_DBCODE);
  EXPECT_EQ(db->brandId, 0x1A);
  EXPECT_NE(db->extender, nullptr);
  EXPECT_EQ(db->port, 4);
  // The word is accepted in lower case here and gives 16, the same number that "FirmKey5" gives as
  // an item's SystemObject.
  EXPECT_EQ(r.action<Alias>(8)->special, 16);
  EXPECT_EQ(r.action<Alias>(9)->keyId, 12);
  EXPECT_EQ(r.action<Alias>(10)->button, nullptr) << "ButtonRef 0 is none";
  // An id of 0 must not create a placeholder button the way another ButtonRef id does, so the
  // registry holds no items at all.
  EXPECT_EQ(r.reg->Count(Kind::Item), 0u);
  auto* prot = r.action<IRCode>(11);
  EXPECT_EQ(prot->format, IR_FORMAT_PROTECTED);
  EXPECT_EQ(prot->code, (std::vector<uint8_t>{0xEE, 0xCF, 1, 2}));
}

TEST(ActionReading, ClonesKeepTheirValues) {
  PowerSenseAction ps;
  ps.typeCode = TYPE_POWERSENSE;
  ps.setNumber(Prop::Test, 0);
  ps.setNumber(Prop::TestOn, 1);
  // The clone is owned by the returned smart pointer. The cast pointer only looks into it and is
  // valid as long as that owner lives.
  auto copy = ps.clone();
  auto* pc = dynamic_cast<PowerSenseAction*>(copy.get());
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->isCopy, 1);
  EXPECT_EQ(pc->testOn, 1) << "a copied power-sense test keeps its on/off flag";

  IRCode ir;
  ir.typeCode = TYPE_IRCODE_B;
  ir.code = {1, 2, 3};
  ir.format = 1;
  ir.port = 7;
  // Any non-null pointer serves here; the test only needs something that the copy must drop.
  ir.extender = &ir;
  auto irc = ir.clone();
  auto* ic = dynamic_cast<IRCode*>(irc.get());
  // The copy does not keep the source's type code: TYPE_IRCODE_B turns into TYPE_IRCODE, while the
  // code bytes are carried over.
  EXPECT_EQ(ic->typeCode, TYPE_IRCODE);
  EXPECT_EQ(ic->code, ir.code);
  EXPECT_EQ(ic->extender, nullptr) << "an IR code copy carries no extender";
}

// ------------------------------------------------------------------ extenders, outside systems

TEST(ExtenderReading, PortsAndAddresses) {
  ElementsRead r = ReadElementsXml(
      Doc("<Extenders><EXTENDER id=\"1\"><ADVANCEDEXTENDER><ExtenderName>Box \\x41</ExtenderName>"
          "<IPAddress>  10.0.0.7 extra</IPAddress><Port id=\"3\"><RS232Port/></Port>"
          "<Port id=\"3\"><EthernetPort/></Port><Port id=\"5\"><IRPort/></Port></ADVANCEDEXTENDER>"
          "</EXTENDER><EXTENDER id=\"2\"/><EXTENDER id=\"3\"><BASICEXTENDER><Port id=\"1\">"
          "<RelayPort/></Port></BASICEXTENDER></EXTENDER></Extenders>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  auto* e = r.find<Extender>(Kind::Extender, 1);
  EXPECT_EQ(e->kind, 1);
  EXPECT_EQ(e->name->text(), "Box \\x41") << "stored unchanged";
  // Leading blanks are skipped and the address ends at the next blank, so "extra" is cut off.
  EXPECT_EQ(*e->ipAddress, "10.0.0.7");
  // Ports are appended as they come and not merged by id: 3, 3 and 5 make three entries.
  // EthernetPort leaves its port at kind 0, the same value as a port with no kind element inside.
  ASSERT_EQ(e->ports.size(), 3u);
  EXPECT_EQ(e->ports[0]->number, 3);
  EXPECT_EQ(e->ports[0]->kind, 1);
  EXPECT_EQ(e->ports[1]->kind, 0) << "a port without a kind element";
  EXPECT_EQ(e->ports[2]->kind, 4);
  auto* plain = r.find<Extender>(Kind::Extender, 2);
  EXPECT_EQ(plain->kind, 0);
  EXPECT_TRUE(plain->ports.empty());
  auto* basic = r.find<Extender>(Kind::Extender, 3);
  ASSERT_EQ(basic->ports.size(), 1u);
  EXPECT_EQ(basic->ports[0]->kind, 0) << "a relay port is no port kind of a basic extender";
}

TEST(OutsideSystems, TypesAndTexts) {
  // The kind field also selects which extra checks run in the loop below. Escient carries the
  // brand "Foo", yet the expected word is still ESCIENT, so the system's own word wins over the
  // Brand text.
  struct Case {
    const char* type;
    int kind;
    uint16_t typeCode;
    const char* word;
  } cases[] = {
      {"<Lutron><Scene id=\"4\"><Name id=\"1\"/></Scene><Scene id=\"7\"/><Scene "
       "id=\"9\"/></Lutron>",
       1, TYPE_LUTRONACTIVITY, "LUTRON"},
      {"<Escient><MediaType>radio</MediaType><Brand>Foo</Brand><Port>81</Port>"
       "<ServerName>A\\x26B</ServerName><IPAddress> 1.2.3.4</IPAddress></Escient>",
       2, TYPE_CESERVERACTIVITY, "ESCIENT"},
      {"<IMerge><MediaType>Jazz</MediaType><OutputZone>Z1</OutputZone></IMerge>", 3,
       TYPE_CESERVERACTIVITY, "IMERGE"},
      {"<WMCEPC/>", 4, TYPE_CESERVERACTIVITY, "MCEPC"},
  };
  for (const Case& c : cases) {
    ElementsRead r = ReadElementsXml(Doc(std::string("<Modules><MODULE id=\"1\"><Type>") + c.type +
                                         "</Type></MODULE></Modules>"));
    ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
    auto* m = r.find<Module>(Kind::Module, 1);
    EXPECT_EQ(m->kind, c.kind) << c.word;
    EXPECT_EQ(m->typeCode, c.typeCode) << c.word;
    // Lutron keeps its word in a field of its own; the other three use brandName.
    const String* word = c.kind == 1 ? m->lutronBrandName.get() : m->brandName.get();
    ASSERT_NE(word, nullptr) << c.word;
    EXPECT_EQ(word->text(), c.word);
    if (c.kind == 1) {
      EXPECT_EQ(m->sceneNumbers, (std::vector<uint32_t>{4, 7, 9}));
      // Only scene 4 has a Name, so there are three numbers but one name. The two vectors do not
      // run in parallel and can't be indexed together.
      EXPECT_EQ(m->sceneNames.size(), 1u);
    } else if (c.kind == 2) {
      EXPECT_EQ(m->mediaType, 4);
      EXPECT_EQ(m->extenderPort, 81);
      // Server names have their escapes decoded, \x26 being an ampersand, in contrast to extender
      // names, which keep the backslash.
      EXPECT_EQ(m->serverName->text(), "A&B");
      EXPECT_EQ(*m->ipAddress, "1.2.3.4");
    } else if (c.kind == 3) {
      EXPECT_EQ(m->mediaType, 1);
      EXPECT_EQ(m->outputZone->text(), "Z1");
    }
  }
}

// ------------------------------------------------------------------ link passes

namespace {

// A system module 1 with keys, a user module 2 with the keys under test.
std::string LinkDoc(const std::string& systemKeys, const std::string& userKeys,
                    const std::string& keys, const std::string& items = "",
                    const std::string& systemPage = "") {
  // The sections follow the order that references need: actions, lists, keys, items, pages,
  // modules. List 10 holds action 1, list 11 holds action 2 and list 12 is empty, so the number of
  // actions in a key's list shows what it inherited. Labels 50 and 51 have different texts to tell
  // the system's from the user's. Key definitions go into keys, while systemKeys and userKeys hold
  // just the references inside each module.
  return bftest::UserDoc(
      "<Actions><ACTION id=\"1\"><DELAY>1</DELAY></ACTION><ACTION id=\"2\"><DELAY>2</DELAY>"
      "</ACTION></Actions><ActionLists><ACTIONLIST id=\"10\"><Action id=\"1\"/></ACTIONLIST>"
      "<ACTIONLIST id=\"11\"><Action id=\"2\"/></ACTIONLIST><ACTIONLIST id=\"12\"/>"
      "</ActionLists><Strings><STRING id=\"50\"><Value>Sys</Value></STRING>"
      "<STRING id=\"51\"><Value>Own</Value></STRING></Strings><Keys>" +
          keys + "</Keys><Items>" + items +
          "</Items>"
          "<Pages><PAGE id=\"1\">" +
          systemPage +
          "</PAGE><PAGE id=\"2\"/></Pages>"
          "<Modules><MODULE id=\"1\"><FirstPage id=\"1\"/>" +
          systemKeys + "</MODULE><MODULE id=\"2\"><FirstPage id=\"2\"/>" + userKeys +
          "</MODULE></Modules>",
      "<SystemModule id=\"1\"/><Device id=\"2\"/>");
}

}  // namespace

TEST(LinkPasses, KeyInheritance) {
  // A user key finds its counterpart by KeyID: 9 leads to the system's hard key, 4 to its firm
  // key, and 77 to nothing. The system hard key has a list but no script, so a script on the user
  // key can only come through the firm key.
  const std::string sysKeys =
      "<KEY id=\"1\"><HARDKEY><KeyActionList id=\"10\"/></HARDKEY><KeyID>9</KeyID></KEY>"
      "<KEY id=\"2\"><FIRMKEY><Label id=\"50\"/><KeyActionList id=\"10\"/><Script>s</Script>"
      "<ActiveScript/></FIRMKEY><KeyID>4</KeyID></KEY>";
  struct Case {
    const char* name;
    std::string userKey;
    // Linking and taking a script are separate outcomes. The labelled firm key is not linked and
    // gets no list or label from the system, yet it still receives the script.
    bool linked;
    // 0 and -1 differ: 0 means the key still holds its own empty list, as with NoPunchThrough, and
    // -1 means it holds no list.
    int actions;  // of the key's first action list, -1 none
    bool copied;  // the list is a copy of the system key's
    bool script;
  } cases[] = {
      {"empty list is linked",
       "<KEY id=\"3\"><HARDKEY><KeyActionList id=\"12\"/></HARDKEY>"
       "<KeyID>9</KeyID></KEY>",
       true, 1, true, false},
      {"NoPunchThrough keeps its empty list",
       "<KEY id=\"3\"><HARDKEY><KeyActionList id=\"12\"/></HARDKEY><KeyID>9</KeyID>"
       "<NoPunchThrough/></KEY>",
       false, 0, false, false},
      {"own action keeps its list",
       "<KEY id=\"3\"><HARDKEY><KeyActionList id=\"11\"/></HARDKEY><KeyID>9</KeyID></KEY>", false,
       1, false, false},
      {"own GID is not linked",
       "<KEY id=\"3\"><HARDKEY><GID>5</GID></HARDKEY><KeyID>9</KeyID></KEY>", false, -1, false,
       false},
      {"no counterpart is left alone", "<KEY id=\"3\"><HARDKEY/><KeyID>77</KeyID></KEY>", false, -1,
       false, false},
      {"labelled firm key keeps its own but takes the script",
       "<KEY id=\"3\"><FIRMKEY><Label id=\"51\"/></FIRMKEY><KeyID>4</KeyID></KEY>", false, -1,
       false, true},
      {"unlabelled firm key is linked with label and script",
       "<KEY id=\"3\"><FIRMKEY/><KeyID>4</KeyID></KEY>", true, 1, true, true},
  };
  for (const Case& c : cases) {
    ElementsRead r = ReadElementsXml(
        LinkDoc("<Key id=\"1\"/><Key id=\"2\"/>", "<Key id=\"3\"/>", sysKeys + c.userKey));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reg->GetErrorText();
    ASSERT_TRUE(RunLinkPasses(*r.reg)) << c.name;
    HardKey* k = r.key(3);
    EXPECT_EQ(k->linked, c.linked) << c.name;
    if (c.actions < 0) {
      EXPECT_TRUE(k->actionLists.empty()) << c.name;
    } else {
      ASSERT_EQ(k->actionLists.size(), 1u) << c.name;
      EXPECT_EQ(static_cast<int>(k->actionLists[0]->actions.size()), c.actions) << c.name;
      // An inherited list must be a copy, so that the user key does not share the system key's
      // list object.
      EXPECT_EQ(k->actionLists[0]->isCopy, c.copied ? 1 : 0) << c.name;
    }
    EXPECT_EQ(k->script != nullptr, c.script) << c.name;
    // Hard keys take no labels, so the label check is limited to linked firm keys. Its text must
    // be the system's "Sys", again as a copy.
    if (k->isFirm() && c.linked) {
      ASSERT_EQ(k->labels.size(), 1u);
      EXPECT_EQ(k->labels[0]->text(), "Sys");
      EXPECT_EQ(k->labels[0]->isCopy, 1);
    }
  }
}

TEST(LinkPasses, FirmKeyLinkedButtons) {
  // Key 4 and item 2 carry the same number, but FirmKey5 reads as 16 while its key has KeyID 30.
  // The pair checks that the pass translates between the two numberings and does not merely
  // compare them.
  const std::string keys =
      "<KEY id=\"3\"><FIRMKEY/><KeyID>30</KeyID></KEY><KEY id=\"4\"><FIRMKEY/><KeyID>4</KeyID>"
      "</KEY>";
  const std::string items =
      "<ITEM id=\"1\"><BUTTON/><SystemObject>FirmKey5</SystemObject></ITEM>"
      "<ITEM id=\"2\"><BUTTON><GID>4</GID></BUTTON></ITEM>";
  ElementsRead r = ReadElementsXml(LinkDoc("", "<Key id=\"3\"/><Key id=\"4\"/>", keys, items,
                                           "<Item id=\"1\"/><Item id=\"2\"/>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  ASSERT_TRUE(RunLinkPasses(*r.reg));
  EXPECT_EQ(r.key(3)->linkedItem, r.item(1));
  EXPECT_EQ(r.key(4)->linkedItem, r.item(2));

  // On the system module's second page the same item changes nothing; without a
  // system module nothing is linked.
  ElementsRead second = ReadElementsXml(LinkDoc("", "<Key id=\"3\"/>", keys, items, ""));
  ASSERT_TRUE(second.ok);
  ASSERT_TRUE(RunLinkPasses(*second.reg));
  EXPECT_EQ(second.key(3)->linkedItem, nullptr);
}

TEST(ImageProgress, MovesFromTenTowardsAHundredPerConvertedImage) {
  // Declared before the registry, which is given its address, so that it is destroyed after it.
  std::atomic<int> published{0};
  ObjectRegistry reg(&published);
  // The share of each conversion depends on the number of bitmaps, so all four are registered
  // before the first one is reported.
  for (uint32_t id = 1; id <= 4; ++id) reg.GetOrCreateBitmap(id, true);
  // Progress is 10 + 90 * done / 4 with the fraction dropped: 32.5 becomes 32, then 55, 77.5
  // becomes 77, and the last image lands on exactly 100.
  const int expected[] = {32, 55, 77, 100};
  for (int want : expected) {
    reg.ImageConverted();
    EXPECT_EQ(reg.GetProgress(), want);
    // The outside counter must follow at every step, not just at the end, since a reader may watch
    // it while the work runs.
    EXPECT_EQ(published.load(), want);
  }
}
