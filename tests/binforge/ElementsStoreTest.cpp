// The records of items, keys, action lists, actions, extenders, images and sounds
// in the binary, checked byte by byte where the layout matters.
#include <gtest/gtest.h>

#include "ImageFiles.h"
#include "TestUtil.h"
#include "raycode/RayCode.h"

using namespace bftest;
using binforge::Layout;

namespace {

// A user configuration with one device (module 2, extender 1 port 6) whose page 3
// lists the given items; keys, actions and lists as given.
std::string DeviceDoc(const std::string& lists, const std::string& pageItems,
                      const std::string& moduleExtra = "") {
  // `pageItems` holds the page's references to items, and their order is the index PageItem takes.
  // Module 2 is the only device, so it is the first element of the root's device array.
  return UserDoc(lists + "<Pages><PAGE id=\"3\">" + pageItems +
                     "</PAGE></Pages><Modules><MODULE id=\"2\"><FirstPage id=\"3\"/>"
                     "<Extender id=\"1\"/><Port id=\"6\"/>" +
                     moduleExtra + "</MODULE></Modules>",
                 "<Device id=\"2\"/>");
}

// The root lies at offset 0 and its field 32 leads to the device array. An array has 8 header
// bytes, so its first element is at +8; the helpers below rely on the same rule.
uint32_t DeviceModule(const Compiled& c) {
  const uint32_t acts = Get32(c.image, 32);
  return Get32(c.image, acts + 8);
}
// Field 12 of the module is its page array; the first element there is page 3 of DeviceDoc.
uint32_t FirstPage(const Compiled& c) {
  const uint32_t m = DeviceModule(c);
  return Get32(c.image, Get32(c.image, m + 12) + 8);
}
// `n` counts from 0 and is not checked against the array's count: item 1 is read at `arr + 12`.
uint32_t PageItem(const Compiled& c, int n) {
  const uint32_t arr = Get32(c.image, FirstPage(c) + 12);
  return Get32(c.image, arr + 8 + 4 * static_cast<uint32_t>(n));
}
// The first action of a button's first action list.
uint32_t FirstAction(const Compiled& c, uint32_t button) {
  // Two hops: field 48 of the button is the action list record, whose field 4 is the array of
  // actions.
  const uint32_t list = Get32(c.image, button + 48);
  return Get32(c.image, Get32(c.image, list + 4) + 8);
}

// Port 6 is an infrared port and the one DeviceDoc's module names, so an IR code without an
// extender of its own can take both from the module. Port 7 has no kind.
const char* kExtender =
    "<Extenders><EXTENDER id=\"1\"><ADVANCEDEXTENDER><ExtenderId>X1</ExtenderId>"
    "<IPAddress>10.1.2.3</IPAddress><Port id=\"6\"><IRPort/></Port><Port id=\"7\"/>"
    "</ADVANCEDEXTENDER></EXTENDER></Extenders>";

}  // namespace

// Sends one richly filled button and one panel through the compiler and reads each field back at
// its offset. Both items name bitmap 9, whose file does not exist, which shows that a missing
// picture does not fail the compile.
TEST(StoreElements, ButtonWithImagesActionsAndScript) {
  const fs::path dir = TestDir();
  const std::string xml = DeviceDoc(
      std::string(kExtender) +
          "<Actions><ACTION id=\"1\"><IRCODE><BASICIRCODE><Code>0000 0073 0000 0001 0020 0020"
          "</Code><Name id=\"8\"/></BASICIRCODE></IRCODE></ACTION></Actions>"
          "<ActionLists><ACTIONLIST id=\"4\"><Action id=\"1\"/></ACTIONLIST></ActionLists>"
          "<Strings><STRING id=\"8\"><Value>Power</Value></STRING></Strings>"
          "<Items><ITEM id=\"5\"><BUTTON><Toggle/><Position>10 20</Position>"
          "<Dimension>30 40</Dimension><BGColorPressed>1 2 3</BGColorPressed>"
          "<BitmapPressed id=\"9\"/><ActionList id=\"4\"/><Label id=\"8\"/><GID>2</GID>"
          "<ScriptName>go</ScriptName><Script>x()</Script><ActiveScript/><Font>Arial 12</Font>"
          "</BUTTON><Hidden>true</Hidden><TextAlignment>RIGHT TOP</TextAlignment></ITEM>"
          "<ITEM id=\"6\"><PANEL><Bitmap id=\"9\"/><NoFill/></PANEL></ITEM></Items>"
          "<Bitmaps><BITMAP id=\"9\"><FileName>missing.bmp</FileName></BITMAP></Bitmaps>",
      "<Item id=\"5\"/><Item id=\"6\"/>");
  const Compiled c = Compile(dir, xml);
  // Stops the test here on failure, since everything below indexes into the image.
  ASSERT_TRUE(c.ok) << c.error;
  const auto& img = c.image;
  const uint32_t b = PageItem(c, 0);
  EXPECT_EQ(Get16(img, b), 501);
  EXPECT_EQ(img[b + 2], 1);
  // Of each pair, the second number is stored first: position "10 20" gives 20 at offset 20 and 10
  // at 22, and dimension "30 40" gives 40, then 30.
  EXPECT_EQ(Get16(img, b + 20), 20) << "y first";
  EXPECT_EQ(Get16(img, b + 22), 10);
  EXPECT_EQ(Get16(img, b + 24), 40);
  EXPECT_EQ(Get16(img, b + 26), 30);
  // Three settings share one byte: 1 for hidden, 2 shifted by 1 for right and 1 shifted by 3 for
  // top, together 13.
  EXPECT_EQ(img[b + 32], 1 | (2 << 1) | (1 << 3)) << "hidden, right, top";
  EXPECT_EQ(img[b + 36], 1) << "toggle";
  EXPECT_EQ(Get16(img, b + 38), 2);
  // The color "1 2 3" is stored as the bytes 01 02 03, which read as a little-endian number gives
  // 0x030201.
  EXPECT_EQ(Get32(img, b + 44), 0x030201u);
  EXPECT_EQ(Get16(img, Get32(img, b + 8)), 106);
  EXPECT_EQ(Get16(img, Get32(img, b + 56)), 107);
  // Image array: first normal (none), first pressed, no enumeration images.
  const uint32_t arr = Get32(img, b + 28);
  // The button record takes 60 bytes, so its image array must follow without a gap.
  EXPECT_EQ(arr, b + 60);
  EXPECT_EQ(Get16(img, arr + 4), 200);
  ASSERT_EQ(Get16(img, arr + 6), 2);
  EXPECT_EQ(Get32(img, arr + 8), 0u);
  // A missing file is left out: no record, and nothing refers to it.
  EXPECT_EQ(Get32(img, arr + 12), 0u) << "a missing file";
  // The panel shows the same picture: no reference either.
  const uint32_t panel = PageItem(c, 1);
  EXPECT_EQ(img[panel + 36], 1);
  EXPECT_EQ(Get32(img, Get32(img, panel + 28) + 8), 0u);
  // The IR code: ECF bytes, the module's extender and port, its name.
  const uint32_t ir = FirstAction(c, b);
  EXPECT_EQ(Get16(img, ir), 351);
  EXPECT_EQ(img[ir + 16], IR_FORMAT_ECF);
  const uint32_t ext = Get32(img, ir + 8);
  EXPECT_EQ(Get16(img, ext), 402);
  // The action names no port; 6 comes from the module.
  EXPECT_EQ(img[ir + 12], 6);
  EXPECT_EQ(Get16(img, Get32(img, ir + 4)), 100);
  const uint16_t len = Get16(img, ir + 18);
  // An empty code would leave nothing to validate, so the test stops before the bytes are copied.
  ASSERT_GT(len, 0);
  std::vector<uint8_t> code(img.begin() + Get32(img, ir + 20),
                            img.begin() + Get32(img, ir + 20) + len);
  IrData d{IR_FORMAT_ECF, len, code.data()};
  EXPECT_EQ(IsValidIRCode(&d), 1);
  // The extender: identifier, address, advanced, two ports.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[ext + 8])), "10.1.2.3");
  EXPECT_EQ(img[ext + 28], 1);
  const uint32_t ports = Get32(img, ext + 24);
  // Both ports must be there before their elements are read at +8 and +12.
  ASSERT_EQ(Get16(img, ports + 6), 2);
  const uint32_t p6 = Get32(img, ports + 8), p7 = Get32(img, ports + 12);
  EXPECT_EQ(img[p6 + 4], 4);
  EXPECT_EQ(Get16(img, p6 + 6), 6);
  EXPECT_EQ(img[p7 + 4], 0) << "a port without kind";
}

// Covers where the 16-bit value at offset 24 comes from and when the module's extender applies. A
// duration of 7 wins over 3 repeats, WhilePressed gives 0 despite the repeats, repeats alone give
// 3, and neither gives 0. An extender with id 0 in the action keeps the module's from being used.
TEST(StoreElements, IrCodeRepeatBytesAndExtenders) {
  struct Case {
    const char* duration;
    const char* extender;
    uint16_t bytes24;
    bool moduleExtender;
  } cases[] = {
      {"<Duration>7</Duration><NrRepeats>3</NrRepeats>", "", 7, true},
      {"<WhilePressed/><NrRepeats>3</NrRepeats>", "", 0, true},
      {"<NrRepeats>3</NrRepeats>", "<Extender id=\"0\"/>", 3, false},
      {"", "", 0, true},
  };
  for (const Case& cs : cases) {
    const std::string xml = DeviceDoc(
        std::string(kExtender) + "<Actions><ACTION id=\"1\"><IRCODE><BASICIRCODE><Duration>" +
            cs.duration + "</Duration><Code>garbage</Code>" + cs.extender +
            "</BASICIRCODE></IRCODE></ACTION></Actions><ActionLists><ACTIONLIST id=\"4\">"
            "<Action id=\"1\"/></ACTIONLIST></ActionLists><Items><ITEM id=\"5\"><BUTTON>"
            "<ActionList id=\"4\"/></BUTTON></ITEM></Items>",
        "<Item id=\"5\"/>");
    const Compiled c = Compile(TestDir(), xml);
    ASSERT_TRUE(c.ok) << c.error;
    const uint32_t ir = FirstAction(c, PageItem(c, 0));
    EXPECT_EQ(Get16(c.image, ir + 24), cs.bytes24) << cs.duration;
    // A code text that cannot be read is no compile error; the record is written with length 0.
    EXPECT_EQ(Get16(c.image, ir + 18), 0) << "garbage text: the code has no bytes";
    EXPECT_EQ(Get32(c.image, ir + 8) != 0, cs.moduleExtender) << cs.duration;
  }
}

// Wraps each action in the same one-button document and compares selected bytes of its record.
// Relays and delays have 0 at offset 12 without an extender, even though the module names port 6,
// and 0xFF when they name an extender but no port.
TEST(StoreElements, ActionRecords) {
  // The bytes follow from the input: the delay 300 is 0x012C, so 0x2C comes first and then 1.
  // Brand "102" is read as hexadecimal, giving 02 01, and function "a" gives 10. The serial text
  // holds a backslash and an r, which become the single byte 0x0D, so its length at offset 34 is 2
  // and the command starts at 48, right behind the fixed part.
  struct Case {
    const char* action;
    uint16_t type;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // offset, value
  } cases[] = {
      {"<RELAY><Command><Open/></Command></RELAY>", 355, {{16, 3}, {17, 0}, {12, 0}}},
      {"<RELAY><Command><Close/></Command></RELAY>", 355, {{16, 3}, {17, 1}}},
      {"<RELAY><Command><Toggle/></Command></RELAY>", 355, {{16, 4}, {17, 0}}},
      {"<RELAY/>", 355, {{16, 0}, {17, 0}}},
      {"<RELAY><Extender id=\"1\"/></RELAY>", 355, {{12, 0xFF}}},  // no port: 0xFF
      {"<DELAY>300<Extender id=\"1\"/></DELAY>", 306, {{12, 0xFF}, {16, 0x2C}, {17, 1}}},
      {"<DELAY>300</DELAY>", 306, {{12, 0}, {16, 0x2C}}},
      {"<KEYALIAS/>", 303, {{8, 0xFF}}},
      {"<SPECIALACTION>FirmKey5</SPECIALACTION>", 304, {{4, 16}}},
      {"<POWERSENSE><END/></POWERSENSE>", 356, {{16, 1}}},
      {"<RS232><Speed>115200</Speed><Parity>Even</Parity><CommandString>A\\r</CommandString>"
       "<RepeatDelay>9</RepeatDelay></RS232>",
       354,
       {{16, 11}, {17, 3}, {18, 1}, {32, 9}, {34, 2}, {48, 0x41}, {49, 0x0D}}},
      {"<UEICODE><UDP_ZMTBrandID>102</UDP_ZMTBrandID><UDP_ZMTDeviceID>5</UDP_ZMTDeviceID>"
       "<UDP_FunctionID>a</UDP_FunctionID><Duration><Duration>4</Duration></Duration></UEICODE>",
       352,
       {{16, 0x02}, {17, 0x01}, {20, 5}, {21, 10}, {22, 4}}},
  };
  for (const Case& cs : cases) {
    const std::string xml = DeviceDoc(
        std::string(kExtender) + "<Actions><ACTION id=\"1\">" + cs.action +
            "</ACTION></Actions><ActionLists><ACTIONLIST id=\"4\"><Action id=\"1\"/></ACTIONLIST>"
            "</ActionLists><Items><ITEM id=\"5\"><BUTTON><ActionList id=\"4\"/></BUTTON></ITEM>"
            "</Items>",
        "<Item id=\"5\"/>");
    const Compiled c = Compile(TestDir(), xml);
    ASSERT_TRUE(c.ok) << c.error;
    const uint32_t a = FirstAction(c, PageItem(c, 0));
    EXPECT_EQ(Get16(c.image, a), cs.type) << cs.action;
    // Bytes not listed in a case are not compared, so a case states only what its action is about.
    for (const auto& [off, v] : cs.bytes)
      EXPECT_EQ(c.image[a + off], v) << cs.action << " @" << off;
  }
}

// A power sense test adds records behind the action, and the segment size shows how many. On gives
// 24 + 24 = 48 bytes for records 356 and 355; Off puts a 357 of 28 bytes first, which leaves room
// for a 355 behind it: 24 + 28 + 24 = 76. Without a test the action stands alone with 24.
TEST(StoreElements, PowerSenseChains) {
  struct Case {
    const char* test;
    uint16_t next;
    uint32_t actionsSize;
  } cases[] = {
      {"<Test id=\"0\"><On/></Test>", 355, 48},
      {"<Test id=\"0\"><Off/></Test>", 357, 76},
      {"", 0, 24},
  };
  for (const Case& cs : cases) {
    const std::string xml =
        DeviceDoc(std::string("<Actions><ACTION id=\"1\"><POWERSENSE>") + cs.test +
                      "<START/></POWERSENSE></ACTION></Actions><ActionLists><ACTIONLIST id=\"4\">"
                      "<Action id=\"1\"/></ACTIONLIST></ActionLists><Items><ITEM id=\"5\"><BUTTON>"
                      "<ActionList id=\"4\"/></BUTTON></ITEM></Items>",
                  "<Item id=\"5\"/>");
    const Compiled c = Compile(TestDir(), xml);
    ASSERT_TRUE(c.ok) << c.error;
    const uint32_t a = FirstAction(c, PageItem(c, 0));
    EXPECT_EQ(c.layout.size[binforge::SEG_ACTIONS], cs.actionsSize) << cs.test;
    const uint32_t next = Get32(c.image, a + 20);
    // Without a next record the type counts as 0; reading at offset 0 would give the type of the
    // root instead.
    EXPECT_EQ(next ? Get16(c.image, next) : 0, cs.next) << cs.test;
  }
}

// The system module's key 1 and the device's key 2 share KeyID 4, but key 2 is empty. Whatever its
// record holds beyond the number must therefore come from the system key or from the button that
// names a firm key as its system object.
TEST(StoreElements, KeysAndFirmKeyLinks) {
  const std::string xml = UserDoc(
      "<Actions><ACTION id=\"1\"><DELAY>1</DELAY></ACTION></Actions>"
      "<ActionLists><ACTIONLIST id=\"4\"><Action id=\"1\"/></ACTIONLIST></ActionLists>"
      "<Strings><STRING id=\"8\"><Value>Menu</Value></STRING></Strings>"
      "<Items><ITEM id=\"5\"><BUTTON/><SystemObject>FirmKey1</SystemObject></ITEM></Items>"
      "<Keys><KEY id=\"1\"><FIRMKEY><Label id=\"8\"/><KeyActionList id=\"4\"/></FIRMKEY>"
      "<KeyID>4</KeyID></KEY><KEY id=\"2\"><FIRMKEY/><KeyID>4</KeyID></KEY>"
      "<KEY id=\"3\"><HARDKEY><GID>7</GID><Script>s</Script><ActiveScript/></HARDKEY>"
      "<KeyID>9</KeyID></KEY></Keys>"
      "<Pages><PAGE id=\"1\"><Item id=\"5\"/><Key id=\"1\"/><Key id=\"3\"/></PAGE>"
      "<PAGE id=\"2\"><Key id=\"2\"/></PAGE></Pages>"
      "<Modules><MODULE id=\"1\"><FirstPage id=\"1\"/><Key id=\"1\"/></MODULE>"
      "<MODULE id=\"2\"><FirstPage id=\"2\"/><Key id=\"2\"/><Key id=\"3\"/></MODULE></Modules>",
      "<SystemModule id=\"1\"/><Device id=\"2\"/>");
  const Compiled c = Compile(TestDir(), xml);
  ASSERT_TRUE(c.ok) << c.error;
  const auto& img = c.image;
  const uint32_t m2 = DeviceModule(c);
  const uint32_t keys = Get32(img, m2 + 8);
  // Keys 2 and 3 keep their order from the document: the firm key comes first, the hard key
  // second.
  ASSERT_EQ(Get16(img, keys + 6), 2);
  const uint32_t fk = Get32(img, keys + 8), hk = Get32(img, keys + 12);
  EXPECT_EQ(Get16(img, fk), 176);
  EXPECT_EQ(img[fk + 2], 2);
  EXPECT_EQ(img[fk + 4], 4);
  // Inherited: a copy of the system key's list and label, and the linked button.
  const uint32_t list = Get32(img, fk + 8);
  // Must stop here on 0, since the next line would otherwise follow offsets read from the root
  // record.
  ASSERT_NE(list, 0u);
  EXPECT_EQ(Get16(img, Get32(img, Get32(img, list + 4) + 8)), 306);
  EXPECT_EQ(Get16(img, Get32(img, fk + 12)), 100);
  const uint32_t button = Get32(img, fk + 16);
  EXPECT_EQ(Get16(img, button), 501);
  EXPECT_EQ(Get16(img, hk), 175);
  EXPECT_EQ(img[hk + 2], 1);
  EXPECT_EQ(img[hk + 4], 9);
  EXPECT_EQ(Get16(img, hk + 6), 7);
  EXPECT_EQ(Get16(img, Get32(img, hk + 12)), 107);
  // A page lists firm keys only.
  const uint32_t p1 = Get32(img, Get32(img, Get32(img, 28) + 12) + 8);
  EXPECT_EQ(Get16(img, Get32(img, p1 + 16) + 6), 1);
}

// Only module 1 is listed as a device; module 2 gets into the same array through Next. Module 3 is
// the home activity, found at field 24 of the root, and serves as the case with nearly everything
// left out.
TEST(StoreElements, OutsideSystemActivities) {
  const std::string xml = UserDoc(
      "<Strings><STRING id=\"5\"><Value>Scene A</Value></STRING></Strings>"
      "<Modules><MODULE id=\"1\"><Type><Lutron><Scene id=\"4\"><Name id=\"5\"/></Scene>"
      "<Scene id=\"9\"/></Lutron></Type><Next id=\"2\"/></MODULE>"
      "<MODULE id=\"2\"><Hidden>true</Hidden><Type><IMerge><IPAddress>192.168.100.200</IPAddress>"
      "<MediaType>Pictures</MediaType><OutputZone>Z</OutputZone></IMerge></Type></MODULE>"
      "<MODULE id=\"3\"><Type><Escient/></Type><Next id=\"4\"/></MODULE>"
      "<MODULE id=\"4\"/></Modules>",
      "<Device id=\"1\"/><Home id=\"3\"/>");
  const Compiled c = Compile(TestDir(), xml);
  ASSERT_TRUE(c.ok) << c.error;
  const auto& img = c.image;
  const uint32_t acts = Get32(img, 32);
  const uint32_t lut = Get32(img, acts + 8), ce = Get32(img, acts + 12);
  EXPECT_EQ(Get16(img, lut), 406);
  EXPECT_EQ(img[lut + 2], 0);
  const uint32_t numbers = Get32(img, lut + 32);
  // The array holds the scene ids 4 and 9 themselves, not offsets, which is why CheckImage must
  // not follow them.
  ASSERT_EQ(Get16(img, numbers + 6), 2);
  EXPECT_EQ(Get32(img, numbers + 8), 4u);
  EXPECT_EQ(Get32(img, numbers + 12), 9u);
  // Only scene 4 has a name, so the name array has one element although there are two scenes.
  EXPECT_EQ(Get16(img, Get32(img, lut + 28) + 6), 1);
  EXPECT_EQ(Get16(img, ce), 405);
  EXPECT_EQ(img[ce + 2], 2);
  EXPECT_EQ(img[ce + 16], 8 | 0x10);
  // The string is built up to the first zero byte, so this also proves that an address of 15
  // characters is still zero-ended in its field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[ce + 20])), "192.168.100.200");
  EXPECT_NE(Get32(img, ce + 48), 0u) << "IMerge output zone";
  const uint32_t home = Get32(img, 24);
  EXPECT_EQ(img[home + 16], 1) << "media type 1 when none is named";
  EXPECT_EQ(Get32(img, home + 48), 0u);
}

// Three actions name sounds without an extension: two spell the same file differently and one
// names a file that does not exist. The file is called Beep.wav, so both case and extension must
// be bridged to find it.
TEST(StoreElements, SoundsAreStoredOncePerFile) {
  const fs::path dir = TestDir();
  const fs::path program = dir / "program";
  fs::create_directories(program / "Sounds");
  WriteText(program / "Sounds" / "Beep.wav", "RIFF1234WAVE");
  const std::string xml = DeviceDoc(
      "<Actions><ACTION id=\"1\"><SOUNDACTION><FileName>BEEP</FileName><Duration>4</Duration>"
      "</SOUNDACTION></ACTION><ACTION id=\"2\"><SOUNDACTION><FileName>beep</FileName>"
      "</SOUNDACTION></ACTION><ACTION id=\"3\"><SOUNDACTION><FileName>gone</FileName>"
      "</SOUNDACTION></ACTION></Actions><ActionLists><ACTIONLIST id=\"4\"><Action id=\"1\"/>"
      "<Action id=\"2\"/><Action id=\"3\"/></ACTIONLIST></ActionLists><Items><ITEM id=\"5\">"
      "<BUTTON><ActionList id=\"4\"/></BUTTON></ITEM></Items>",
      "<Item id=\"5\"/>");
  const Compiled c = Compile(dir, xml, false, "out.cf", &program);
  ASSERT_TRUE(c.ok) << c.error;
  const auto& img = c.image;
  const uint32_t list = Get32(img, PageItem(c, 0) + 48);
  const uint32_t arr = Get32(img, list + 4);
  const uint32_t a1 = Get32(img, arr + 8), a2 = Get32(img, arr + 12), a3 = Get32(img, arr + 16);
  const uint32_t s1 = Get32(img, a1 + 4);
  // Equal offsets mean that both actions share one sound record and the data is in the image once.
  EXPECT_EQ(s1, Get32(img, a2 + 4)) << "names matched ignoring case find one file";
  // The 12 bytes of the file are counted without padding, and they start right after the 12-byte
  // record.
  EXPECT_EQ(Get32(img, s1 + 4), 12u);
  EXPECT_EQ(Get32(img, s1 + 8), s1 + 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[s1 + 12]), 12), "RIFF1234WAVE");
  const uint32_t s3 = Get32(img, a3 + 4);
  // A file that is not found does not fail the compile; length and data offset simply read 0.
  EXPECT_EQ(Get32(img, s3 + 4), 0u) << "a missing sound file";
  EXPECT_EQ(Get32(img, s3 + 8), 0u);
}

// A configuration written by hand in the shape our XML writer gives, with every
// action kind: it compiles, and every IR code ends up as valid ECF bytes.
TEST(StoreElements, WholeConfigurationFixture) {
  const fs::path dir = TestDir();
  fs::create_directories(dir / "Bitmaps");
  // Both pictures are written before compiling, in the Bitmaps folder beside the output. The
  // largest color value is 95 * 2 = 190, so the casts lose nothing.
  WriteText(dir / "Bitmaps" / "icon.bmp", MakeBmp24(96, 96, [](uint32_t x, uint32_t y) {
              return Rgba{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 40, 255};
            }));
  WriteText(dir / "Bitmaps" / "back.bmp", MakeBmp24(64, 48, [](uint32_t x, uint32_t) {
              return Rgba{0, 0, static_cast<uint8_t>(x < 32 ? 0 : 200), 255};
            }));
  const Compiled c =
      Compile(dir, ReadText(fs::path(KP_BINFORGE_FIXTURES) / "full_config.xml"), true);
  ASSERT_TRUE(c.ok) << c.error;
  int irCodes = 0;
  // The walk serves to find records by type, so the counts below cover what can be reached from
  // the root.
  const CheckReport report = CheckImage(c.image, &c.layout);
  for (const auto& [at, type] : report.records) {
    if (type != 351) continue;
    ++irCodes;
    const uint16_t len = Get16(c.image, at + 18);
    // The message gives the offset of the record, as the loop runs over many of them.
    ASSERT_GT(len, 0) << "IR code at " << at;
    std::vector<uint8_t> code(c.image.begin() + Get32(c.image, at + 20),
                              c.image.begin() + Get32(c.image, at + 20) + len);
    IrData d{IR_FORMAT_ECF, len, code.data()};
    EXPECT_EQ(c.image[at + 16], IR_FORMAT_ECF);
    EXPECT_EQ(GetIRType(&d), IR_FORMAT_ECF);
    EXPECT_EQ(IsValidIRCode(&d), 1);
  }
  EXPECT_GE(irCodes, 3) << "two codes, one also copied by key inheritance";
  int images = 0;
  for (const auto& [at, type] : report.records) {
    if (type != 202) continue;
    ++images;
    EXPECT_GT(Get32(c.image, at + 4), 0u) << "image at " << at;
  }
  // One record for each bitmap written above, no matter how many items show it.
  EXPECT_EQ(images, 2);
  const std::string dump = ReadText(dir / "out.txt");
  // The colon before and the line end after each label make it match as a whole, so PNGIMAGE is
  // not satisfied by a longer label that starts the same way.
  for (const char* label : {"BUTTON", "FIRMKEY", "IRCODEDATA", "PNGIMAGE", "IMAGEDATA", "Extender",
                            "EXTENDERPORTARRAY", "SERIALACTIONCOMMAND", "ACTIONLISTACTIONARRAY"})
    EXPECT_NE(dump.find(std::string(":") + label + "\n"), std::string::npos) << label;
}

// Covers a loop of one item, a loop of two and a long chain without a loop, which must all end in
// an error instead of endless recursion. The chain fails at item 65, so 64 nested items pass. Item
// 200 names an item 201 that does not exist, but the error comes long before it is reached.
TEST(StoreElements, ItemsThatReachThemselvesAreErrors) {
  std::string deep = "<Items>";
  for (int i = 1; i <= 200; ++i)
    deep += "<ITEM id=\"" + std::to_string(i) + "\"><SYSTEMCHECKBOX><ButtonRef id=\"" +
            std::to_string(i + 1) + "\"/></SYSTEMCHECKBOX></ITEM>";
  deep += "</Items>";
  struct Case {
    const char* name;
    std::string items;
    const char* error;
  } cases[] = {
      {"scroll bar names itself",
       "<Items><ITEM id=\"1\"><SCROLLBAR><UpLeftButton id=\"1\"/></SCROLLBAR></ITEM></Items>",
       "Item with id = 1 refers back to itself or nests items too deeply.\n"},
      {"two check boxes name each other",
       "<Items><ITEM id=\"1\"><SYSTEMCHECKBOX><ButtonRef id=\"2\"/></SYSTEMCHECKBOX></ITEM>"
       "<ITEM id=\"2\"><SYSTEMCHECKBOX><ButtonRef id=\"1\"/></SYSTEMCHECKBOX></ITEM></Items>",
       "Item with id = 1 refers back to itself or nests items too deeply.\n"},
      {"a chain of 200 check boxes", deep,
       "Item with id = 65 refers back to itself or nests items too deeply.\n"},
  };
  for (const Case& c : cases) {
    const Compiled r = Compile(TestDir(), DeviceDoc(c.items, "<Item id=\"1\"/>"));
    EXPECT_FALSE(r.ok) << c.name;
    // The whole text is compared, so exactly one error line is expected, not one for each level of
    // nesting.
    EXPECT_EQ(r.error, c.error) << c.name;
  }
}
