// Reading the XML configuration into records: the tag tree, ids, swallowed tags,
// text pieces, the settings and the device and page vocabulary.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "TestUtil.h"
#include "binforge/ObjectRegistry.h"
#include "binforge/TagHandlers.h"

using namespace binforge;
using bftest::Doc;

namespace {

// The registry sits behind a unique_ptr, so its address stays the same when ReadXml returns the
// struct by value. Keep the Read alive while using pointers obtained from it, since it owns the
// registry they were looked up in.
struct Read {
  std::unique_ptr<ObjectRegistry> reg = std::make_unique<ObjectRegistry>();
  bool ok = false;
  Module* module(uint32_t id) { return find<Module>(Kind::Module, id); }
  Page* page(uint32_t id) { return find<Page>(Kind::Page, id); }
  String* text(uint32_t id) { return find<String>(Kind::Text, id); }
  // Walks the list of one kind and returns the first record with this XML id, or null if there is
  // none. The downcast is unchecked, so T has to be the class stored under k; module, page and
  // text fix the right pairs. Ids are compared as unsigned, which is why the signed getXmlId is
  // cast.
  template <typename T>
  T* find(Kind k, uint32_t id) {
    for (CFObject* o : reg->List(k)) {
      if (static_cast<uint32_t>(o->getXmlId()) == id) return static_cast<T*>(o);
    }
    return nullptr;
  }
};

// Builds a new tag tree and a new registry for every call, so nothing read in one case can show up
// in the next. The tree dies on return; tests look only at the registry and at ok, which is false
// when the parse stopped with an error.
Read ReadXml(const std::string& xml) {
  Read r;
  std::unique_ptr<TagHandler> tree = BuildTagTree();
  r.ok = ParseConfigurationBuffer(xml, *tree, *r.reg);
  return r;
}

// Keeps the order of the label list, so a comparison checks the sequence of the labels as well as
// their ids.
std::vector<int32_t> LabelIds(const std::vector<String*>& labels) {
  std::vector<int32_t> ids;
  for (String* s : labels) ids.push_back(s->getXmlId());
  return ids;
}

// Walks the whole tree once for its totals, then probes single paths. The totals catch a tag that
// was added or dropped anywhere, the paths one that hangs under the wrong parent.
TEST(TagTree, EveryTagOfTheVocabularyHasItsPlace) {
  std::unique_ptr<TagHandler> root = BuildTagTree();
  ASSERT_EQ(root->name(), "ConfigurationFile");
  size_t handlers = 0;
  std::set<std::string> classes;
  // The lambda has to be a std::function captured by reference because it passes itself on to
  // forEachChild for the next level down.
  std::function<void(const TagHandler&)> walk = [&](const TagHandler& h) {
    ++handlers;
    classes.insert(h.handlerClass());
    h.forEachChild(walk);
  };
  walk(*root);
  // The root is counted too. There are fewer classes than handlers because one class can serve a
  // tag under several parents, as Name does below. A change to the vocabulary has to adjust both
  // numbers.
  EXPECT_EQ(handlers, 380u);
  EXPECT_EQ(classes.size(), 274u);
  const std::vector<std::vector<std::string>> paths = {
      {"Modules", "MODULE", "Type", "Lutron", "Scene", "Name"},
      {"Roots", "ROOT", "ControlPanelSettings", "WiFi-Settings", "IPConfiguration", "FixedIP",
       "DNS"},
      {"Items", "ITEM", "SCROLLBUTTON", "BUTTON", "Enumeration", "Bitmap"},
      {"Items", "ITEM", "STATUSFIELD", "WIFISTATUS"},
      {"Actions", "ACTION", "IRCODE", "MYDBCODE", "Duration", "NrRepeats"},
      {"Bitmaps", "BITMAP", "TransparentColorIndex"},
      {"Strings", "STRING", "Value"},
  };
  for (const auto& path : paths) {
    const TagHandler* h = root.get();
    for (const auto& tag : path) {
      h = h->child(tag);
      // This must be an ASSERT: the next round calls child() on h, so a missing tag has to end the
      // test here. The message names the first tag of the path that was not found.
      ASSERT_NE(h, nullptr) << tag;
    }
  }
  // The class name does not follow from the tag here: WIFISTATUS is handled by a class named after
  // WIFILEVELSTATUS.
  EXPECT_EQ(root->child("Items")
                ->child("ITEM")
                ->child("STATUSFIELD")
                ->child("WIFISTATUS")
                ->handlerClass(),
            "WIFILEVELSTATUSTagHandler");
  // A tag under two parents has a handler object of its own under each.
  EXPECT_NE(root->child("Modules")->child("MODULE")->child("Name"),
            root->child("Pages")->child("PAGE")->child("Name"));
  EXPECT_EQ(root->child("Modules")->child("MODULE")->child("Name")->handlerClass(),
            root->child("Pages")->child("PAGE")->child("Name")->handlerClass());
  EXPECT_EQ(root->child("name"), nullptr) << "tags are compared with case";
}

// An id comes from the leading digits of an element's first attribute: "7x" gives 7 and "x7" gives
// 0. An element without attributes keeps the id that was current before it, which is its parent's
// or, after a sibling with an id, that sibling's.
TEST(Reading, IdsAndTheirInheritance) {
  struct Case {
    const char* name;
    const char* module;
    uint32_t moduleId;
    // The ids expected in the module's label list. In the sibling case two Name elements both
    // resolve to 3, yet the list holds a single 3, so a label already present is not added again.
    std::vector<int32_t> labels;
  } cases[] = {
      {"child without attributes takes the parent's id",
       "<MODULE id=\"12\"><Name/></MODULE>",
       12,
       {12}},
      {"child with attributes takes its own",
       "<MODULE id=\"12\"><Name id=\"3\"/></MODULE>",
       12,
       {3}},
      {"later child takes the last sibling's id",
       "<MODULE id=\"12\"><Name id=\"3\"/><Name/></MODULE>",
       12,
       {3}},
      {"first attribute whatever its name",
       "<MODULE key=\"7x\"><Name other=\"4\"/></MODULE>",
       7,
       {4}},
      {"no digits give 0", "<MODULE id=\"x7\"><Name/></MODULE>", 0, {0}},
  };
  for (const auto& c : cases) {
    Read r = ReadXml(Doc(std::string("<Modules>") + c.module + "</Modules>"));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reg->GetErrorText();
    // The lookup itself checks the module's id, so a wrongly parsed id shows up as a null module
    // and has to stop the test before labels is read.
    Module* m = r.module(c.moduleId);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(LabelIds(m->labels), c.labels) << c.name;
  }
}

// Unknown tags are no error: each document must parse, and only the record counts show what was
// skipped. In the last case MODULE 1 vanishes with the unknown X around it while MODULE 3 behind
// it is read, so skipping ends exactly at the closing tag of X.
TEST(Reading, UnknownTagsAreSwallowedWithTheirContent) {
  struct Case {
    const char* name;
    const char* body;
    size_t modules;
    size_t texts;
  } cases[] = {
      {"list inside an unknown element", "<Foo><Modules><MODULE id=\"1\"/></Modules></Foo>", 0, 0},
      {"tag in another case", "<Modules><module id=\"1\"/></Modules>", 0, 0},
      {"child in another case", "<Modules><MODULE id=\"1\"><name id=\"2\"/></MODULE></Modules>", 1,
       0},
      {"known tag at the wrong place", "<Pages><MODULE id=\"1\"/></Pages>", 0, 0},
      {"deeply inside an unknown element",
       "<Modules><X><Y><MODULE id=\"1\"><Name id=\"2\"/></MODULE></Y></X><MODULE id=\"3\"/>"
       "</Modules>",
       1, 0},
  };
  for (const auto& c : cases) {
    Read r = ReadXml(Doc(c.body));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reg->GetErrorText();
    EXPECT_EQ(r.reg->Count(Kind::Module), c.modules) << c.name;
    // A Name creates a text record merely by referring to one, so a count of 0 proves that the
    // skipped element never reached its handler.
    EXPECT_EQ(r.reg->Count(Kind::Text), c.texts) << c.name;
  }
}

// libxml2 hands over text in pieces around entities, comments and CDATA sections;
// every value is applied from the whole text of its element.
TEST(Reading, TextInPiecesIsAppliedWhole) {
  Read r =
      ReadXml(Doc("<Strings><STRING id=\"1\"><Value>A&amp;B<!-- c -->C</Value></STRING></Strings>"
                  "<Roots><ROOT><UserCF/><ControlPanelSettings>"
                  "<Language>Ger<!-- split -->man</Language>"
                  "<WiFi-Settings><TimeOut><![CDATA[1]]>0</TimeOut></WiFi-Settings>"
                  "<UserAreaTop>3<!---->0 4&#48;0</UserAreaTop>"
                  "</ControlPanelSettings></ROOT></Roots>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  EXPECT_EQ(r.text(1)->text(), "A&BC");
  const Settings& s = r.reg->GetSettings();
  // "Ger" and "man" have to be joined before the lookup, as neither half is a language name;
  // German is stored as 1.
  EXPECT_EQ(s.language, 1);
  // The pieces "1" and "0" make 10 minutes, stored as 600 seconds. Applying them one by one would
  // end in a different value.
  EXPECT_EQ(s.wirelessTimeOut, 600);
  // Joined, the text is "30 400": the comment splits the first number and the character reference
  // &#48; supplies a zero inside the second.
  EXPECT_EQ(s.userAreaTop[0], 30);
  EXPECT_EQ(s.userAreaTop[1], 400);
}

// Keywords are compared with case: only "Off" among the spellings tried switches daylight saving
// off, and "True" does not count as true. Texts that are too long are cut without an error: an
// SSID of 40 characters keeps 32, a hex key of 70 keeps 63 and an address of 16 keeps 15.
TEST(Reading, SettingsConversions) {
  struct Case {
    const char* name;
    const char* xml;
    // A predicate instead of an expected value, because the cases look at fields of different
    // types and some at two fields at once. The user area case shows the cut to 16 bits: 65537
    // leaves 1 and -1 becomes 0xFFFF.
    std::function<bool(const Settings&)> check;
  } cases[] = {
      {"time-out in minutes", "<WiFi-Settings><TimeOut>5</TimeOut></WiFi-Settings>",
       [](const Settings& s) { return s.wirelessTimeOut == 300; }},
      {"time-out stops at the blank", "<WiFi-Settings><TimeOut>5 minutes</TimeOut></WiFi-Settings>",
       [](const Settings& s) { return s.wirelessTimeOut == 300; }},
      {"daylight off lower case", "<DayLightSavingTime>off</DayLightSavingTime>",
       [](const Settings& s) { return s.daylightSaving; }},
      {"daylight Off", "<DayLightSavingTime>Off</DayLightSavingTime>",
       [](const Settings& s) { return !s.daylightSaving; }},
      {"pick-up True", "<PickUpSensor>True</PickUpSensor>",
       [](const Settings& s) { return !s.pickUpSensor; }},
      {"pick-up true", "<PickUpSensor>true</PickUpSensor>",
       [](const Settings& s) { return s.pickUpSensor; }},
      {"user area pair", "<UserAreaTop>30 400</UserAreaTop>",
       [](const Settings& s) { return s.userAreaTop[0] == 30 && s.userAreaTop[1] == 400; }},
      {"user area one number", "<UserAreaBottom>30</UserAreaBottom>",
       [](const Settings& s) { return s.userAreaBottom[0] == 30 && s.userAreaBottom[1] == 0; }},
      {"user area cut to 16 bits", "<UserAreaTop>65537 -1</UserAreaTop>",
       [](const Settings& s) { return s.userAreaTop[0] == 1 && s.userAreaTop[1] == 0xFFFF; }},
      {"SSID of 40 characters",
       "<WiFi-Settings><SSID>0123456789012345678901234567890123456789</SSID></WiFi-Settings>",
       [](const Settings& s) { return s.ssid == "01234567890123456789012345678901"; }},
      {"SSID escaped", "<WiFi-Settings><SSID>My\\x41Net</SSID></WiFi-Settings>",
       [](const Settings& s) { return s.ssid == "MyANet"; }},
      {"hex key of 70 characters",
       "<WiFi-Settings><HexKey>0123456789012345678901234567890123456789012345678901234567890123"
       "456789</HexKey></WiFi-Settings>",
       [](const Settings& s) { return s.passKey->size() == 63; }},
      {"address of 15 characters",
       "<WiFi-Settings><IPConfiguration><FixedIP><Address>192.168.100.200</Address></FixedIP>"
       "</IPConfiguration></WiFi-Settings>",
       [](const Settings& s) { return s.fixedIp == "192.168.100.200" && s.addressingMode == 0; }},
      {"address of 16 characters",
       "<WiFi-Settings><IPConfiguration><FixedIP><Address>192.168.100.2001</Address></FixedIP>"
       "</IPConfiguration></WiFi-Settings>",
       [](const Settings& s) { return s.fixedIp == "192.168.100.200"; }},
      {"address first word",
       "<WiFi-Settings><IPConfiguration><FixedIP><DNS>10.0.0.1 main</DNS></FixedIP>"
       "</IPConfiguration></WiFi-Settings>",
       [](const Settings& s) { return s.dns == "10.0.0.1"; }},
      {"DHCP", "<WiFi-Settings><IPConfiguration><DHCP/></IPConfiguration></WiFi-Settings>",
       [](const Settings& s) { return s.addressingMode == 1; }},
      {"channel", "<WiFi-Settings><Channel>3</Channel></WiFi-Settings>",
       [](const Settings& s) { return s.wirelessChannel == 3; }},
      {"negative time zone", "<TimeZone>-5</TimeZone>",
       [](const Settings& s) { return s.timeZone == -5; }},
      {"volume level", "<GeneralVolume>Level4</GeneralVolume><ButtonVolume>x</ButtonVolume>",
       [](const Settings& s) { return s.generalVolume == 100 && s.keyVolume == 50; }},
      {"defaults", "",
       [](const Settings& s) {
         // With an empty fragment these are the values the settings start with. The SSID and
         // project name are absent, which is not the same as being present and empty.
         return s.daylightSaving && s.pickUpSensor && s.animationMode == 3 &&
                s.firmKeysBehaviour == 2 && s.cursorKeysBehaviour == 2 && s.timeZone == 0 &&
                !s.ssid && !s.projectName;
       }},
  };
  for (const auto& c : cases) {
    // The fragment goes inside a user root, the place where the tag tree expects
    // ControlPanelSettings.
    Read r = ReadXml(Doc(std::string("<Roots><ROOT><UserCF/><ControlPanelSettings>") + c.xml +
                         "</ControlPanelSettings></ROOT></Roots>"));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.reg->GetErrorText();
    EXPECT_TRUE(c.check(r.reg->GetSettings())) << c.name;
  }
}

// The two flags add up, whereas kind and type code are overwritten by whichever element comes
// last. With both present, the order alone decides between 151 and 152.
TEST(Reading, RootKinds) {
  struct Case {
    const char* root;
    uint8_t systemFlag, userFlag;
    // Stays at -1 when the root names neither kind; the type code is 0 in that case.
    int32_t kind;
    uint16_t type;
  } cases[] = {
      {"<SystemCF/>", 1, 0, 1, 152},
      {"<UserCF/>", 0, 1, 2, 151},
      {"<SystemCF/><UserCF/>", 1, 1, 2, 151},
      {"<UserCF/><SystemCF/>", 1, 1, 1, 152},
      {"", 0, 0, -1, 0},
  };
  for (const auto& c : cases) {
    Read r = ReadXml(Doc(std::string("<Roots><ROOT>") + c.root + "</ROOT></Roots>"));
    ASSERT_TRUE(r.ok);
    Root& root = r.reg->GetRoot();
    EXPECT_EQ(root.systemFlag, c.systemFlag) << c.root;
    EXPECT_EQ(root.userFlag, c.userFlag) << c.root;
    EXPECT_EQ(root.getConfigurationKind(), c.kind) << c.root;
    EXPECT_EQ(root.typeCode, c.type) << c.root;
  }
}

// Module 1 refers to a text, a page and a module that all come later in the document. A reference
// creates the record at once, and the later definition fills that same record.
TEST(Reading, ForwardReferencesAndDefinitions) {
  Read r = ReadXml(Doc(
      "<Modules><MODULE id=\"1\"><Name id=\"7\"/><FirstPage id=\"20\"/><Next id=\"2\"/></MODULE>"
      "<MODULE id=\"2\"/></Modules>"
      "<Strings><STRING id=\"7\"><Value>Seven</Value></STRING></Strings>"
      "<Pages><PAGE id=\"20\"><Name id=\"7\"/><Name id=\"8\"/><Next id=\"21\"/></PAGE></Pages>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  Module* m = r.module(1);
  ASSERT_EQ(m->labels.size(), 1u);
  // Compares pointers on purpose: equal ids on two separate records would mean that the definition
  // never reached the label.
  EXPECT_EQ(m->labels[0], r.text(7));
  EXPECT_EQ(r.text(7)->text(), "Seven");
  EXPECT_EQ(m->next, r.module(2));
  EXPECT_EQ(m->firstPage, r.page(20));
  // Text 7 is also a label of module 1, so one text record can be shared by several owners.
  EXPECT_EQ(LabelIds(r.page(20)->labels), (std::vector<int32_t>{7, 8}));
  EXPECT_FALSE(r.text(8)->hasText()) << "referred to, never defined";
  // Page 21 is named only by a Next tag and still has a record of its own.
  EXPECT_NE(r.page(21), nullptr);
}

// A second definition of an id is an error, unlike a second reference to it. The rule is checked
// for each of the four record kinds in the table.
TEST(Reading, DuplicateDefinitionsStopTheParse) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"<Strings><STRING id=\"7\"/><STRING id=\"7\"/></Strings>",
       "String with id = 7 is initialized again.\n"},
      {"<Modules><MODULE id=\"3\"/><MODULE id=\"3\"/></Modules>",
       "Module with id = 3 is initialized again.\n"},
      {"<Pages><PAGE id=\"4\"/><PAGE id=\"4\"/></Pages>",
       "Page with id = 4 is initialized again.\n"},
      {"<ModuleExtDatas><MODULEEXTDATA id=\"2\"/><MODULEEXTDATA id=\"2\"/></ModuleExtDatas>",
       "Moduleextdata with id = 2 is initialized again.\n"},
  };
  for (const auto& c : cases) {
    // Page 99 follows the duplicate as a marker: it would be in the registry if the parse went on
    // after the error.
    Read r = ReadXml(Doc(std::string(c.body) + "<Pages><PAGE id=\"99\"/></Pages>"));
    EXPECT_FALSE(r.ok);
    // Compares the whole error text, so a second message after the first would fail the test as
    // well.
    EXPECT_EQ(r.reg->GetErrorText(), c.message);
    EXPECT_EQ(r.page(99), nullptr) << "nothing is read after the error";
  }
}

TEST(Reading, DevicesAndPages) {
  Read r = ReadXml(Doc(
      "<Modules><MODULE id=\"3\"><Port id=\"2\">9</Port><Position>5</Position>"
      "<Dimension>640 480</Dimension><Hidden>True</Hidden><ReadOnly>true</ReadOnly>"
      "<ScriptName>go\\x21</ScriptName><Script>run()</Script></MODULE>"
      "<MODULE id=\"4\"><Script></Script><Hidden>true</Hidden></MODULE></Modules>"
      "<Pages><PAGE id=\"1\"><RepeatScript>250</RepeatScript><Hidden>true</Hidden></PAGE></Pages>"
      "<ModuleExtDatas><MODULEEXTDATA id=\"1\"><UDP_ZMTDeviceID>1f</UDP_ZMTDeviceID>"
      "<UDP_ZMTCodeSetID>0x2A</UDP_ZMTCodeSetID><UDP_ZMTBrandID>ff</UDP_ZMTBrandID>"
      "<ChannelID>10</ChannelID><ExtenderID>3</ExtenderID></MODULEEXTDATA></ModuleExtDatas>"
      "<Roots><ROOT><OEMID>Caf&#xE9;</OEMID><ProductID>TX</ProductID></ROOT></Roots>"));
  ASSERT_TRUE(r.ok) << r.reg->GetErrorText();
  Module* m = r.module(3);
  // The port comes from the id attribute, 2, and not from the element's text, 9.
  EXPECT_EQ(m->extenderPort, 2);
  EXPECT_EQ(m->pos[0], 5);
  // Position has only one number, so the second coordinate is 0, as with the user areas in the
  // settings.
  EXPECT_EQ(m->pos[1], 0);
  EXPECT_EQ(m->size[0], 640);
  EXPECT_EQ(m->size[1], 480);
  // "True" with a capital does not set the flag, while the lower case "true" of ReadOnly does.
  EXPECT_FALSE(m->hidden);
  EXPECT_TRUE(m->readOnly);
  ASSERT_TRUE(m->scriptName);
  // The escape \x21 is the character code of the exclamation mark.
  EXPECT_EQ(m->scriptName->text(), "go!");
  ASSERT_TRUE(m->script && m->script->text);
  EXPECT_EQ(*m->script->text, "run()");
  EXPECT_FALSE(r.module(4)->script) << "a script element without text makes no script";
  EXPECT_EQ(r.page(1)->repeat, 250);
  EXPECT_TRUE(r.page(1)->hidden);
  ASSERT_EQ(r.reg->Count(Kind::ModuleExtData), 1u);
  auto* ext = static_cast<ModuleExtData*>(r.reg->List(Kind::ModuleExtData)[0]);
  // The three UDP values are read as hexadecimal, with or without 0x in front: "1f" is 31 and
  // "0x2A" is 42.
  EXPECT_EQ(ext->deviceId, 0x1F);
  EXPECT_EQ(ext->codeSetId, 0x2A);
  EXPECT_EQ(ext->brandId, 0xFF);
  // ChannelID is hexadecimal too: the text "10" gives 16.
  EXPECT_EQ(ext->channelId, 0x10);
  EXPECT_EQ(ext->extenderId, 3);
  Root& root = r.reg->GetRoot();
  ASSERT_TRUE(root.oemText);
  // The character U+00E9 ends up as the single byte E9 here. The same character in a STRING value
  // becomes three bytes, as the StringValues test shows.
  EXPECT_EQ(root.oemText->text(), "Caf\xE9") << "identification texts are stored unchanged";
  EXPECT_EQ(root.productText->text(), "TX");
}

// The bytes EF 83 A9 are the UTF-8 form of U+F0E9, so U+00E9 is moved up by 0xF000 in a string
// value. ASCII characters, also those written as an escape such as \x42, stay as they are.
TEST(Reading, StringValues) {
  struct Case {
    const char* value;
    std::string want;
  } cases[] = {
      {"<Value>A\\x42C</Value>", "ABC"},
      {"<Value/>", ""},
      {"<Value>Caf&#xE9;</Value>", "Caf\xEF\x83\xA9"},
      {"<ReadOnly>true</ReadOnly><Value>x</Value>", "x"},
  };
  for (const auto& c : cases) {
    Read r =
        ReadXml(Doc(std::string("<Strings><STRING id=\"1\">") + c.value + "</STRING></Strings>"));
    ASSERT_TRUE(r.ok);
    // An empty Value element still counts as text. That sets it apart from a string that is only
    // referred to, for which hasText is false.
    ASSERT_TRUE(r.text(1)->hasText()) << c.value;
    EXPECT_EQ(r.text(1)->text(), c.want) << c.value;
  }
}

TEST(Reading, BadDocumentsFailWithAMessage) {
  struct Case {
    const char* name;
    // A std::string and not a literal because the deep nesting document is put together by a
    // lambda when the table is built.
    std::string xml;
    const char* contains;
  } cases[] = {
      {"malformed", "<ConfigurationFile><Modules></ConfigurationFile>", "XML error in line"},
      {"not XML", "hello", "XML error in line"},
      {"empty", "", "XML error"},
      {"wrong root", "<Configuration><Modules/></Configuration>",
       "its root element is Configuration"},
      {"deep nesting",
       [] {
         std::string s = "<ConfigurationFile>";
         // 5000 open elements are more than libxml2 accepts by default, so the parser gives up
         // before the matching end tags.
         for (int i = 0; i < 5000; ++i) s += "<a>";
         for (int i = 0; i < 5000; ++i) s += "</a>";
         return s + "</ConfigurationFile>";
       }(),
       "XML error"},
      {"undefined entity", "<ConfigurationFile>&boom;</ConfigurationFile>", "XML error"},
  };
  for (const auto& c : cases) {
    Read r = ReadXml(c.xml);
    EXPECT_FALSE(r.ok) << c.name;
    // Only a part of the message is compared, since the rest of it can contain the parser's own
    // wording.
    EXPECT_NE(r.reg->GetErrorText().find(c.contains), std::string::npos)
        << c.name << ": " << r.reg->GetErrorText();
    EXPECT_EQ(r.reg->GetErrorText().back(), '\n') << c.name;
  }
}

// Entities are never expanded: a document cannot grow itself.
TEST(Reading, InternalEntitiesAreNotExpanded) {
  // Entity b stands for ten times a, which is ten letters, so a full expansion would put 100
  // letters into the value.
  Read r = ReadXml(
      "<?xml version=\"1.0\"?><!DOCTYPE ConfigurationFile [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<ConfigurationFile><Strings><STRING id=\"1\"><Value>&b;</Value></STRING></Strings>"
      "</ConfigurationFile>");
  // Both outcomes are accepted: the parse may succeed without the expanded letters, or it may fail
  // with a message.
  if (r.ok) {
    EXPECT_EQ(r.text(1)->text().find("aaaa"), std::string::npos);
  } else {
    EXPECT_FALSE(r.reg->GetErrorText().empty());
  }
}

TEST(Reading, HugeTextNodeIsRefused) {
  std::string xml = Doc("<Strings><STRING id=\"1\"><Value>");
  // Doc returns a closed document, so its closing tag and line end are cut off to let the long
  // text go inside the still open Value element.
  xml.resize(xml.size() - std::string("</ConfigurationFile>\n").size());
  // Ten characters above the limit, so the refusal comes from the length of the text and not from
  // malformed XML.
  xml += std::string(kMaxElementText + 10, 'x');
  xml += "</Value></STRING></Strings></ConfigurationFile>";
  Read r = ReadXml(xml);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reg->GetErrorText().find("longer than"), std::string::npos) << r.reg->GetErrorText();
}

// A file is read in large chunks: a document several chunks long, whose
// elements and texts straddle the chunk ends wherever a comment in front
// shifts them, loses and repeats nothing.
TEST(Reading, FileLongerThanAReadChunkReadsWhole) {
  // Enough strings to take the document past the 4 MiB asserted below; with fewer, the test would
  // no longer cover several chunks.
  const int count = 45000;
  // Rebuilds the expected text from the id alone. The factor gives every label its own number, so
  // text that slipped from one element into another would be noticed. The largest product, 45000 *
  // 7919, still fits an int.
  auto value = [](int i) {
    return "Label " + std::to_string(i * 7919) + " & more text, so that the lines are long";
  };
  std::string strings = "<Strings>";
  for (int i = 1; i <= count; ++i)
    strings += "<STRING id=\"" + std::to_string(i) + "\"><Value>Label " + std::to_string(i * 7919) +
               " &amp; more text, so that the lines are long</Value></STRING>\n";
  strings += "</Strings>";
  const std::filesystem::path dir = bftest::TestDir();
  // Each shift lengthens the leading comment and moves all later bytes by that much, so the chunk
  // ends fall on other places in the markup.
  for (size_t shift : {size_t{0}, size_t{1}, size_t{4093}}) {
    const std::string xml = Doc("<!--" + std::string(shift, 'c') + "-->" + strings);
    ASSERT_GT(xml.size(), size_t{4} << 20);
    bftest::WriteText(dir / "long.xml", xml);
    Read fromFile;
    std::unique_ptr<TagHandler> tree = BuildTagTree();
    fromFile.ok = ParseConfiguration(dir / "long.xml", *tree, *fromFile.reg);
    ASSERT_TRUE(fromFile.ok) << fromFile.reg->GetErrorText();
    const std::vector<CFObject*> texts = fromFile.reg->List(Kind::Text);
    ASSERT_EQ(texts.size(), static_cast<size_t>(count));
    std::set<int32_t> seen;
    for (CFObject* o : texts) {
      const int32_t id = o->getXmlId();
      seen.insert(id);
      // An ASSERT, so that one lost byte does not report a failure for each of the thousands of
      // strings after it.
      ASSERT_EQ(static_cast<String*>(o)->text(), value(id)) << id;
    }
    // The list has the right length already; distinct ids in the same number show that no string
    // was read twice in place of another.
    EXPECT_EQ(seen.size(), static_cast<size_t>(count));
  }
}

}  // namespace

namespace {

// Pins the number stored for each status tag. The codes have gaps, for example from 11 to 16, so
// they cannot be derived from the order of the tags.
TEST(TagTree, StatusKindCodes) {
  const std::unique_ptr<TagHandler> root = BuildTagTree();
  const TagHandler* field = root->child("Items")->child("ITEM")->child("STATUSFIELD");
  ASSERT_NE(field, nullptr);
  struct Case {
    const char* tag;
    int code;
  } cases[] = {
      {"TIMESTATUS", 1},         {"DATESTATUS", 2},          {"PAGENRSTATUS", 3},
      {"NROFPAGESSTATUS", 4},    {"IRWIDGETSTATUS", 5},      {"BATTERYLOWSTATUS", 6},
      {"BATTERYLEVELSTATUS", 7}, {"WIFISTATUS", 8},          {"USBSTATUS", 9},
      {"ONOFFSTATUS", 10},       {"LUTRONONOFFSTATUS", 11},  {"LCDTIMEOUTSTATUS", 16},
      {"PAGENUMBERSTATUS", 19},  {"ACTIVITYNAMESTATUS", 20}, {"BACKLIGHTTIMEOUTSTATUS", 21},
      {"BEEPVOLUMESTATUS", 22},  {"DAYSTATUS", 23},          {"MONTHSTATUS", 24},
      {"YEARSTATUS", 25},        {"MODESTATUS", 26},         {"MESSAGESTATUS", 27},
      {"VERSIONINFOSTATUS", 28}, {"ACTIONPLAYSTATUS", 29},   {"TWOWAYINFOSTATUS", 30},
      {"PAGENAMESTATUS", 31},    {"DATETIMESTATUS", 32},     {"FREEMEMORYSTATUS", 33},
      {"LCDCONTRASTSTATUS", 34},
  };
  size_t statusChildren = 0;
  field->forEachChild([&](const TagHandler& h) {
    if (h.behavior().prop == Prop::StatusKind) ++statusChildren;
  });
  // Checks the other direction: a status tag added to the tree without a row in the table makes
  // the counts differ.
  EXPECT_EQ(statusChildren, std::size(cases));
  for (const auto& c : cases) {
    const TagHandler* h = field->child(c.tag);
    ASSERT_NE(h, nullptr) << c.tag;
    EXPECT_EQ(h->behavior().act, Act::MarkEnd) << c.tag;
    EXPECT_EQ(h->behavior().prop, Prop::StatusKind) << c.tag;
    EXPECT_EQ(h->behavior().a, c.code) << c.tag;
  }
}

}  // namespace

namespace {

// The library prints nothing, also when the reader's encoding layer fails.
TEST(Reading, BadEncodingsFailSilently) {
  // The bytes FF and FE never occur in valid UTF-8. The third text declares UTF-16 but consists of
  // single bytes, and the last names an encoding that does not exist.
  const std::string cases[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ConfigurationFile>\xff\xfe</ConfigurationFile>",
      "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><ConfigurationFile>\x1b$B\xff\xfe"
      "</ConfigurationFile>",
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><ConfigurationFile/>",
      "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><ConfigurationFile/>",
  };
  for (const auto& xml : cases) {
    ::testing::internal::CaptureStderr();
    Read r = ReadXml(xml);
    // Ends the capture before the next round starts one, as googletest allows only one capture of
    // stderr at a time.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.ok) << xml;
    EXPECT_FALSE(r.reg->GetErrorText().empty()) << xml;
    EXPECT_EQ(printed, "") << xml;
  }
}

}  // namespace
