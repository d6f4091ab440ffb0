// The table of the configuration's vocabulary (which model field each
// element the compiler reads is written from and read into) held against
// the compiler's own tag tree and against what our writer writes: every
// element the compiler reads has a row, every row names an element the
// compiler reads, the writer writes every element whose row names a field
// and none whose row says the model has none, and it writes no element the
// compiler does not know (its own values travel in "EditorData").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EveryKindConfiguration.h"
#include "ImageFiles.h"
#include "editor/model/files/FilesTestUtil.h"
#include "markweave/Markweave.h"
#include "markweave/MarkweaveVocabulary.h"
#include "model/datamanager/ProjectFile.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/SettingsCommands.h"

namespace {

namespace fs = std::filesystem;
using markweave::enumTagUse;

// The compiler's tree, as it builds its handlers.
struct tagTreeRow {
  int depth;
  const char* tag;
  const char* handler;
};
const tagTreeRow kTree[] = {
#include "binforge/TagTreeTable.inc"
};

std::set<std::string> CompilerPaths() {
  std::set<std::string> out;
  std::vector<std::string> stack;
  for (const tagTreeRow& r : kTree) {
    stack.resize(static_cast<std::size_t>(r.depth));
    stack.push_back(r.tag);
    std::string path;
    for (const std::string& t : stack) path += (path.empty() ? "" : "/") + t;
    out.insert(path);
  }
  return out;
}

// The row that stands for a path: its own, or a "/*" row of it or above it.
const markweave::tagTagCase* RowOf(const std::string& path, int* matches = nullptr) {
  const markweave::tagTagCase* found = nullptr;
  int n = 0;
  for (const markweave::tagTagCase& c : markweave::ConfigurationVocabulary()) {
    std::string p = c.path;
    bool hit = p == path;
    if (p.size() > 2 && p.compare(p.size() - 2, 2, "/*") == 0) {
      const std::string stem = p.substr(0, p.size() - 2);
      hit = path == stem || path.rfind(stem + "/", 0) == 0;
    }
    if (hit) {
      found = &c;
      ++n;
    }
  }
  if (matches) *matches = n;
  return found;
}

TEST(Vocabulary, EveryElementTheCompilerReadsHasOneRowAndEveryRowOneElement) {
  const std::set<std::string> compiler = CompilerPaths();
  ASSERT_GT(compiler.size(), 300u);
  for (const std::string& path : compiler) {
    int matches = 0;
    RowOf(path, &matches);
    EXPECT_EQ(matches, 1) << path;
  }
  for (const markweave::tagTagCase& c : markweave::ConfigurationVocabulary()) {
    std::string p = c.path;
    if (p.size() > 2 && p.compare(p.size() - 2, 2, "/*") == 0) p.resize(p.size() - 2);
    EXPECT_TRUE(compiler.count(p)) << "no such element of the compiler: " << c.path;
    EXPECT_NE(std::string(c.field), "") << c.path;
  }
}

// The element paths of a written file, with how often each stands there.
std::map<std::string, int> WrittenPaths(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string xml = all.str();
  std::map<std::string, int> out;
  std::vector<std::string> stack;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 4, "<!--") == 0) {
      at = xml.find("-->", at);
      if (at == std::string::npos) break;
      continue;
    }
    if (xml[at + 1] == '?') continue;
    const std::size_t end = xml.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = xml.substr(at + 1, end - at - 1);
    if (tag.empty()) continue;
    if (tag[0] == '/') {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    const bool empty = tag.back() == '/';
    tag = tag.substr(0, tag.find_first_of(" /"));
    stack.push_back(tag);
    std::string path;
    for (const std::string& t : stack) path += (path.empty() ? "" : "/") + t;
    ++out[path];
    if (empty) stack.pop_back();
  }
  return out;
}

fs::path Folder(const std::string& name) {
  const char* home = std::getenv("KP_TEST_HOME");
  const fs::path dir =
      fs::path(home ? home : fs::temp_directory_path().string()) / "work" / ("Vocabulary_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

fs::path Write(CDataManager& m, const std::string& name) {
  const fs::path out = Folder(name);
  std::string detail;
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  EXPECT_TRUE(
      CProjectFile::WriteXml(m, writer.get(), out / PROJECT_XML_NAME, false, nullptr, detail))
      << detail;
  return out / PROJECT_XML_NAME;
}

void SetWifi(CDataManager& m, const tagWifiSettings& wifi) {
  CControlPanelSettings values(&m);
  values = *m.GetControlPanelSettingsObject();
  values.SetWifiSettings(wifi);
  EXPECT_TRUE(
      CControlPanelSettingsCommand(values, &m, CControlPanelSettingsCommand::GROUP_WIFI).Execute());
}

// The round trip's configuration: every action kind, every device kind, both
// extender kinds; a managed network with a WEP key and fixed addresses.
void BuildEveryKind(CDataManager& m) {
  everykind::tagWorld w = everykind::BuildWorld(m);
  for (const everykind::tagActionCase& c : everykind::ActionCases())
    c.build(w, everykind::CaseList(w, c.name));
  EXPECT_TRUE(everykind::AddEveryDeviceKind(w));
  tagNetworkAddress address;
  address.address = tagIpAddress(10, 0, 0, 2);
  w.basic->SetNetworkAddress(address);
  w.basic->SetUsesNetworkAddress(true);
  tagWifiSettings wifi;
  wifi.mode = 1;
  wifi.encryption = 1;
  wifi.passPhrase = "0123456789";
  wifi.addressMode = 0;
  SetWifi(m, wifi);
}

// What else the editor can hold: every status field kind, a firm key's
// script, IR codes of every duration (protected ones among them), database
// codes of every duration, DHCP with a pass phrase, and the database ids of
// a device (as a file gives them).
void BuildTheRest(CDataManager& m, const fs::path& folder) {
  filestest::BuildFullConfiguration(m, folder);
  CPageElement* page = nullptr;
  CDeviceElement* device = nullptr;
  for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
    for (int p = 0; p < m.GetDeviceAt(d, false)->GetPageCount(false); ++p)
      if (m.GetDeviceAt(d, false)->GetPage(p, false)->GetLabel() == "Main") {
        device = m.GetDeviceAt(d, false);
        page = device->GetPage(p, false);
      }
  ASSERT_NE(page, nullptr);
  for (int kind = 0; kind <= STATUSFIELD_WIFISTATUS; ++kind) {
    CStatusFieldElement* f = m.CreateStatusField();
    f->SetStatusFieldType(kind);
    page->AddItem(f);
  }
  CKeyElement* firm = device->FindKey(HK_FIRM1);
  ASSERT_NE(firm, nullptr);
  firm->SetTaviroScript("firm()");
  firm->SetActiveTaviroScript(true);
  CButtonElement* b = m.CreateButton();
  page->AddItem(b);
  CActionListProperty* list = b->GetActionList();
  const struct {
    int irType;
    tagIrDuration duration;
  } codes[] = {{IRCODE_IR, {IRDURATION_DURATION, 300}}, {IRCODE_DB, {IRDURATION_WHILEPRESSED, 0}}};
  for (const auto& c : codes) {
    CIrAction* a = m.CreateIrAction();
    a->SetIrType(c.irType);
    a->SetDuration(c.duration);
    a->SetProtected(true);
    a->SetProtectedCode("P:1234");
    list->AddAction(a);
  }
  for (tagIrDuration d : {tagIrDuration{IRDURATION_WHILEPRESSED, 0}, {IRDURATION_NRREPEATS, 2}}) {
    CLegacyAction* a = m.CreateLegacyAction();
    a->SetIds(1, 2, 3);
    a->SetFunctionId(4);
    a->SetDuration(d);
    list->AddAction(a);
  }
  tagWifiSettings wifi = m.GetControlPanelSettingsObject()->GetWifiSettings();
  wifi.addressMode = 1;
  SetWifi(m, wifi);
}

// Pictures with the two kinds of transparency the other configurations lack.
void BuildPictures(CDataManager& m, const fs::path& folder) {
  // Alpha transparency stays only with a PNG picture.
  const std::string png = bftest::MakePng(4, 4, true, [](uint32_t x, uint32_t y) {
    return bftest::Rgba{static_cast<uint8_t>(60 * x), static_cast<uint8_t>(60 * y), 90, 128};
  });
  modeltest::WriteFile(folder / "Bitmaps" / "c.png", std::vector<uint8_t>(png.begin(), png.end()));
  modeltest::WriteFile(folder / "Bitmaps" / "d.bmp", modeltest::MakeBmp(4, 4, 24, 0x204060));
  m.SetLoadedFolder(folder.string());
  IXmlImage* alpha = m.AddImage(1);
  alpha->SetFileName(".\\Bitmaps\\c.png");
  alpha->SetTransparencyType(TRANSPARENCY_BITMAP);
  IXmlImage* index = m.AddImage(2);
  index->SetFileName(".\\Bitmaps\\d.bmp");
  index->SetTransparencyType(TRANSPARENCY_INDEX);
  index->SetTransparencyIndex(3);
  IXmlStatusField* f = m.AddStatusField(10);
  f->AddImage(1);
  f->AddImage(2);
  m.AddPage(20)->AddItem(10);
  m.AddDevice(30)->SetFirstPageId(20);
  m.SetFirstDeviceId(30);
  m.CreateControlPanelSettings();
  m.PostLoad();
}

TEST(Vocabulary, TheWriterWritesWhatTheTableSays) {
  std::map<std::string, int> written;
  {
    CDataManager m;
    BuildEveryKind(m);
    for (const auto& [path, n] : WrittenPaths(Write(m, "every_kind"))) written[path] += n;
  }
  {
    CDataManager m;
    BuildTheRest(m, Folder("rest_source"));
    for (const auto& [path, n] : WrittenPaths(Write(m, "rest"))) written[path] += n;
  }
  {
    CDataManager m;
    BuildPictures(m, Folder("pictures_source"));
    for (const auto& [path, n] : WrittenPaths(Write(m, "pictures"))) written[path] += n;
  }
  const std::set<std::string> compiler = CompilerPaths();
  for (const auto& [path, n] : written) {
    SCOPED_TRACE(path);
    if (path.find("/EditorData") != std::string::npos) continue;
    EXPECT_TRUE(compiler.count(path)) << "an element the compiler does not read";
    const markweave::tagTagCase* row = RowOf(path);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->use, enumTagUse::NONE) << "written although the model has none: " << row->field;
  }
  for (const markweave::tagTagCase& c : markweave::ConfigurationVocabulary()) {
    if (c.use != enumTagUse::FIELD && c.use != enumTagUse::WRITTEN) continue;
    EXPECT_TRUE(written.count(c.path)) << "never written: " << c.path << " (" << c.field << ")";
  }
}

}  // namespace
