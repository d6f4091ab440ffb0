// Reading and writing the XML configuration: round trips, hand-written
// files in the compiler's vocabulary and the previous generation's, and
// input that must be refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <algorithm>

#include "FilesTestUtil.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"

using namespace filestest;
namespace fs = std::filesystem;

namespace {

// The loop starts at 1, so the zero byte is left out. Escaping must leave only printable ASCII,
// and unescaping must give back the same 255 bytes. The fixed examples below then pin how the
// decoder treats forms the encoder need not produce.
TEST(MarkweaveText, EscapesRoundTripAllBytes) {
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  std::string escaped = markweave::EscapeText(all);
  // Checks both bounds because char may be signed: a byte above 0x7F is then negative and fails
  // the lower bound, and otherwise it fails the upper one.
  for (char c : escaped) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
  EXPECT_EQ(markweave::UnescapeText(escaped), all);
  // The compiler's form: any character after the backslash is skipped.
  EXPECT_EQ(markweave::UnescapeText("My\\x41Net"), "MyANet");
  // At most two hexadecimal digits are taken: z is skipped, FF becomes one byte, and b stays text
  // although it is a hexadecimal digit too. The expected literal is split because C++ would
  // otherwise read \xFFb as a single escape.
  EXPECT_EQ(markweave::UnescapeText("a\\zFFb"),
            "a\xFF"
            "b");
  // Cut short by the end of the text: only the digits that are there.
  EXPECT_EQ(markweave::UnescapeText("A\\x4"), "A\x04");
  // A lone backslash at the end decodes to a zero byte. The expected string needs its explicit
  // length of 2, since construction from a plain C string would stop at that byte.
  EXPECT_EQ(markweave::UnescapeText("A\\"), std::string("A\0", 2));
}

TEST(MarkweaveText, CodePageConversionBothWays) {
  std::string cp;
  // Covers every byte from 0x20 up, including the few that code page 1252 leaves unassigned, such
  // as 0x81. Those must survive the trip through UTF-8 as well.
  for (int i = 0x20; i < 256; ++i) cp += static_cast<char>(i);
  std::string utf8 = markweave::Cp1252ToUtf8(cp);
  EXPECT_EQ(markweave::Utf8ToCp1252(utf8), cp);
  // 0x80 is the euro sign in code page 1252 and takes three bytes in UTF-8. A Latin-1 conversion
  // would give a control character here.
  EXPECT_EQ(markweave::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
  // A character the code page cannot hold, and broken UTF-8.
  EXPECT_EQ(markweave::Utf8ToCp1252("a\xE4\xB8\xAD"
                                    "b"),
            "a?b");
  // A lead byte whose continuation is cut off by the end of the text gives one question mark, just
  // as the complete three-byte character above does. Replacement goes by character and not by
  // byte.
  EXPECT_EQ(markweave::Utf8ToCp1252("a\xC3"), "a?");
}

// The factory answers an unknown version with a null pointer. A parser for dialect 3 exists but
// its Write returns false, so such files can be read and not produced.
TEST(MarkweaveFactory, VersionsAndReadOnlyDialect) {
  CXmlParserFactory f;
  struct Case {
    int major, minor;
    bool exists, writes;
  };
  // Both minor versions 0 and 1 are known for majors 3 and 4. The rows 4.2, 5.0 and 2.0 lie just
  // outside that range and must give no parser.
  const Case cases[] = {{4, 1, true, true},  {4, 0, true, true},   {3, 0, true, false},
                        {3, 1, true, false}, {4, 2, false, false}, {5, 0, false, false},
                        {2, 0, false, false}};
  fs::path folder = Folder("factory");
  for (const Case& c : cases) {
    auto p = f.CreateXmlParser(c.major, c.minor);
    ASSERT_EQ(p != nullptr, c.exists) << c.major << "." << c.minor;
    if (!p) continue;
    CDataManager m;
    m.PostLoad();
    // Calls the parser directly with a full path instead of going through CDataManager::Save, so
    // the result is the dialect's own answer.
    EXPECT_EQ(p->Write((folder / "out.xml").string(), &m, nullptr), c.writes);
  }
}

// Save and Load each create a fresh 4.1 parser, so no parser state passes from writing to reading.
// Only the folder returned by Save links the two.
class RoundTrip : public ::testing::Test {
 protected:
  fs::path Save(CDataManager& m, const std::string& name) {
    fs::path f = Folder(name);
    auto p = Parser41();
    // A failure is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value. The fourth argument asks for compaction of deleted elements, and the last text ends
    // up in the file as an XML comment.
    EXPECT_TRUE(m.Save(f.string(), "PanelCraft.xml", p.get(), true, "Kelvora Plus 1.0.9.0"))
        << m.GetLastFileError();
    return f;
  }
  void Load(CDataManager& m, const fs::path& f) {
    auto p = Parser41();
    // ASSERT leaves only this helper. The calling test goes on with whatever the manager then
    // holds.
    ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml")) << p->GetLastError();
  }
};

// Takes the model through three saves and two loads. Dump compares the models as text, so a
// property is covered here only if the dump shows it; the needles guard against a build that
// silently lacks one of the kinds.
TEST_F(RoundTrip, EveryKindSurvivesAndSecondWriteIsByteIdentical) {
  CDataManager m1;
  BuildFullConfiguration(m1, Folder("rt_src"));
  std::string d1 = Dump(m1);
  // The build really holds what the dump should compare.
  for (const char* needle : {"Lights type 4 hidden", "Dinner 3", "Inner panel", "group of 2",
                             "nopunch", "VOL+\r", "Television", "My\\Net", "Living <ext>"})
    EXPECT_NE(d1.find(needle), std::string::npos) << needle;
  fs::path f1 = Save(m1, "rt_1");
  CDataManager m2;
  Load(m2, f1);
  EXPECT_EQ(Dump(m2), d1);
  fs::path f2 = Save(m2, "rt_2");
  CDataManager m3;
  Load(m3, f2);
  EXPECT_EQ(Dump(m3), d1);
  fs::path f3 = Save(m3, "rt_3");
  // Compares the second and third files, both written from models that had themselves been loaded.
  // The first file comes from the built model and is checked only through the dump of what it
  // loads into.
  EXPECT_EQ(ReadText(f2 / "PanelCraft.xml"), ReadText(f3 / "PanelCraft.xml"));
  // The images were written beside the file and read back.
  EXPECT_TRUE(fs::exists(f3 / "Bitmaps" / "Bitmap_id1.bmp"));
  EXPECT_TRUE(fs::exists(f3 / "Bitmaps" / "Bitmap_id2.bmp"));
  EXPECT_EQ(m3.GetImageCount(), 2);
}

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector and no
// failure at this point, so a wrong name shows up later as a missing picture.
std::vector<std::uint8_t> ImageFixture(const char* name) {
  std::ifstream in(fs::path(KP_MODEL_IMAGES) / name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A project holding a JPEG and a GIF picture saves them as BMP data under
// their ".bmp" names, and opens again with both.
TEST_F(RoundTrip, JpegAndGifPicturesSaveAsBmpAndOpenAgain) {
  CDataManager m1;
  // The callback supplies the bytes for each picture by index. The bytes stand under the builder's
  // own file names, so a JPEG can sit in a file ending in .bmp and its type has to come from the
  // content.
  BuildFullConfiguration(m1, Folder("jg_src"), [](int i) {
    return ImageFixture(i == 0 ? "progressive.jpg" : "transparent.gif");
  });
  ASSERT_EQ(m1.GetImageCount(), 2);
  const std::string d1 = Dump(m1);
  fs::path f = Save(m1, "jg_1");
  CDataManager m2;
  Load(m2, f);
  ASSERT_EQ(m2.GetImageCount(), 2);
  EXPECT_TRUE(m2.GetDroppedImages().empty());
  for (int i = 0; i < 2; ++i) {
    const CImageSource* s = m2.GetImageProperty(i)->GetImageSource();
    ASSERT_NE(s, nullptr);
    // The type is checked on the reloaded model, where it tells what the saved file holds. In the
    // first manager the pictures came from JPEG and GIF bytes.
    EXPECT_EQ(s->GetImageType(), IMAGETYPE_BMP);
    EXPECT_EQ(s->GetSize(), (tagDimension{16, 8}));
  }
  // Both under ".bmp" names, none under the names of their first types.
  int bmps = 0;
  // Walks everything in the folder, so a stray file with another extension fails the test even
  // when both expected pictures are there.
  for (const auto& e : fs::directory_iterator(f / "Bitmaps")) {
    EXPECT_EQ(e.path().extension(), ".bmp") << e.path();
    ++bmps;
  }
  EXPECT_EQ(bmps, 2);
}

// A damaged picture is left out with its reason; the rest of the project
// opens and saves.
TEST_F(RoundTrip, ADamagedJpegIsLeftOutAndTheRestSaves) {
  CDataManager m1;
  // The capture must exist before the build, because the message about the damaged picture is
  // logged while the build reads its images.
  modeltest::LogCapture log;
  const fs::path src = Folder("dj_src");
  BuildFullConfiguration(m1, src, [](int i) {
    return i == 0 ? ImageFixture("damaged.jpg") : MakeBmp(5, 5, 24, 0x405060);
  });
  // One of the two pictures is dropped and the build still finishes. The dropped list and the log
  // both have to name the one that is gone.
  EXPECT_EQ(m1.GetImageCount(), 1);
  ASSERT_EQ(m1.GetDroppedImages().size(), 1u);
  // rfind with start position 0 matches only at the beginning, so this is a prefix test. The name
  // and the kind of damage are fixed, while the detail that follows in the brackets may vary.
  EXPECT_EQ(m1.GetDroppedImages()[0].rfind(".\\Bitmaps\\a.bmp (JPEG data is damaged", 0), 0u)
      << m1.GetDroppedImages()[0];
  // The log names the picture by its full path, whereas the dropped list uses the name relative to
  // the project.
  EXPECT_GE(log.Count((src / "Bitmaps" / "a.bmp").string()), 1);
  fs::path f = Save(m1, "dj_1");
  CDataManager m2;
  Load(m2, f);
  EXPECT_EQ(m2.GetImageCount(), 1);
}

// Saves a project with hard keys, derives a second file that has an empty label in them, and loads
// both. Both must give the same model as the original, and neither may log a label warning.
TEST_F(RoundTrip, HardKeysSaveAndOpenWithoutLabelWarnings) {
  CDataManager m1;
  BuildFullConfiguration(m1, Folder("hk_src"));
  // Starts after the build, so that only messages from saving and loading are counted.
  modeltest::LogCapture log;
  fs::path f = Save(m1, "hk_1");
  std::string xml = ReadText(f / "PanelCraft.xml");
  ASSERT_NE(xml.find("<HARDKEY>"), std::string::npos);
  // Files of earlier versions carried an empty label for every hard key.
  std::string older;
  std::size_t at = 0;
  // Each pass copies the text up to the next key, then the key's block with or without the added
  // label, and leaves the position at the closing tag. The space in the search text keeps it from
  // matching any longer element name that starts the same way.
  for (std::size_t key = xml.find("<KEY ", at); key != std::string::npos;
       key = xml.find("<KEY ", at)) {
    const std::size_t close = xml.find("</KEY>", key);
    std::string block = xml.substr(key, close - key);
    if (block.find("<HARDKEY>") != std::string::npos) {
      const std::size_t type = block.find("</ActionType>");
      // 13 is the length of the closing ActionType tag, so the label goes in directly after it. A
      // hard key without that tag is copied unchanged.
      if (type != std::string::npos) block.insert(type + 13, "<Label></Label>");
    }
    older += xml.substr(at, key - at) + block;
    at = close;
  }
  // Adds what follows the last key, beginning with its closing tag. Without this the file would be
  // cut off and refused as malformed.
  older += xml.substr(at);
  // Proves that at least one label went in. Otherwise the second load would only repeat the first
  // and show nothing about older files.
  ASSERT_TRUE(older.size() > xml.size());
  WriteText(f / "Older.xml", older);
  CDataManager m2, m3;
  Load(m2, f);
  auto p = Parser41();
  ASSERT_TRUE(m3.Load(p.get(), f.string(), "Older.xml")) << p->GetLastError();
  // (Counted before the dumps below, which ask every key for its label.)
  EXPECT_EQ(log.Count("Label for a Hard Key"), 0) << log.Text();
  EXPECT_EQ(Dump(m2), Dump(m1));
  EXPECT_EQ(Dump(m3), Dump(m1));
}

TEST_F(RoundTrip, WriterEmitsCompilerVocabulary) {
  CDataManager m;
  BuildFullConfiguration(m, Folder("voc_src"));
  fs::path f = Save(m, "voc");
  // The checks look at the raw text because spelling, order and escaping are lost once the file is
  // parsed. Two layers of escaping show up: the backslash in My\Net is written as \x5C by the text
  // encoder, while the brackets and quotes of the extender name become XML entities.
  std::string xml = ReadText(f / "PanelCraft.xml");
  // Definitions before their users, as the compiler needs.
  auto at = [&](const char* s) { return xml.find(s); };
  EXPECT_LT(at("<Strings>"), at("<Actions>"));
  EXPECT_LT(at("<Actions>"), at("<ActionLists>"));
  EXPECT_LT(at("<ActionLists>"), at("<Items>"));
  EXPECT_LT(at("<Items>"), at("<Keys>"));
  EXPECT_LT(at("<Keys>"), at("<Pages>"));
  EXPECT_LT(at("<Pages>"), at("<Modules>"));
  EXPECT_NE(at("<!--Kelvora Plus 1.0.9.0-->"), std::string::npos);
  EXPECT_NE(at("<ConfigurationFile Mode=\"STANDARD\" Version=\"4\">"), std::string::npos);
  // Value names rather than numbers, escaped and converted texts.
  for (const char* needle :
       {"<Language>French</Language>", "<TimeFormat>24H</TimeFormat>", "<Mode>Managed</Mode>",
        "<Encryption>WPA</Encryption>", "<Parity>Odd</Parity>", "<SSID>My\\x5CNet</SSID>",
        "<Value>Play \\xBB now</Value>", "<Position>10 20</Position>",
        "<TextColor>1 2 3</TextColor>", "<Font>Taviro 13</Font>", "<TIMESTATUS/>",
        "<SystemObject>Clock</SystemObject>", "<TextAlignment>LEFT BOTTOM</TextAlignment>",
        "<ExtenderName>Living &lt;ext&gt; &amp; &quot;co&quot;</ExtenderName>", "<Toggle/>",
        "<NoPunchThrough/>", "<Lutron>", "<NoTransparency/>",
        "<UDP_FunctionID>1234</UDP_FunctionID>"})
    EXPECT_NE(at(needle), std::string::npos) << needle;
  // No indentation inside text elements.
  EXPECT_EQ(at("<Value>\n"), std::string::npos);
}

// The compiler tells a pass phrase from a hexadecimal key by the element
// name alone: format 1 is the phrase, 0 the key. A file without the
// editor's exact values still reads back the same format.
TEST_F(RoundTrip, WifiKeyFormatPicksTheElementTheCompilerReads) {
  // Each row pairs a format number with the exact element it must produce. The same phrase is used
  // in both, so only the element name differs.
  struct Case {
    int keyFormat;
    const char* element;
  };
  for (const Case& c :
       {Case{1, "<PassPhrase>phrase 1234</PassPhrase>"}, Case{0, "<HexKey>phrase 1234</HexKey>"}}) {
    SCOPED_TRACE(c.element);
    CDataManager m;
    BuildFullConfiguration(m, Folder("key_src"));
    IXmlControlPanelSettings* s = m.GetControlPanelSettings(nullptr);
    // This is a copy of the settings. Changes to it reach the model only through the
    // SetWifiSettings call below.
    tagWifiSettings w = s->GetWifiSettings();
    w.keyFormat = c.keyFormat;
    w.passPhrase = "phrase 1234";
    s->SetWifiSettings(w);
    fs::path f = Save(m, "key_" + std::to_string(c.keyFormat));
    std::string xml = ReadText(f / "PanelCraft.xml");
    EXPECT_NE(xml.find(c.element), std::string::npos);
    // Without the exact values the element name alone decides.
    const std::size_t from = xml.find("<EditorData>", xml.find("</WiFi-Settings>"));
    // The search began at the end of the wireless settings, so this is the first editor block
    // after them and not one belonging to an earlier element. Stopping here also keeps npos out of
    // the erase below.
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = xml.find("</EditorData>", from);
    // Adds 13, the length of the closing EditorData tag, so that the tag goes as well and the XML
    // stays well formed.
    xml.erase(from, to + 13 - from);
    WriteText(f / "PanelCraft.xml", xml);
    CDataManager back;
    Load(back, f);
    tagWifiSettings r = back.GetControlPanelSettings(nullptr)->GetWifiSettings();
    EXPECT_EQ(r.keyFormat, c.keyFormat);
    EXPECT_EQ(r.passPhrase, "phrase 1234");
  }
}

TEST_F(RoundTrip, ProgressIsReported) {
  CDataManager m;
  BuildFullConfiguration(m, Folder("progress_src"));
  fs::path f = Save(m, "progress");
  // Starts at 0 so that a GetStatus that writes nothing fails the test. The status is still
  // readable after the operation has returned.
  int percent = 0;
  std::string text;
  m.GetStatus(percent, text);
  EXPECT_EQ(percent, 100);
  CDataManager m2;
  Load(m2, f);
  m2.GetStatus(percent, text);
  EXPECT_EQ(text, "Configuration read");
}

// Runs the same deletion with and without compaction. The file must be free of the deleted device
// both times; what differs is whether the manager in memory still keeps it.
TEST_F(RoundTrip, DeletedDevicesAreNeverWrittenAndGoWithCompaction) {
  for (bool compact : {false, true}) {
    CDataManager m;
    BuildFullConfiguration(m, Folder("compact_src"));
    CDeviceElement* lights = m.GetDeviceAt(1, true);
    ASSERT_EQ(lights->GetLabelText(), "Lights");
    m.DeleteDevice(lights);
    fs::path f = Folder("compact");
    auto p = Parser41();
    ASSERT_TRUE(m.Save(f.string(), "PanelCraft.xml", p.get(), compact, nullptr));
    // Deleting only marks the device. Counting deleted ones too gives 2 after a plain save, and 1
    // after a compacting save has removed it for good.
    EXPECT_EQ(m.GetDeviceCountEx(true), compact ? 1 : 2);
    CDataManager back;
    Load(back, f);
    ASSERT_EQ(back.GetDeviceCount(), 1);
    EXPECT_EQ(back.GetDevice(0, nullptr)->GetLabel(), "Television");
    // The jump to the deleted device's page is written without its target.
    EXPECT_EQ(ReadText(f / "PanelCraft.xml").find("Lights"), std::string::npos);
  }
}

// ---- hand-written files ----

const char* kCompilerFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ConfigurationFile Mode="STANDARD" Version="4">
  <Modules>
    <MODULE id="100"><Name id="1"/><FirstPage id="10"/><Next id="101"/><Key id="7"/></MODULE>
    <MODULE id="101"><Name id="2"/><Hidden>true</Hidden><FirstPage id="11"/></MODULE>
    <MODULE id="102"><Name id="3"/><FirstPage id="12"/></MODULE>
    <MODULE id="103"><Name id="3"/></MODULE>
  </Modules>
  <Strings>
    <STRING id="1"><ReadOnly>false</ReadOnly><Value>Living room</Value></STRING>
    <STRING id="2"><Value>Caf\x01\xE9</Value></STRING>
    <STRING id="3"><Value>Home</Value></STRING>
    <STRING id="4"><Value>Play</Value></STRING>
  </Strings>
  <Bitmaps>
    <BITMAP id="5"><FileName>.\Bitmaps\one.bmp</FileName><NoTransparency/></BITMAP>
    <BITMAP id="6"><FileName>./Bitmaps/two.bmp</FileName><RGBTransparency>1 2 3</RGBTransparency></BITMAP>
  </Bitmaps>
  <Actions>
    <ACTION id="1"><DELAY>250</DELAY></ACTION>
    <ACTION id="2"><JUMPALIAS><ModuleRef id="101"/><PageRef id="11"/></JUMPALIAS></ACTION>
  </Actions>
  <ActionLists><ACTIONLIST id="3"><Action id="1"/><Action id="2"/></ACTIONLIST></ActionLists>
  <Items>
    <ITEM id="20"><BUTTON><Normal/><Position>5 6</Position><Dimension>50 60</Dimension>
      <BitmapNormal id="5"/><BitmapPressed id="6"/><Label id="4"/><ActionList id="3"/></BUTTON>
      <TextAlignment>RIGHT TOP</TextAlignment><SystemObject>firmkey2</SystemObject><Unknown><Deep/></Unknown></ITEM>
  </Items>
  <Keys><KEY id="7"><HARDKEY><GID>401</GID></HARDKEY><KeyID>8</KeyID></KEY></Keys>
  <Pages>
    <PAGE id="10"><Name id="1"/><Item id="20"/><ScriptName>m\x41in</ScriptName><RepeatScript>5</RepeatScript></PAGE>
    <PAGE id="11"><Name id="2"/></PAGE>
    <PAGE id="12"><Name id="3"/></PAGE>
  </Pages>
  <Roots><ROOT id="1">
    <UserCF><Home id="102"/><Device id="100"/><SystemModule id="103"/></UserCF>
    <ControlPanelSettings><Language>German</Language><TimeFormat>24H</TimeFormat>
      <WiFi-Settings><SSID>My\x41Net</SSID><Mode>AdHoc</Mode>
        <IPConfiguration><FixedIP><Address>192.168.100.20</Address></FixedIP></IPConfiguration>
      </WiFi-Settings></ControlPanelSettings>
  </ROOT></Roots>
</ConfigurationFile>
)";

// The modules stand first in this file and point at strings, pages and keys defined further down,
// so references may be resolved only once the definitions are known. The unknown element inside
// the item must be passed over.
TEST(HandWritten, CompilerVocabularyWithForwardReferencesAndBothSeparators) {
  fs::path f = Folder("hand_compiler");
  WriteText(f / "PanelCraft.xml", kCompilerFile);
  WriteFile(f / "Bitmaps" / "one.bmp", MakeBmp(4, 4, 24, 0x112233));
  WriteFile(f / "Bitmaps" / "two.bmp", MakeBmp(3, 3, 24, 0x445566));
  CDataManager m;
  auto p = Parser41();
  ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml")) << p->GetLastError();
  // The root names module 100, whose Next leads to 101, which makes two devices. Modules 102 and
  // 103 are the home and system devices and are not counted.
  ASSERT_EQ(m.GetDeviceCount(), 2);
  EXPECT_EQ(m.GetDevice(0, nullptr)->GetLabel(), "Living room");
  // The file holds the escapes as text, since the literal is raw. The label holds the two decoded
  // bytes, 0x01 and 0xE9, in code page 1252 and not in UTF-8.
  EXPECT_EQ(m.GetDevice(1, nullptr)->GetLabel(), "Caf\x01\xE9");
  EXPECT_TRUE(m.GetDevice(1, nullptr)->IsHidden());
  EXPECT_EQ(m.GetHomeDevice(nullptr)->GetLabel(), "Home");
  // One picture is named with backslashes and the other with forward slashes. Both must be found
  // in the same folder.
  EXPECT_EQ(m.GetImageCount(), 2);
  IXmlPage* page = m.GetDevice(0, nullptr)->GetPageXml(0);
  ASSERT_EQ(page->GetItemCount(), 1);
  EXPECT_EQ(page->GetTaviroScriptName(), "mAin");
  EXPECT_EQ(page->GetRepeatScript(), 5);
  auto* b = static_cast<IXmlButton*>(page->GetItem(0));
  EXPECT_EQ(b->GetLabel(), "Play");
  EXPECT_EQ(b->GetPosition(), tagPosition(5, 6));
  // The words become indexes: RIGHT is 2 across and TOP is 0 down. The dialect 3 test gives LEFT
  // as 0 and CENTER as 1.
  EXPECT_EQ(b->GetTextAlignment(), (tagTextAlignment{2, 0}));
  EXPECT_EQ(b->GetSystemObject(), SYSTEM_OBJECT_FIRMKEY2);
  auto* button = static_cast<CButtonElement*>(b);
  ASSERT_NE(button->GetImageSource(), nullptr);
  IXmlActionList* list = b->GetActionListInterface();
  ASSERT_NE(list, nullptr);
  // The list refers to action 1, the delay, and then action 2, the jump. The unchecked cast below
  // relies on this order, with the jump at index 1.
  ASSERT_EQ(list->GetActionCount(), 2);
  auto* jump = static_cast<IXmlAliasAction*>(list->GetAction(1, nullptr));
  ASSERT_NE(jump->GetDeviceXml(), nullptr);
  EXPECT_EQ(jump->GetDeviceXml()->GetLabel(), "Caf\x01\xE9");
  IXmlControlPanelSettings* s = m.GetControlPanelSettings(nullptr);
  EXPECT_EQ(s->GetLanguage(), 1);
  EXPECT_EQ(s->GetTimeSettings().timeFormat, 1);
  EXPECT_EQ(s->GetWifiSettings().networkName, "MyANet");
  // The file gives a FixedIP block, which reads as address mode 0 together with its four address
  // parts.
  EXPECT_EQ(s->GetWifiSettings().addressMode, 0);
  EXPECT_EQ(s->GetWifiSettings().fixedIp.ipAddress, tagIpAddress(192, 168, 100, 20));
}

// What the legacy translator writes for the previous generation (dialect 3,
// and the wrapped values of dialect 2).
const char* kDialect3File =
    R"(<?xml version="1.0" encoding="UTF-8"?><!--written by Kadexport --><ConfigurationFile Mode="STANDARD" Version="3">
<Strings><STRING id="1"><Value>Old TV</Value></STRING><STRING id="2"><Value>Page</Value></STRING></Strings>
<Items><ITEM id="5"><PANEL>
<Position>1 2</Position><Dimension>30 40</Dimension><TextColor>17 34 51</TextColor>
<Font><NameSize>STANDARD 12</NameSize></Font><Label id="2"/>
</PANEL>
<ReadOnly>false</ReadOnly><Hidden>false</Hidden><TextAlignment><HorizontalVerticalAlignment>LEFT CENTER</HorizontalVerticalAlignment></TextAlignment></ITEM></Items>
<Pages><PAGE id="3"><Name id="2"/><Item id="5"/></PAGE></Pages>
<Modules><MODULE id="9"><Name id="1"/><FirstPage id="3"/></MODULE></Modules>
<Roots><ROOT id="1"><UserCF><Device id="9"/></UserCF></ROOT></Roots>
</ConfigurationFile>)";

TEST(HandWritten, PreviousGenerationDialect) {
  fs::path f = Folder("hand_d3");
  WriteText(f / "PanelCraft.xml", kDialect3File);
  CDataManager m;
  // Asks for the 3.0 parser explicitly. The version attribute in the file does not choose the
  // parser; the caller does.
  auto p = CXmlParserFactory().CreateXmlParser(3, 0);
  ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml")) << p->GetLastError();
  ASSERT_EQ(m.GetDeviceCount(), 1);
  IXmlDevice* d = m.GetDevice(0, nullptr);
  EXPECT_EQ(d->GetLabel(), "Old TV");
  auto* panel = static_cast<IXmlPanel*>(d->GetPageXml(0)->GetItem(0));
  EXPECT_EQ(panel->GetLabel(), "Page");
  EXPECT_EQ(panel->GetDimension(), (tagDimension{30, 40}));
  // The file gives three colour parts, 17 34 51, and the model has a fourth in front, which is
  // filled in as 255.
  EXPECT_EQ(panel->GetTextColor(), tagColor(255, 17, 34, 51));
  // Name and size come wrapped in one NameSize element and are split into the word and the number
  // 12. The alignment below is wrapped in the same way.
  EXPECT_EQ(panel->GetFont(), (tagFont{"STANDARD", 12}));
  EXPECT_EQ(panel->GetTextAlignment(), (tagTextAlignment{0, 1}));
  // The system and home devices a previous-generation file lacks are made.
  EXPECT_NE(m.GetSystemDevice(nullptr), nullptr);
  EXPECT_NE(m.GetHomeDevice(nullptr), nullptr);
}

// ---- refused input ----

struct BadCase {
  // Serves both as folder suffix and as the name of the test case, so it must be unique and made
  // of letters and digits, as GoogleTest requires.
  const char* name;
  std::string xml;
  const char* error;  // part of the error text
};

// Leaves out the mode and version attributes. Several tests load such files with success, so a
// refusal in the cases below comes from the body and not from the bare root element.
std::string Wrap(const std::string& body) {
  return "<?xml version=\"1.0\"?><ConfigurationFile>" + body + "</ConfigurationFile>";
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Calls Read on the parser alone, without CDataManager::Load, so the manager shows exactly what
// the read itself did. It must still have no devices at all, not even a system device.
TEST_P(BadInput, RefusedWithClearErrorAndNothingBuilt) {
  const BadCase& c = GetParam();
  fs::path f = Folder(std::string("bad_") + c.name);
  WriteText(f / "PanelCraft.xml", c.xml);
  CDataManager m;
  auto p = Parser41();
  EXPECT_FALSE(p->Read((f / "PanelCraft.xml").string(), &m));
  EXPECT_NE(p->GetLastError().find(c.error), std::string::npos) << p->GetLastError();
  // Refused before the first builder call.
  EXPECT_EQ(m.GetDeviceCountEx(true), 0);
  EXPECT_EQ(m.GetSystemDevicePtr(), nullptr);
  // The model left behind by a refused read is empty, and PostLoad has to run on it without
  // trouble.
  m.PostLoad();
}

// The rules behind the cases: no document type at all, even one that expands to a mere 32
// characters; an id once per kind; one owner per element; no group inside itself. Ids of different
// kinds may coincide, as in the case where an action and a list both have id 1. In the cycle case
// every item has just one owner and no page is involved, so counting owners alone would not find
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"malformed", "<?xml version=\"1.0\"?><ConfigurationFile><Modules>",
                "Malformed XML"},
        BadCase{"root", "<?xml version=\"1.0\"?><Configuration/>", "root element"},
        BadCase{"empty", "", "Malformed XML"},
        BadCase{"dtd",
                "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaa\"><!ENTITY b "
                "\"&a;&a;&a;&a;\">]><ConfigurationFile><Strings><STRING id=\"1\"><Value>&b;</"
                "Value></STRING></Strings></ConfigurationFile>",
                "document type"},
        BadCase{"external",
                "<?xml version=\"1.0\"?><!DOCTYPE c SYSTEM "
                "\"http://example.invalid/x.dtd\"><ConfigurationFile/>",
                "document type"},
        BadCase{"twice", Wrap("<Modules><MODULE id=\"4\"/><MODULE id=\"4\"/></Modules>"),
                "module with id 4 is defined twice"},
        BadCase{"twiceapart",
                Wrap("<Modules><MODULE id=\"4\"/><MODULE id=\"5\"/><MODULE id=\"4\"/>"
                     "</Modules>"),
                "module with id 4 is defined twice"},
        BadCase{"itemtwice",
                Wrap("<Items><ITEM id=\"1\"><BUTTON/></ITEM></Items><Pages><PAGE id=\"1\"><Item "
                     "id=\"1\"/></PAGE><PAGE id=\"2\"><Item id=\"1\"/></PAGE></Pages>"),
                "item with id 1 belongs to two owners"},
        BadCase{"groupitemtwice",
                Wrap("<Items><ITEM id=\"1\"><FRAME><Item id=\"3\"/></FRAME></ITEM><ITEM "
                     "id=\"2\"><FRAME><Item id=\"3\"/></FRAME></ITEM><ITEM id=\"3\"><BUTTON/>"
                     "</ITEM></Items>"),
                "item with id 3 belongs to two owners"},
        BadCase{"buttonandkeylist",
                Wrap("<ActionLists><ACTIONLIST id=\"5\"/></ActionLists><Items><ITEM id=\"1\">"
                     "<BUTTON><ActionList id=\"5\"/></BUTTON></ITEM></Items><Keys><KEY "
                     "id=\"2\"><HARDKEY><KeyActionList id=\"5\"/></HARDKEY></KEY></Keys>"),
                "action list with id 5 belongs to two owners"},
        BadCase{"cycle",
                Wrap("<Items><ITEM id=\"1\"><FRAME><Item id=\"2\"/></FRAME></ITEM><ITEM "
                     "id=\"2\"><FRAME><Item id=\"1\"/></FRAME></ITEM></Items>"),
                "contains itself"},
        BadCase{"selfgroup",
                Wrap("<Items><ITEM id=\"1\"><FRAME><Item id=\"1\"/></FRAME></ITEM></Items>"),
                "contains itself"},
        BadCase{"keytwice",
                Wrap("<Keys><KEY id=\"3\"><HARDKEY/></KEY></Keys><Modules><MODULE id=\"1\"><Key "
                     "id=\"3\"/></MODULE><MODULE id=\"2\"><Key id=\"3\"/></MODULE></Modules>"),
                "key with id 3 belongs to two owners"},
        BadCase{"actiontwice",
                Wrap("<Actions><ACTION id=\"1\"><DELAY>1</DELAY></ACTION></Actions><ActionLists>"
                     "<ACTIONLIST id=\"1\"><Action id=\"1\"/></ACTIONLIST><ACTIONLIST id=\"2\">"
                     "<Action id=\"1\"/></ACTIONLIST></ActionLists>"),
                "action with id 1 belongs to two owners"},
        BadCase{"systemhome",
                Wrap("<Modules><MODULE id=\"5\"/></Modules><Roots><ROOT id=\"1\"><UserCF>"
                     "<SystemModule id=\"5\"/><Home id=\"5\"/></UserCF></ROOT></Roots>"),
                "both the system and the home device"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// One parser serves both reads, so the second error text must replace the first.
TEST(BadInputFiles, MissingFileAndDeepNesting) {
  CDataManager m;
  auto p = Parser41();
  EXPECT_FALSE(p->Read((TestHome() / "no_such_file.xml").string(), &m));
  EXPECT_NE(p->GetLastError().find("Cannot open"), std::string::npos);
  // 50 MB of nested elements end at the parser's depth limit.
  fs::path f = Folder("deep");
  {
    std::ofstream out(f / "PanelCraft.xml", std::ios::binary);
    out << "<?xml version=\"1.0\"?><ConfigurationFile>";
    std::string chunk;
    for (int i = 0; i < 1000; ++i) chunk += "<a>";
    // 17000 chunks of 1000 three-byte tags make 51,000,000 bytes. Writing in chunks keeps only
    // 3000 bytes in memory.
    for (int i = 0; i < 17000; ++i) out << chunk;
  }
  // The inner block has closed the stream by now, so the size on disk is complete.
  EXPECT_GE(fs::file_size(f / "PanelCraft.xml"), 50u * 1000 * 1000);
  EXPECT_FALSE(p->Read((f / "PanelCraft.xml").string(), &m));
  EXPECT_NE(p->GetLastError().find("Malformed XML"), std::string::npos) << p->GetLastError();
}

// Pages 1 and 2 name each other as next, and so do modules 1 and 2. Following these links without
// remembering what was visited would never end.
TEST(Structure, LoopingChainsLoadEachElementOnce) {
  fs::path f = Folder("loops");
  WriteText(f / "PanelCraft.xml",
            Wrap("<Strings><STRING id=\"1\"><Value>x</Value></STRING></Strings>"
                 "<Pages><PAGE id=\"1\"><Next id=\"2\"/></PAGE><PAGE id=\"2\"><Next "
                 "id=\"1\"/></PAGE></Pages>"
                 "<Modules><MODULE id=\"1\"><FirstPage id=\"1\"/><Next id=\"2\"/></MODULE>"
                 "<MODULE id=\"2\"><Next id=\"1\"/></MODULE></Modules>"
                 "<Roots><ROOT id=\"1\"><UserCF><Device id=\"1\"/></UserCF></ROOT></Roots>"));
  CDataManager m;
  auto p = Parser41();
  ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml")) << p->GetLastError();
  EXPECT_EQ(m.GetDeviceCount(), 2);
  // The module names only its first page. The second is found through the page's Next, and the
  // link back to page 1 adds nothing.
  EXPECT_EQ(m.GetDevice(0, nullptr)->GetPageCountXml(), 2);
}

// Names are "STRING" texts found by id: in any order, in more than one
// list; of an id given twice, and of a string with two values, the last
// value counts; a string without a value leaves the one before; an id
// without a string names nothing.
TEST(Structure, StringsAreFoundByIdAndTheLastValueCounts) {
  fs::path f = Folder("strings");
  WriteText(f / "PanelCraft.xml",
            Wrap("<Strings><STRING id=\"7\"><Value>Seven</Value></STRING>"
                 "<STRING id=\"2\"><Value>first two</Value></STRING>"
                 "<STRING id=\"5\"><Value>Five a</Value><Value>Five b</Value></STRING>"
                 "<STRING id=\"2\"><Value>second two</Value></STRING>"
                 "<STRING id=\"7\"><ReadOnly>false</ReadOnly></STRING></Strings>"
                 "<Strings><STRING id=\"3\"><Value>Thr\\x45e</Value></STRING></Strings>"
                 "<Modules><MODULE id=\"1\"><Name id=\"2\"/><Next id=\"2\"/></MODULE>"
                 "<MODULE id=\"2\"><Name id=\"5\"/><Next id=\"3\"/></MODULE>"
                 "<MODULE id=\"3\"><Name id=\"7\"/><Next id=\"4\"/></MODULE>"
                 "<MODULE id=\"4\"><Name id=\"3\"/><Next id=\"5\"/></MODULE>"
                 "<MODULE id=\"5\"><Name id=\"9\"/></MODULE></Modules>"
                 "<Roots><ROOT id=\"1\"><UserCF><Device id=\"1\"/></UserCF></ROOT></Roots>"));
  CDataManager m;
  auto p = Parser41();
  ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml")) << p->GetLastError();
  // The modules are chained 1 to 5 through Next, so the device index follows the module id and the
  // labels can be compared in order.
  ASSERT_EQ(m.GetDeviceCount(), 5);
  // Traced by name id: 2 was redefined, 5 has two values and the later one wins, 7 keeps its text
  // because its second entry has no value, 3 comes from the second list with \x45 decoded to E,
  // and 9 has no string.
  const char* expected[] = {"second two", "Five b", "Seven", "ThrEe", ""};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.GetDevice(i, nullptr)->GetLabel(), expected[i]) << i;
}

// A page holding a chain of `depth` groups, each inside the one before,
// with a button in the innermost.
std::string NestedGroups(int depth) {
  // For depth 3, items 1, 2 and 3 are groups holding items 2, 3 and 4, and item 4 is the button.
  // The page refers to item 1 only.
  std::string items = "<Items>";
  // One level takes 47 characters plus two ids, which stays under 64 for ids of up to six digits.
  // The string therefore need not grow at depth 100000, and the cast makes the product a size_t.
  items.reserve(static_cast<std::size_t>(depth) * 64 + 256);
  for (int i = 1; i <= depth; ++i)
    items += "<ITEM id=\"" + std::to_string(i) + "\"><FRAME><Item id=\"" + std::to_string(i + 1) +
             "\"/></FRAME></ITEM>";
  items += "<ITEM id=\"" + std::to_string(depth + 1) + "\"><BUTTON/></ITEM></Items>";
  return Wrap(items +
              "<Pages><PAGE id=\"1\"><Item id=\"1\"/></PAGE></Pages>"
              "<Modules><MODULE id=\"1\"><FirstPage id=\"1\"/></MODULE></Modules>"
              "<Roots><ROOT id=\"1\"><UserCF><Device id=\"1\"/></UserCF></ROOT></Roots>");
}

// Takes the largest nesting depth among the items of the first page of the first device, or 0 for
// a page without items. The caller must have made sure that both exist.
int DeepestGroup(CDataManager& m) {
  CPageElement* page = m.GetDeviceAt(0, true)->GetPage(0, true);
  int deepest = 0;
  for (int i = 0; i < page->GetItemCount(true); ++i)
    deepest = std::max(deepest, GroupNestingDepth(page->GetItem(i, true)));
  return deepest;
}

// Groups nest as deep as the remote shows and no deeper: a deeper chain
// (a hostile file of a few hundred kilobytes once exhausted the stack) is
// refused with the reader's message, and the model is left usable.
TEST(Structure, GroupsNestNoDeeperThanTheRemoteShows) {
  struct Case {
    int depth;
    bool loads;
  };
  // Tests the exact limit, one level above it, and a depth far beyond it. The last one must be
  // refused without the check itself recursing through all the levels.
  for (const Case c :
       {Case{MAX_GROUP_NESTING, true}, Case{MAX_GROUP_NESTING + 1, false}, Case{100000, false}}) {
    SCOPED_TRACE(c.depth);
    fs::path f = Folder("nested_" + std::to_string(c.depth));
    WriteText(f / "PanelCraft.xml", NestedGroups(c.depth));
    CDataManager m;
    auto p = Parser41();
    EXPECT_EQ(m.Load(p.get(), f.string(), "PanelCraft.xml"), c.loads) << p->GetLastError();
    // Unlike a bare Read, Load leaves a system and a home device behind even when the file is
    // refused, so the manager can still be used.
    ASSERT_NE(m.GetSystemDevicePtr(), nullptr);
    ASSERT_NE(m.GetHomeDevicePtr(), nullptr);
    if (!c.loads) {
      EXPECT_NE(p->GetLastError().find("groups nest at most " + std::to_string(MAX_GROUP_NESTING)),
                std::string::npos)
          << p->GetLastError();
      EXPECT_EQ(m.GetDeviceCount(), 0);
      continue;
    }
    ASSERT_EQ(m.GetDeviceCount(), 1);
    // The depth is measured in the model, since a successful load alone would not show that levels
    // had been cut off.
    EXPECT_EQ(DeepestGroup(m), c.depth);
    // What loads saves and loads again whole.
    fs::path again = Folder("nested_again_" + std::to_string(c.depth));
    ASSERT_TRUE(m.Save(again.string(), "PanelCraft.xml", p.get(), true, nullptr))
        << m.GetLastFileError();
    CDataManager reread;
    ASSERT_TRUE(reread.Load(p.get(), again.string(), "PanelCraft.xml")) << p->GetLastError();
    EXPECT_EQ(DeepestGroup(reread), c.depth);
  }
}

// A null parser must be refused before anything is cleared, because a normal load replaces the
// contents. The equal dumps show that neither call touched the model.
TEST(Structure, NullParserLeavesModelAlone) {
  CDataManager m;
  BuildFullConfiguration(m, Folder("nullparser"));
  std::string before = Dump(m);
  EXPECT_FALSE(m.Load(nullptr, "x", "PanelCraft.xml"));
  EXPECT_FALSE(m.Merge(nullptr, "x", "PanelCraft.xml"));
  EXPECT_EQ(Dump(m), before);
}

TEST(Structure, ImageNamesOutsideTheProjectAreRefused) {
  fs::path f = Folder("outside/project");
  // A valid picture really exists at this place, so a refusal can only come from its location and
  // not from a missing or broken file.
  WriteFile(f.parent_path() / "secret.bmp", MakeBmp(4, 4, 24, 0x010101));
  WriteText(f / "PanelCraft.xml",
            Wrap("<Bitmaps><BITMAP id=\"1\"><FileName>..\\secret.bmp</FileName></BITMAP>"
                 "<BITMAP id=\"2\"><FileName>" +
                 (f.parent_path() / "secret.bmp").string() + "</FileName></BITMAP></Bitmaps>"));
  CDataManager m;
  auto p = Parser41();
  // Refused pictures do not make the load fail. They are missing from the model and listed among
  // the dropped images.
  EXPECT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml"));
  EXPECT_EQ(m.GetImageCount(), 0);
  // The load says what it left out, so the user can be told.
  std::vector<std::string> dropped = m.GetDroppedImages();
  std::sort(dropped.begin(), dropped.end());
  std::vector<std::string> expected = {
      "..\\secret.bmp (outside the project)",
      (f.parent_path() / "secret.bmp").string() + " (outside the project)"};
  // Both lists are sorted, since the order of the dropped images is not part of what is tested and
  // the position of the absolute path depends on where the test folder lies.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dropped, expected);
  // A missing picture inside the project is named with its own reason; a
  // later load starts a new list.
  WriteText(f / "PanelCraft.xml",
            Wrap("<Bitmaps><BITMAP id=\"1\"><FileName>.\\Bitmaps\\gone.bmp</FileName></BITMAP>"
                 "</Bitmaps>"));
  // Uses the same manager again. The two earlier entries must be gone from the list, leaving only
  // the new one.
  EXPECT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml"));
  EXPECT_EQ(m.GetDroppedImages(),
            std::vector<std::string>{".\\Bitmaps\\gone.bmp (missing or unreadable)"});
}

// ---- merge ----

TEST(MergeFiles, AddsDevicesKeepsRootAndResolvesOnlyWhatItAdded) {
  // Merge reads from a file, so the source model is saved first. The target uses small ids that
  // the merged file has as well, which makes any mix-up between the two sets of elements visible.
  fs::path src = Folder("merge_src");
  CDataManager other;
  BuildFullConfiguration(other, src);
  auto p = Parser41();
  fs::path saved = Folder("merge_file");
  ASSERT_TRUE(other.Save(saved.string(), "PanelCraft.xml", p.get(), true, nullptr));

  CDataManager m;
  fs::path f = Folder("merge_target");
  WriteText(
      f / "PanelCraft.xml",
      Wrap("<Strings><STRING id=\"1\"><Value>Mine</Value></STRING></Strings>"
           // Ids that the merged file uses too: a second resolution of this
           // device would take the merged file's page 1.
           "<Pages><PAGE id=\"1\"><Name id=\"1\"/></PAGE></Pages>"
           "<Modules><MODULE id=\"1\"><Name id=\"1\"/><FirstPage id=\"1\"/></MODULE></Modules>"
           "<Roots><ROOT id=\"1\"><UserCF><Device id=\"1\"/></UserCF>"
           "<ControlPanelSettings><Language>Dutch</Language></ControlPanelSettings>"
           "<EditorData><Name>Target</Name></EditorData></ROOT></Roots>"));
  ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml"));
  // These pointers are kept across the merge and compared afterwards. The existing elements must
  // stay the same objects and not be replaced by equal ones.
  IXmlDevice* system = m.GetSystemDevice(nullptr);
  IXmlDevice* home = m.GetHomeDevice(nullptr);
  IXmlDevice* mine = m.GetDevice(0, nullptr);
  ASSERT_EQ(mine->GetPageCountXml(), 1);
  IXmlPage* minePage = mine->GetPageXml(0);
  ASSERT_TRUE(m.Merge(p.get(), saved.string(), "PanelCraft.xml")) << p->GetLastError();
  // Target's own device, then the merged home device, then the merged chain.
  ASSERT_EQ(m.GetDeviceCount(), 4);
  EXPECT_EQ(m.GetDevice(0, nullptr), mine);
  ASSERT_EQ(mine->GetPageCountXml(), 1);
  EXPECT_EQ(mine->GetPageXml(0), minePage);
  EXPECT_EQ(minePage->GetLabel(), "Mine");
  // The target keeps its own home device, so the merged one comes in as an ordinary device. With
  // the target's own device and the two of the merged chain, that makes four.
  EXPECT_EQ(m.GetDevice(1, nullptr)->GetDeviceType(), DEVICETYPE_NORMAL);
  EXPECT_EQ(m.GetDevice(2, nullptr)->GetLabel(), "Television");
  EXPECT_EQ(m.GetSystemDevice(nullptr), system);
  EXPECT_EQ(m.GetHomeDevice(nullptr), home);
  // The name and the language come from the target's root. Dutch reads as 3, while the merged file
  // has French.
  EXPECT_EQ(m.GetName(), "Target");
  EXPECT_EQ(m.GetControlPanelSettings(nullptr)->GetLanguage(), 3);
  // Merged references point at merged elements.
  auto* tv = m.GetDevice(2, nullptr);
  auto* button = static_cast<IXmlButton*>(tv->GetPageXml(0)->GetItem(0));
  auto* jump =
      static_cast<IXmlAliasAction*>(button->GetActionListInterface()->GetAction(5, nullptr));
  // The action at index 5 jumps to the second device of the merged chain. Comparing pointers shows
  // that the reference was resolved to the merged element itself and not to one of the target with
  // the same id.
  EXPECT_EQ(jump->GetDeviceXml(), m.GetDevice(3, nullptr));
  // The target file lists no extenders, so both were brought in by the merge even though the rest
  // of the root was kept.
  EXPECT_EQ(m.GetExtenderCount(), 2);
  // The result saves and reads back.
  fs::path again = Folder("merge_again");
  ASSERT_TRUE(m.Save(again.string(), "PanelCraft.xml", p.get(), true, nullptr));
  CDataManager back;
  ASSERT_TRUE(back.Load(p.get(), again.string(), "PanelCraft.xml"));
  // Saving must give the combined elements ids that do not clash. Otherwise the reload would fail
  // or its dump would differ.
  EXPECT_EQ(Dump(back), Dump(m));
}

}  // namespace
