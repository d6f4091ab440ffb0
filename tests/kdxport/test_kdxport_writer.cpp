// Translating synthetic legacy files into the three XML dialects: the files
// parse as XML, their references resolve, and the values come out as the
// remote's configuration expects.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "FileSizeLimit.h"
#include "QvfBuilder.h"
#include "TestUtil.h"
#include "kdxport/KdxPort.h"
#include "kdxport/KdxPortApp.h"
#include "kdxport/QVFDoc.h"

using namespace kdxport;
using namespace qvftest;

namespace {

struct Xml {
  xmlDocPtr doc = nullptr;
  explicit Xml(const std::string& text) {
    doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "out.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  }
  ~Xml() {
    if (doc) xmlFreeDoc(doc);
  }
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;
  std::vector<std::string> Values(const char* xpath) const {
    std::vector<std::string> out;
    if (!doc) return out;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), ctx);
    if (obj && obj->nodesetval)
      for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
        xmlChar* c = xmlNodeGetContent(obj->nodesetval->nodeTab[i]);
        out.emplace_back(c ? reinterpret_cast<const char*>(c) : "");
        xmlFree(c);
      }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    return out;
  }
  size_t Count(const char* xpath) const { return Values(xpath).size(); }
  std::string One(const char* xpath) const {
    auto v = Values(xpath);
    return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " matches>";
  }
};

// Elements with an id and content define it; empty ones refer to it.
void CheckIds(const Xml& xml, const std::string& what) {
  std::map<std::string, std::multiset<std::string>> defined;
  std::set<std::string> referred;
  std::vector<xmlNodePtr> todo = {xmlDocGetRootElement(xml.doc)};
  while (!todo.empty()) {
    xmlNodePtr n = todo.back();
    todo.pop_back();
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) todo.push_back(c);
    if (!n || n->type != XML_ELEMENT_NODE) continue;
    xmlChar* id = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"));
    // A dialect 2 key reference names a key number, not an element.
    if (!id || xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("KeyRef"))) {
      xmlFree(id);
      continue;
    }
    std::string v = reinterpret_cast<const char*>(id);
    xmlFree(id);
    if (n->children)
      defined[v].insert(reinterpret_cast<const char*>(n->name));
    else
      referred.insert(v);
  }
  // A specific database code's ACTION and its MODULEEXTDATA share their id.
  const std::multiset<std::string> shared = {"ACTION", "MODULEEXTDATA"};
  for (const auto& [id, names] : defined)
    EXPECT_TRUE(names.size() == 1 || names == shared) << what << ": id " << id << " defined more than once";
  for (const auto& id : referred) EXPECT_TRUE(defined.count(id)) << what << ": reference to missing id " << id;
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App().Reset();
    dir = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { EXPECT_EQ(App().Bitmaps().Size(), 0u); }

  // Saves the file and converts it; returns the XML text ("" on failure).
  std::string Convert(const QvfBuilder& q, int dialect, const char* model = "TX1400", const char* target = "out.xml") {
    const auto src = dir / "in.qvf";
    q.Save(src);
    const auto dst = dir / target;
    uint8_t ok = 0;
    if (dialect == 1) ok = ZMT_QVF2XML_V_1_0(src.c_str(), dst.c_str());
    if (dialect == 2) ok = ZMT_QVF2XML_V_2_0(src.c_str(), dst.c_str(), model);
    if (dialect == 3) ok = ZMT_QVF2XML_V_3_0(src.c_str(), dst.c_str(), model);
    return ok ? ReadAll(dst) : std::string();
  }
  static std::string Lf(std::string s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
  }
  static std::string LastError() {
    char* t = ZMT_GetLastError();
    std::string s = t ? t : "(null)";
    KdxPort_Free(t);
    return s;
  }
  static std::string LastReason() {
    char* t = KdxPort_GetLastReason();
    std::string s = t ? t : "(null)";
    KdxPort_Free(t);
    return s;
  }
  std::filesystem::path dir;
};

struct OutputCase {
  uint32_t format;
  int dialect;
  const char* model;
};

void PrintTo(const OutputCase& g, std::ostream* os) {
  *os << "format 0x" << std::hex << g.format << std::dec << " dialect " << g.dialect << " " << g.model;
}

std::vector<OutputCase> OutputCases() {
  std::vector<OutputCase> out;
  for (uint32_t f : kAllFormats)
    for (OutputCase g : {OutputCase{f, 1, ""}, OutputCase{f, 2, "VLN2400"}, OutputCase{f, 2, "TX0600"},
                         OutputCase{f, 3, "TX1400"}, OutputCase{f, 3, "TX1700"}})
      out.push_back(g);
  return out;
}

// Every format in every dialect: well-formed, references resolved, line
// breaks and framing as the remote expects (the exact bytes: GoldenBytes).
class WholeOutput : public WriterTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(WholeOutput, WellFormedWithResolvedReferences) {
  const OutputCase g = GetParam();
  const std::string raw = Convert(BuildSample(g.format), g.dialect, g.model);
  ASSERT_FALSE(raw.empty()) << LastError();
  EXPECT_EQ(LastError(), "Error 000: Success");
  EXPECT_EQ(ZMT_GetJobName(), nullptr);
  EXPECT_EQ(ZMT_GetProgress(), 0);
  // Every line break is CR LF.
  EXPECT_EQ(std::regex_search(raw, std::regex("[^\r]\n")), false);
  EXPECT_NE(raw.find("\r\n"), std::string::npos);
  Xml xml(raw);
  ASSERT_NE(xml.doc, nullptr) << "not well-formed";
  if (g.dialect == 1) {
    EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--written by KadexportDLL--><ConfigurationFile>", 0), 0u);
    EXPECT_EQ(xml.One("//segheader/version"), "Living Room");
    for (const auto& name : xml.Values("//bitmap/data")) {
      ASSERT_EQ(name.rfind(".\\out_bmp\\bitmap_id", 0), 0u) << name;
      EXPECT_TRUE(std::filesystem::exists(dir / "out_bmp" / name.substr(10))) << name;
    }
    return;
  }
  const std::string root = g.dialect == 3 ? "<ConfigurationFile Mode=\"STANDARD\" Version=\"3\">"
                                          : "<ConfigurationFile Mode=\"STANDARD\">";
  EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--written by Kadexport -->" + root, 0), 0u);
  CheckIds(xml, std::to_string(g.format) + "/" + g.model);
  // Two equal bitmap records give one BITMAP and one file.
  const auto files = xml.Values("//BITMAP/FileName");
  EXPECT_EQ(files.size(), App().IsColourModel() ? 3u : 2u);
  for (const auto& f : files) {
    ASSERT_EQ(f.rfind(".\\Bitmaps\\bitmap_id", 0), 0u) << f;
    EXPECT_TRUE(std::filesystem::exists(dir / "Bitmaps" / f.substr(10))) << f;
  }
  // Every module has its extra key.
  EXPECT_EQ(xml.Count("//KEY[KeyID='25']/HARDKEY[GID='401']"), xml.Count("//MODULE"));
  EXPECT_EQ(xml.One("//ROOT/UserCF/SETTINGS/CFReadOnly"), "false");
}

INSTANTIATE_TEST_SUITE_P(AllFormatsAndDialects, WholeOutput, ::testing::ValuesIn(OutputCases()),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           std::string m = info.param.model;
                           return "f" + [&] {
                             char b[16];
                             std::snprintf(b, sizeof b, "%x", info.param.format);
                             return std::string(b);
                           }() + "_v" + std::to_string(info.param.dialect) + (m.empty() ? "" : "_" + m);
                         });

// The golden files hold the whole output for the sample of a legacy format,
// one per dialect and per family of legacy model (grey 0xA01 and colour
// 0x60301) and target maker (Norvell and Veltrin models in dialects 2 and 3).
// Only the clock differs from run to run: the dates of a user timer and
// dialect 1's creation date and time are masked before the comparison.
struct GoldenBytesCase {
  uint32_t format;
  int dialect;
  const char* model;
  const char* file;
};

const GoldenBytesCase kGoldenFiles[] = {
    {0xA01, 1, "", "v1_a01.xml"},
    {0x60301, 1, "", "v1_60301.xml"},
    {0xA01, 2, "VLN2400", "v2_a01_VLN2400.xml"},
    {0x60301, 2, "TX0600", "v2_60301_TX0600.xml"},
    {0xA01, 3, "VLN6200", "v3_a01_VLN6200.xml"},
    {0x60301, 3, "TX1400", "v3_60301_TX1400.xml"},
};

void PrintTo(const GoldenBytesCase& c, std::ostream* os) { *os << c.file; }

std::filesystem::path GoldenPath(const char* file) { return std::filesystem::path(KDXPORT_GOLDEN_DIR) / file; }

std::string MaskClock(const std::string& text) {
  static const std::regex date("(<(?:StartDate|RepeatEndDate|creationdate)>000;)-?[0-9]+/-?[0-9]+/-?[0-9]+(</)");
  static const std::regex time("(<creationtime>)-?[0-9]+:-?[0-9]+:-?[0-9]+(</creationtime>)");
  return std::regex_replace(std::regex_replace(text, date, "$1Y/M/D$2"), time, "$1h:m:s$2");
}

// Empty when both texts are equal byte for byte; otherwise the first line
// (CR LF separated) where they part, with both versions.
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const size_t lineStart = want.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
  const size_t line = static_cast<size_t>(std::count(want.begin(), want.begin() + static_cast<long>(from), '\n')) + 1;
  auto lineOf = [from](const std::string& s) { return s.substr(from, s.find('\n', from) - from); };
  return "line " + std::to_string(line) + ", byte " + std::to_string(at) + ":\n  got:  " + lineOf(got) +
         "\n  want: " + lineOf(want) + "\n  (sizes " + std::to_string(got.size()) + " and " +
         std::to_string(want.size()) + ")";
}

class GoldenBytes : public WriterTest, public ::testing::WithParamInterface<GoldenBytesCase> {};

TEST_P(GoldenBytes, OutputEqualsTheGoldenFile) {
  const GoldenBytesCase& c = GetParam();
  const std::string raw = Convert(BuildSample(c.format), c.dialect, c.model);
  ASSERT_FALSE(raw.empty()) << LastError();
  const std::string golden = ReadAll(GoldenPath(c.file));
  ASSERT_FALSE(golden.empty()) << GoldenPath(c.file);
  const std::string got = MaskClock(raw);
  const std::string difference = FirstDifference(got, golden);
  if (!difference.empty()) {
    // Kept beside the test's output for a look (and, when the change is
    // meant, to replace the golden file).
    std::ofstream(dir / c.file, std::ios::binary) << got;
  }
  EXPECT_EQ(difference, "") << c.file << "; this run's output: " << (dir / c.file);
}

INSTANTIATE_TEST_SUITE_P(DialectsAndModelFamilies, GoldenBytes, ::testing::ValuesIn(kGoldenFiles),
                         [](const ::testing::TestParamInfo<GoldenBytesCase>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

// The checks of the suite above see neither element order nor white space:
// a copy of a golden file with one element moved passes them all, and only
// the golden comparison tells it from the real output.
TEST_F(WriterTest, GoldenComparisonSeesAMovedElement) {
  const std::string golden = ReadAll(GoldenPath("v3_60301_TX1400.xml"));
  ASSERT_FALSE(golden.empty());
  // The first STRING element moves behind the second.
  const std::string open = "\t\t\t<STRING id=";
  const std::string close = "\t\t\t</STRING>\r\n";
  const size_t first = golden.find(open);
  ASSERT_NE(first, std::string::npos);
  const size_t second = golden.find(close, first) + close.size();
  ASSERT_EQ(golden.compare(second, open.size(), open), 0);
  const size_t end = golden.find(close, second) + close.size();
  std::string moved = golden.substr(0, first) + golden.substr(second, end - second) +
                      golden.substr(first, second - first) + golden.substr(end);
  ASSERT_EQ(moved.size(), golden.size());
  ASSERT_NE(moved, golden);

  Xml original(golden);
  Xml copy(moved);
  ASSERT_NE(original.doc, nullptr);
  ASSERT_NE(copy.doc, nullptr) << "the copy is still well-formed";
  CheckIds(copy, "moved copy");
  EXPECT_EQ(copy.Count("//STRING"), original.Count("//STRING"));
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(copy.Values("//STRING/Value")), sorted(original.Values("//STRING/Value")));
  EXPECT_NE(copy.Values("//STRING/Value"), original.Values("//STRING/Value"));

  EXPECT_NE(FirstDifference(moved, golden), "");
  EXPECT_EQ(FirstDifference(golden, golden), "");
}

TEST_F(WriterTest, Dialect3Values) {
  const std::string raw = Convert(BuildSample(0x60301), 3);
  Xml xml(raw);
  ASSERT_NE(xml.doc, nullptr);
  // Long delays are split into pieces of at most 32000 ms.
  EXPECT_EQ(xml.Values("//ACTION/Delay"), (std::vector<std::string>{"32000", "32000", "6000", "32000", "500"}));
  EXPECT_EQ(xml.Values("//Beep/DurationFrequencyVolume"),
            (std::vector<std::string>{"500 4000 128", "500 4000 128", "100 4000 128"}));
  // The device's own code sets the current database ids: the button's same
  // code becomes a database code, other codes specific ones, RC6A basic.
  EXPECT_GE(xml.Count("//IRCODE/DBCODE"), 1u);
  EXPECT_GE(xml.Count("//IRCODE/SPECIFICDBCODE"), 2u);
  EXPECT_EQ(xml.Count("//MODULEEXTDATA[UDP_VADDeviceID='5'][UDP_VADCodeSetID='7'][UDP_VADBrandID='3']"), 2u);
  const auto codes = xml.Values("//BASICIRCODE/Code");
  ASSERT_EQ(codes.size(), 1u);
  // The RC6A code as raw words: its count, then that many 4-digit words.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(codes[0], m, std::regex("(\\d+) 0000 0073 0000 ([0-9a-f]{4}) 0060( [0-9a-f]{4})*")))
      << codes[0];
  EXPECT_EQ(codes[0].size(), m[1].str().size() + 5u * std::stoul(m[1].str()));
  EXPECT_EQ(std::stoul(m[1].str()), 4u + 2u * std::stoul(m[2].str(), nullptr, 16));
  // Names escaped, colours from the palette, RF extender written.
  EXPECT_EQ(xml.Count("//STRING[Value='TV \\x26 \\x3cSat\\x3e']"), 1u);
  EXPECT_EQ(xml.Count("//STRING[Value='Left \\xe9']"), 2u);
  EXPECT_EQ(xml.Count("//BUTTON[BGColor='192 208 240'][TextColor='255 255 255']"), 1u);
  EXPECT_EQ(xml.Count("//MODULEEXTDATA[ExtenderID='0'][ChannelID='2']"), 1u);
  // Home split: an empty Home module, the home page in the System module.
  EXPECT_EQ(xml.Count("//MODULE"), 5u);
  EXPECT_EQ(xml.One("//ROOT/OEMID"), "VELTRIN");
  EXPECT_EQ(xml.One("//ROOT/ProductID"), "TX1400");
  const std::string sys = xml.One("//UserCF/SystemModule/@id");
  EXPECT_EQ(xml.Count(("//MODULE[@id='" + sys + "']/FirstPage").c_str()), 1u);
  EXPECT_EQ(xml.Count("//UserCF/Home"), 1u);
  EXPECT_EQ(xml.Count("//UserCF/TemplateModule"), 1u);
  EXPECT_EQ(xml.One("//UserCF/UserAreaTopMargin"), "0");
  // Timers: one daily timer labelled Timer 1, its lists after the others.
  EXPECT_EQ(xml.One("//USERTIMER/RepeatRate"), "DAILY");
  EXPECT_EQ(xml.One("//USERTIMER/StartTime"), "7:5:00");
  EXPECT_EQ(xml.Count("//STRING[Value='Timer 1']"), 1u);
  EXPECT_EQ(xml.One("//UserCF/UserTimer/@id"), xml.One("//USERTIMER/@id"));
  // Panel positions are absolute plus the page top offset.
  EXPECT_EQ(xml.Count("//ITEM/PANEL[Position='20 91']"), 1u);
  EXPECT_EQ(xml.Count("//ITEM/BUTTON[Position='25 96']"), 1u);
  // Key ids of the older layout; slot 7 maps to 4 (a firm key with label).
  EXPECT_EQ(xml.Count("//KEY[KeyID='4']/FIRMKEY/Label"), 1u);
}

TEST_F(WriterTest, Dialect2Values) {
  const std::string raw = Lf(Convert(BuildSample(0x60301), 2, "TX0600"));
  Xml xml(raw);
  ASSERT_NE(xml.doc, nullptr);
  EXPECT_EQ(xml.Count("//IRCODE/DBCODE") + xml.Count("//IRCODE/SPECIFICDBCODE"), 0u);
  EXPECT_GE(xml.Count("//IRCODE/BASICIRCODE"), 3u);
  EXPECT_NE(raw.find("<Position>\n\t<PosXPosY>"), std::string::npos);
  EXPECT_NE(raw.find("<BGColor>\n<RGB>"), std::string::npos);
  EXPECT_EQ(xml.Count("//UserTimers"), 0u);
  EXPECT_EQ(xml.One("//ROOT/ProductID"), "TX0600");
  // Model code 4: page top offset 31; slots 7 and 8 map to no key.
  EXPECT_EQ(xml.Count("//ITEM/PANEL/Position[PosXPosY='20 71']"), 1u);
}

TEST_F(WriterTest, Dialect1Values) {
  const std::string first = Convert(BuildSample(0x1), 1);
  const std::string second = Convert(BuildSample(0x1), 1, "", "second.xml");
  Xml a(first), b(second);
  ASSERT_NE(a.doc, nullptr);
  ASSERT_NE(b.doc, nullptr);
  // Ids go on from the previous run of the process.
  int maxFirst = 0;
  for (const auto& id : a.Values("//@id")) maxFirst = std::max(maxFirst, std::stoi(id));
  int minSecond = INT_MAX;
  for (const auto& id : b.Values("//module/@id")) minSecond = std::min(minSecond, std::stoi(id));
  EXPECT_GT(minSecond, maxFirst);
  // Delays are not split; frames and the buttons inside them are not written.
  EXPECT_EQ(a.Values("//action[type='0A07']/duration"), (std::vector<std::string>{"70000", "500"}));
  EXPECT_EQ(a.One("//action[type='0A09']/duration"), "5");
  EXPECT_EQ(a.Count("//label[chars='Play']"), 1u);
  // Names that are not plain text go out byte by byte.
  EXPECT_EQ(a.Count("//label[extended_char='38']"), 1u);  // the & of "TV & <Sat>"
  EXPECT_EQ(a.One("//cfroot/oemid"), "89ab");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "second_bmp"));
}

TEST_F(WriterTest, Dialect1EscapesMarkupInNames) {
  QvfBuilder q(0x1);
  const uint32_t name = q.String("A--B <&> \x01 configuration name");
  DeviceSpec d;
  d.name = q.String("x -- <y> & z");
  d.firstPanel = q.Panel(q.String("p--<q>"), false, {});
  q.Header(name, 0, {0, q.Device(d), 0});
  const std::string raw = Convert(q, 1);
  Xml xml(raw);
  ASSERT_NE(xml.doc, nullptr) << raw;
  EXPECT_EQ(xml.One("//segheader/version"), "A--B <&> x configura");
}

TEST_F(WriterTest, EmptyConfigurationStillComplete) {
  QvfBuilder q(0x60201);
  q.Header(0, 0, {0, 0, 0});
  for (int dialect : {2, 3}) {
    Xml xml(Convert(q, dialect, "VLN2400"));
    ASSERT_NE(xml.doc, nullptr);
    EXPECT_EQ(xml.Count("//MODULE"), 1u);
    EXPECT_EQ(xml.Count("//UserCF/SystemModule"), 1u);
    EXPECT_EQ(xml.Count("//UserCF/Home") + xml.Count("//UserCF/Device"), 0u);
    CheckIds(xml, "empty");
  }
}

TEST_F(WriterTest, DeviceListOnlyParenthesisedTakesDeviceFromSystemList) {
  QvfBuilder q(0x1);
  DeviceSpec paren;
  paren.flags = 0x40;
  DeviceSpec sys;
  sys.name = q.String("Sys");
  const uint32_t p = q.Device(paren), s = q.Device(sys);
  q.Header(0, 0, {0, p, s});
  Xml xml(Convert(q, 3));
  ASSERT_NE(xml.doc, nullptr);
  EXPECT_EQ(xml.One("//UserCF/Device/@id"), xml.One("//MODULE[Name/@id=//STRING[Value='Sys']/@id]/@id"));
  CheckIds(xml, "parenthesised");
}

TEST_F(WriterTest, SharedIrCodeIsWrittenOncePerList) {
  QvfBuilder q(0x1);
  const uint32_t ir = q.IrCode({0x5000, 0x24, 0, 0, 1, 2});
  ButtonSpec a, b;
  a.list = q.ActionList({{1, 0, ir}, {6, 0, 0}});
  b.list = q.ActionList({{1, 0, ir}});
  DeviceSpec d;
  d.firstPanel = q.Panel(0, false, {{0, 0, q.Button(a), 1}, {0, 30, q.Button(b), 1}});
  q.Header(0, 0, {0, q.Device(d), 0});
  Xml xml(Convert(q, 3));
  ASSERT_NE(xml.doc, nullptr);
  EXPECT_EQ(xml.Count("//ACTION[IRCODE]"), 2u);
  EXPECT_EQ(xml.Count("//ACTIONLIST[count(Action)=1]"), 2u);
  CheckIds(xml, "shared");
}

TEST_F(WriterTest, ExportErrorsAndJobState) {
  const auto src = dir / "in.qvf";
  BuildSample(0x1).Save(src);
  const auto dst = dir / "out.xml";
  EXPECT_EQ(ZMT_GetLastError(), nullptr);
  // Callers compare the exported text with the library's strings, so it is
  // exactly one of them; the reason comes apart, for the caller's log.
  struct Case {
    const char* what;
    uint8_t (*run)(const char* src, const char* dst);
    const char* error;
    std::string reason;
  } cases[] = {
      {"empty source", [](const char*, const char* d) { return ZMT_QVF2XML_V_3_0("", d, "TX1400"); },
       "Error 011: Conversion Failed", "no legacy file was named"},
      {"null target", [](const char* s, const char*) { return ZMT_QVF2XML_V_1_0(s, nullptr); },
       "Error 011: Conversion Failed", "no target file was named"},
      {"lower-case model", [](const char* s, const char* d) { return ZMT_QVF2XML_V_3_0(s, d, "tx1400"); },
       "Error 011: Conversion Failed", "the model \"tx1400\" has no conversion to XML version 3.0"},
      {"model of the other dialect", [](const char* s, const char* d) { return ZMT_QVF2XML_V_2_0(s, d, "TX1400"); },
       "Error 011: Conversion Failed", "the model \"TX1400\" has no conversion to XML version 2.0"},
      {"missing source", [](const char*, const char* d) { return ZMT_QVF2XML_V_3_0("/nonexistent/x.qvf", d, "TX1400"); },
       "Error 002: Could not open the given QVF file!", "/nonexistent/x.qvf: No such file or directory"},
      {"target folder missing",
       [](const char* s, const char*) { return ZMT_QVF2XML_V_3_0(s, "/nonexistent/dir/out.xml", "TX1400"); },
       "Error 011: Conversion Failed", "/nonexistent/dir/out.xml: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dst);
    EXPECT_EQ(c.run(src.c_str(), dst.c_str()), 0) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
    EXPECT_EQ(LastReason(), c.reason) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dst)) << c.what;
    EXPECT_EQ(ZMT_GetJobName(), nullptr);
    EXPECT_EQ(ZMT_GetProgress(), 0);
  }
  ASSERT_EQ(ZMT_QVF2XML_V_3_0(src.c_str(), dst.c_str(), "TX1400"), 1);
  EXPECT_EQ(LastError(), "Error 000: Success");
  EXPECT_EQ(KdxPort_GetLastReason(), nullptr);
  EXPECT_EQ(ZMT_XML2QVF(dst.c_str(), src.c_str()), 0);
  EXPECT_EQ(LastError(), "Error 000: Success");
  // A later failure on an unknown format word is not reported as success.
  QvfBuilder bad = BuildSample(0x1);
  bad.Patch32(36, 0x3);
  bad.Save(src);
  EXPECT_EQ(ZMT_QVF2XML_V_3_0(src.c_str(), dst.c_str(), "TX1400"), 0);
  EXPECT_EQ(LastError(), "Error 011: Conversion Failed");
  EXPECT_EQ(LastReason(), src.string() + ": the format 0x3 is not one of a supported model");
  // A file shorter than its header states: the reading step's own text.
  QvfBuilder shortFile = BuildSample(0x1);
  shortFile.SetFileSize(static_cast<uint32_t>(shortFile.bytes.size() + 1));
  shortFile.Save(src);
  EXPECT_EQ(ZMT_QVF2XML_V_3_0(src.c_str(), dst.c_str(), "TX1400"), 0);
  EXPECT_EQ(LastError(), "Error 005: Headers of this file have wrong size!");
  EXPECT_NE(LastReason().find("header states"), std::string::npos) << LastReason();
}

// What each reading step leaves as the exported text: its own string, or,
// where it has none, the general failure; never the success of an earlier
// conversion. Every dialect reports the same.
TEST_F(WriterTest, EachReadingStepExportsItsOwnText) {
  const auto src = dir / "in.qvf";
  const auto dst = dir / "out.xml";
  const QvfBuilder sample = BuildSample(0x1);
  auto cut = [](const QvfBuilder& q, std::size_t length) {
    QvfBuilder c = q;
    c.bytes.resize(length);
    return c;
  };
  QvfBuilder loop(0x1);
  {
    DeviceSpec d;
    const uint32_t a = loop.Device(d), b = loop.Device(d);
    loop.LinkDevices({a, b, a});
    loop.Header(0, 0, {0, a, 0});
  }
  struct Case {
    const char* what;
    QvfBuilder file;
    const char* error;
  };
  std::vector<Case> cases = {
      {"header cut after the format word", cut(sample, 50),
       "Error 001: Error occured during load of QVF file!"},
      {"too short for a format word: no reader", cut(sample, 30), "Error 011: Conversion Failed"},
      {"magic is not QVF", sample, "Error 007: Magic-id of file is wrong!"},
      {"format word not in the model table", sample, "Error 011: Conversion Failed"},
      {"file shorter than its header states", sample,
       "Error 005: Headers of this file have wrong size!"},
      {"device chain loops: the read aborts", loop, "Error 011: Conversion Failed"},
  };
  cases[2].file.Patch8(33, 'X');
  cases[3].file.Patch32(36, 0x3);
  cases[4].file.SetFileSize(static_cast<uint32_t>(sample.bytes.size() + 1));
  for (int dialect : {1, 2, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", dialect " + std::to_string(dialect));
      // A success first: its text must not survive the failure.
      ASSERT_NE(Convert(sample, 3), "");
      ASSERT_EQ(LastError(), "Error 000: Success");
      std::filesystem::remove(dst);
      EXPECT_EQ(Convert(c.file, dialect, dialect == 2 ? "VLN2400" : "TX1400"), "");
      EXPECT_EQ(LastError(), c.error);
      EXPECT_NE(LastReason(), "(null)");
      EXPECT_FALSE(std::filesystem::exists(dst));
      EXPECT_EQ(ZMT_GetJobName(), nullptr);
      EXPECT_EQ(ZMT_GetProgress(), 0);
    }
    std::filesystem::remove(src);
    uint8_t done = 1;
    if (dialect == 1) done = ZMT_QVF2XML_V_1_0(src.c_str(), dst.c_str());
    if (dialect == 2) done = ZMT_QVF2XML_V_2_0(src.c_str(), dst.c_str(), "VLN2400");
    if (dialect == 3) done = ZMT_QVF2XML_V_3_0(src.c_str(), dst.c_str(), "TX1400");
    EXPECT_EQ(done, 0);
    EXPECT_EQ(LastError(), "Error 002: Could not open the given QVF file!");
    EXPECT_EQ(LastReason(), src.string() + ": No such file or directory");
  }
}

TEST_F(WriterTest, WriteFailuresCarryTheSystemsReason) {
  const auto src = dir / "in.qvf";
  BuildSample(0x1).Save(src);
  std::ofstream(dir / "plain") << "a file, not a folder";
  std::filesystem::create_directories(dir / "folder.xml" / "inside");
  const auto kept = dir / "kept.xml";
  struct Case {
    const char* name;
    std::filesystem::path target;
    std::size_t limit;  // the process's file size limit while writing; 0 none
    const char* reason;
  };
  const Case cases[] = {
      {"folder is a file", dir / "plain" / "out.xml", 0, "Not a directory"},
      {"target is a folder", dir / "folder.xml", 0, "Is a directory"},
      // A write that stops part way, as on a full disk.
      {"write fails", kept, 64, "File too large"},
  };
  for (int dialect : {1, 3}) {
    for (const Case& c : cases) {
      std::ofstream(kept, std::ios::trunc) << "earlier output";
      uint8_t done = 1;
      {
        std::unique_ptr<CFileSizeLimit> limit;
        if (c.limit) limit = std::make_unique<CFileSizeLimit>(c.limit);
        done = dialect == 1 ? ZMT_QVF2XML_V_1_0(src.c_str(), c.target.c_str())
                            : ZMT_QVF2XML_V_3_0(src.c_str(), c.target.c_str(), "TX1400");
      }
      EXPECT_EQ(done, 0) << c.name;
      // A writer has no text of its own: the general failure, the reason apart.
      EXPECT_EQ(LastError(), "Error 011: Conversion Failed") << c.name << " dialect " << dialect;
      EXPECT_EQ(LastReason(), c.target.string() + ": " + c.reason) << c.name << " dialect " << dialect;
      EXPECT_EQ(ReadAll(kept), "earlier output") << c.name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.xml" / "inside"));
}

TEST_F(WriterTest, TargetReplacedAtomicallyAndFolderUnchanged) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  const auto dst = dir / "out.xml";
  {
    std::ofstream old(dst);
    old << "old content that is longer than nothing";
  }
  ASSERT_FALSE(Convert(BuildSample(0xB01), 3).empty());
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(ReadAll(dst).rfind("<?xml", 0), 0u);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
}

TEST_F(WriterTest, WithoutHomeSplitHomeDeviceIsItsOwnModule) {
  QvfBuilder q = BuildSample(0x60201);
  q.Patch32(q.Here() - static_cast<uint32_t>(q.Lay().settingsSize), 0x1);  // flag 2 clear
  for (int dialect : {2, 3}) {
    Xml xml(Convert(q, dialect, "VLN2400"));
    ASSERT_NE(xml.doc, nullptr);
    CheckIds(xml, "no split");
    const std::string home = xml.One("//UserCF/Home/@id");
    EXPECT_EQ(xml.Count(("//MODULE[@id='" + home + "']/FirstPage").c_str()), 1u);
    const std::string sys = xml.One("//UserCF/SystemModule/@id");
    EXPECT_EQ(xml.Count(("//MODULE[@id='" + sys + "']/FirstPage").c_str()), 0u);
    // The System module carries copies of the home device's keys.
    EXPECT_GE(xml.Count(("//MODULE[@id='" + sys + "']/Key").c_str()), 3u);
  }
}

// The XML is collected in blocks that are handed to the file one after the
// other: pieces that straddle the ends of the small first blocks and of the
// 2 MB mapped ones, line feeds turned into CR LF, arrive whole and in order.
TEST(BlockText, PiecesJoinToEveryByteInOrder) {
  kdxport::CBlockText text;
  std::string expected;
  std::mt19937 rng(40);
  for (int round = 0; round < 2; ++round) {
    text.Clear();
    expected.clear();
    while (expected.size() < (size_t{5} << 20)) {
      std::string piece(rng() % 3000, 'a');
      for (char& c : piece) c = static_cast<char>(rng() % 7 == 0 ? '\n' : 'a' + rng() % 26);
      if (rng() % 2) {
        text.AppendCrlf(piece);
        for (char c : piece) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
      } else {
        text += piece;
        expected += piece;
      }
    }
    // One piece far longer than a block.
    const std::string big(3u << 20, 'z');
    text += big;
    expected += big;
    ASSERT_EQ(text.Size(), expected.size());
    std::vector<std::string_view> pieces;
    text.AddPieces(pieces);
    EXPECT_GT(pieces.size(), 3u);
    std::string joined;
    for (std::string_view p : pieces) joined += p;
    ASSERT_EQ(joined.size(), expected.size());
    EXPECT_TRUE(joined == expected);
  }
  text.Clear();
  EXPECT_TRUE(text.Empty());
  std::vector<std::string_view> none;
  text.AddPieces(none);
  EXPECT_TRUE(none.empty());
}

// The sections of one file share an arena: appends to them in any order
// leave each text its own bytes, across the arena's pieces and huge pages,
// and a released arena serves the next file.
TEST(BlockText, TextsSharingAnArenaKeepTheirOwnBytes) {
  kdxport::CBlockArena arena;
  std::array<kdxport::CBlockText, 3> texts;
  for (auto& t : texts) t.UseArena(&arena);
  std::mt19937 rng(41);
  for (int round = 0; round < 2; ++round) {
    std::array<std::string, 3> expected;
    for (int i = 0; i < 5000; ++i) {
      const size_t k = rng() % 3;
      std::string piece(rng() % 2000, 'a');
      // Each text has letters of its own, so that a byte landing in
      // another text's block shows.
      for (char& c : piece) c = static_cast<char>('a' + 8 * k + rng() % 8);
      texts[k] += piece;
      expected[k] += piece;
    }
    for (size_t k = 0; k < texts.size(); ++k) {
      ASSERT_GT(expected[k].size(), size_t{1} << 20);
      ASSERT_EQ(texts[k].Size(), expected[k].size());
      std::vector<std::string_view> pieces;
      texts[k].AddPieces(pieces);
      EXPECT_GT(pieces.size(), 4u);
      std::string joined;
      for (std::string_view p : pieces) joined += p;
      EXPECT_TRUE(joined == expected[k]) << "text " << k << ", round " << round;
    }
    for (auto& t : texts) t.Clear();
    arena.Release();
  }
}

TEST_F(WriterTest, SameInputGivesSameOutput) {
  // Ids and bitmap file names follow the file, not where objects happen to
  // lie in memory.
  const QvfBuilder q = BuildLarge(0xB01, 3, 6, 30, 10, 12);
  const std::string first = Convert(q, 3);
  ASSERT_FALSE(first.empty());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "Bitmaps")) names.push_back(e.path().filename());
  std::filesystem::remove_all(dir / "Bitmaps");
  std::vector<std::unique_ptr<char[]>> noise;
  for (int i = 0; i < 100; ++i) noise.emplace_back(new char[static_cast<size_t>(64 + i * 16)]);
  EXPECT_EQ(Convert(q, 3), first);
  std::vector<std::string> again;
  for (const auto& e : std::filesystem::directory_iterator(dir / "Bitmaps")) again.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(names, again);
  EXPECT_EQ(names.size(), 9u);  // 12 bitmaps, every fourth a repeat
}

TEST_F(WriterTest, JobStateCanBePolledDuringConversion) {
  const QvfBuilder q = BuildLarge(0x1, 10, 40, 400, 100, 50);
  std::atomic<bool> done{false};
  std::set<std::string> jobs;
  std::set<int> progress;
  std::thread poller([&] {
    while (!done) {
      char* job = ZMT_GetJobName();
      if (job) jobs.insert(job);
      KdxPort_Free(job);
      progress.insert(ZMT_GetProgress());
    }
  });
  const std::string xml = Convert(q, 3, "TX1700");
  done = true;
  poller.join();
  EXPECT_FALSE(xml.empty());
  EXPECT_FALSE(jobs.empty());
  for (const auto& j : jobs) EXPECT_TRUE(j == "Load QVF" || j == "Convert to MVF") << j;
  for (int p : progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  EXPECT_EQ(ZMT_GetJobName(), nullptr);
  EXPECT_EQ(ZMT_GetProgress(), 0);
}

TEST_F(WriterTest, RunawayOutputEndsTheConversion) {
  // Each delay of 2^31 - 1 ms becomes 67,108 actions: a file of a few
  // hundred bytes could ask for an XML file of any size.
  QvfBuilder q(0x1);
  ButtonSpec b;
  b.list = q.ActionList(std::vector<Entry>(12, Entry{4, 0, 0x7FFFFFFF}));
  DeviceSpec d;
  d.firstPanel = q.Panel(0, false, {{0, 0, q.Button(b), 1}});
  q.Header(0, 0, {0, q.Device(d), 0});
  const auto src = dir / "in.qvf";
  q.Save(src);
  for (int dialect : {1, 2, 3}) {
    CQVFDoc doc;
    ASSERT_TRUE(doc.Load(src.string()));
    doc.SetOutputLimit(dialect == 1 ? 2000 : 200000);
    const auto dst = dir / "out.xml";
    EXPECT_FALSE(dialect == 1 ? doc.WriteXmlV1(dst.string()) : dialect == 2 ? doc.WriteXmlV2(dst.string(), 0)
                                                                             : doc.WriteXmlV3(dst.string(), 7))
        << dialect;
    EXPECT_FALSE(std::filesystem::exists(dst));
  }
  // Within the limit a long delay is written out in full.
  q.Patch8(b.list + 1, 1);
  q.Patch32(b.list + 2 + 5, 3200000);
  Xml xml(Convert(q, 3));
  ASSERT_NE(xml.doc, nullptr);
  EXPECT_EQ(xml.Count("//ACTION/Delay"), 100u);
}

TEST_F(WriterTest, TimerStartedByATimerIsWrittenAfterIt) {
  QvfBuilder q(0x60301);
  const uint32_t inner = q.Timer(0x01, 60, 0, 0, {8, 0, 0x01000000}, {0, 0, 0});
  const uint32_t outer = q.Timer(0xFF, 120, 0, 0, {7, 0, inner}, {4, 0, 100});
  const uint32_t second = q.Timer(0x00, 0, 0, 0, {0, 0, 0}, {0, 0, 0});
  ButtonSpec b;
  b.list = q.ActionList({{7, 0, second}, {7, 0, outer}});
  DeviceSpec d;
  d.firstPanel = q.Panel(0, false, {{0, 0, q.Button(b), 1}});
  q.Header(0, 0, {0, q.Device(d), 0});
  Xml xml(Convert(q, 3));
  ASSERT_NE(xml.doc, nullptr);
  CheckIds(xml, "nested timers");
  EXPECT_EQ(xml.Values("//USERTIMER/StartTime"), (std::vector<std::string>{"0:0:00", "2:0:00", "1:0:00"}));
  // Each timer whole in its own element, the chain linked by Next.
  EXPECT_EQ(xml.Count("//USERTIMER[count(Active)=1][count(StartTime)=1][count(StartActionList)<=1]"), 3u);
  EXPECT_EQ(xml.Count("//USERTIMER[StopActionList]/StartActionList"), 1u);
  const auto ids = xml.Values("//USERTIMER/@id");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(xml.Values("//USERTIMER/Next/@id"), (std::vector<std::string>{ids[1], ids[2]}));
  EXPECT_EQ(xml.One("//UserCF/UserTimer/@id"), xml.Values("//USERTIMER/@id").at(0));
  for (const char* label : {"Timer 1", "Timer 2", "Timer 3"})
    EXPECT_EQ(xml.Count((std::string("//STRING[Value='") + label + "']").c_str()), 1u) << label;
}

}  // namespace
