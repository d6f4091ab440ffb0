// The model, our XML writer and the compiler together: a configuration built
// as the editor builds it, saved by the writer, compiles, and every IR code of
// it reaches the binary as ECF bytes that the translator's validation accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "BinaryCheck.h"
#include "ModelConfiguration.h"
#include "TestFiles.h"
#include "binforge/BinForge.h"
#include "editor/model/files/FilesTestUtil.h"
#include "markweave/Markweave.h"
#include "raycode/RayCode.h"
#include "raycode/src/RayCodeInternal.h"

using namespace bftest;
using raycode::VKQ_ValidateECF;

namespace {

constexpr uint16_t kIrCodeRecord = 351;

struct IrRecord {
  uint32_t at;
  uint8_t format;
  uint32_t extender;  // offset of the extender record the code goes out through
  uint8_t port;
  std::vector<uint8_t> bytes;
};

// Codes as a sorted list of byte strings, to compare two sets of codes that
// may hold one code twice. (Sorting the byte vectors themselves makes g++ 12
// report a bogus read overflow inside their comparison in optimised builds.)
std::vector<std::string> SortedCodes(const std::vector<std::vector<uint8_t>>& codes) {
  std::vector<std::string> out;
  out.reserve(codes.size());
  for (const auto& c : codes) out.emplace_back(c.begin(), c.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Every IRCODE record the structural walk reaches, with its stored bytes.
std::vector<IrRecord> IrRecords(const std::vector<uint8_t>& img, const CheckReport& report) {
  std::vector<IrRecord> out;
  for (const auto& [at, type] : report.records) {
    if (type != kIrCodeRecord) continue;
    if (at + 28 > img.size()) {
      ADD_FAILURE() << "IR code record at " << at << " runs past the end";
      continue;
    }
    IrRecord r{at, img[at + 16], Get32(img, at + 8), img[at + 12], {}};
    const uint32_t len = Get16(img, at + 18);
    const uint32_t data = Get32(img, at + 20);
    if (len && data + len <= img.size())
      r.bytes.assign(img.begin() + data, img.begin() + data + len);
    out.push_back(std::move(r));
  }
  return out;
}

// The ECF the translator makes of a code text, as the editor's code would be
// stored on the remote.
std::vector<uint8_t> EcfOf(const char* text) {
  std::vector<uint8_t> inBuf(RAYCODE_OUTPUT_ROOM), outBuf(RAYCODE_OUTPUT_ROOM);
  IrData in{0, 0, inBuf.data()}, out{0, 0, outBuf.data()};
  if (ConvertFromString(text, &in) != RAYCODE_OK) return {};
  if (ConvertToECF(&in, &out) != RAYCODE_OK) return {};
  return std::vector<uint8_t>(outBuf.begin(), outBuf.begin() + out.len);
}

std::string LastError() {
  char* e = BinForge_GetError();
  std::string s = e ? e : "";
  BinForge_FreeText(e);
  return s;
}

class ModelToBinary : public ::testing::Test {
 protected:
  // Saves the model with our writer into its own folder; the XML file's path.
  fs::path SaveWithWriter(CDataManager& m, const fs::path& folder) {
    fs::create_directories(folder);
    auto parser = CXmlParserFactory().CreateXmlParser(4, 1);
    EXPECT_NE(parser, nullptr);
    EXPECT_TRUE(
        m.Save(folder.string(), "PanelCraft.xml", parser.get(), true, "Kelvora Plus 1.0.9.0"))
        << m.GetLastFileError();
    return folder / "PanelCraft.xml";
  }

  // Compiles and walks the binary; fails the test when either goes wrong.
  std::vector<uint8_t> Compile(const fs::path& xml, const char* product, CheckReport& report) {
    const fs::path out = xml.parent_path() / "default.bin";
    fs::remove(out);
    EXPECT_TRUE(BinForge(xml.c_str(), out.c_str(), product, 0)) << product << ": " << LastError();
    EXPECT_EQ(LastError(), "");
    std::vector<uint8_t> img = ReadFile(out.string());
    EXPECT_FALSE(img.empty()) << product;
    report = CheckImage(img, nullptr);
    EXPECT_TRUE(report.ok()) << product << ":\n" << report.text();
    return img;
  }
};

TEST_F(ModelToBinary, EveryIrCodeArrivesAsValidEcfForEveryProduct) {
  // The code texts are ones the editor accepts, and each has an ECF form.
  // Two forms of one signal may give the same ECF: compare as multisets.
  std::vector<std::vector<uint8_t>> expected;
  for (const auto& c : integration::IrCases()) {
    CBasicIrCode code;
    ASSERT_TRUE(code.FromString(c.text)) << c.form;
    std::vector<uint8_t> ecf = EcfOf(c.text);
    ASSERT_FALSE(ecf.empty()) << c.form;
    ASSERT_EQ(VKQ_ValidateECF(ecf.data(), ecf.size()), 1) << c.form;
    expected.push_back(std::move(ecf));
  }

  const fs::path dir = TestDir();
  CDataManager m;
  integration::BuildRemoteConfiguration(m, dir / "src");
  const fs::path xml = SaveWithWriter(m, dir / "project");
  const std::string text = ReadText(xml);
  // The writer really wrote both code elements and the extender.
  for (const char* needle : {"<BASICIRCODE>", "<MYDBCODE>", "Cabinet"})
    EXPECT_NE(text.find(needle), std::string::npos) << needle;

  for (const char* product : {"TX1400", "VLN6200", "VLN6100"}) {
    SCOPED_TRACE(product);
    CheckReport report;
    const std::vector<uint8_t> img = Compile(xml, product, report);
    const std::vector<IrRecord> records = IrRecords(img, report);
    std::vector<std::vector<uint8_t>> stored;
    for (const IrRecord& r : records) {
      EXPECT_EQ(r.format, IR_FORMAT_ECF) << "record at " << r.at;
      EXPECT_EQ(VKQ_ValidateECF(r.bytes.data(), r.bytes.size()), 1) << "record at " << r.at;
      // The device's extender and port, which the codes do not name themselves.
      EXPECT_NE(r.extender, 0u) << "record at " << r.at;
      auto ext = report.records.find(r.extender);
      EXPECT_TRUE(ext != report.records.end() && ext->second == 402) << "record at " << r.at;
      EXPECT_EQ(r.port, 2) << "record at " << r.at;
      stored.push_back(r.bytes);
    }
    // Each IR action of the model is one record holding its own code.
    EXPECT_EQ(SortedCodes(stored), SortedCodes(expected));
  }
}

// Every element and action kind the model holds, written by our writer, is
// vocabulary the compiler takes; its IR code lands as valid ECF too.
TEST_F(ModelToBinary, ConfigurationOfEveryKindCompiles) {
  const fs::path dir = TestDir();
  CDataManager m;
  filestest::BuildFullConfiguration(m, dir / "src");
  const fs::path xml = SaveWithWriter(m, dir / "project");
  CheckReport report;
  const std::vector<uint8_t> img = Compile(xml, "TX1400", report);
  const std::vector<IrRecord> records = IrRecords(img, report);
  // Its one IR code is a SIF fragment without an ECF form: an empty record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(EcfOf("00 0F 6A 03 65 A6").empty());
  EXPECT_TRUE(records[0].bytes.empty());
}

// A damaged code text in a saved file still compiles: its record is written
// empty rather than with stray bytes, and the other codes are untouched.
TEST_F(ModelToBinary, CodeWithoutEcfFormGivesAnEmptyRecord) {
  const fs::path dir = TestDir();
  CDataManager m;
  integration::BuildRemoteConfiguration(m, dir / "src");
  const fs::path xml = SaveWithWriter(m, dir / "project");
  // Replace one code text in the saved file by garbage, as a damaged file would.
  std::string text = ReadText(xml);
  const std::string rc6 = "6000 0000 0000 0001 0012 00c4";
  const size_t at = text.find(rc6);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, rc6.size(), "ZZZZ not a code");
  WriteText(xml, text);
  CheckReport report;
  const std::vector<uint8_t> img = Compile(xml, "TX1400", report);
  const std::vector<IrRecord> records = IrRecords(img, report);
  ASSERT_EQ(records.size(), integration::IrCases().size());
  int empty = 0;
  for (const IrRecord& r : records) {
    if (r.bytes.empty()) {
      ++empty;
      continue;
    }
    EXPECT_EQ(VKQ_ValidateECF(r.bytes.data(), r.bytes.size()), 1) << "record at " << r.at;
  }
  EXPECT_EQ(empty, 1);
}

}  // namespace
