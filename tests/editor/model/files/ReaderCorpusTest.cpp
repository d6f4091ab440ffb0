// Every file of the reader corpus gives the model recorded beside it (its
// getter dump, or the refusal), read as 4.1 and as 3.1. The records were
// taken from the document-tree reader this one replaced, so they pin down
// how text, blanks, comments, CDATA, references and ids are understood.
// Set KP_UPDATE_READER_GOLDEN=1 to rewrite the records after an intended
// change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FilesTestUtil.h"

using namespace filestest;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = KP_READER_CORPUS;

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kCorpus))
    if (e.path().extension() == ".xml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); !what.empty() && at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The model one file gives through one parser version, as text.
std::string Outcome(const fs::path& file, int major, int minor) {
  fs::path folder = Folder("corpus_" + file.stem().string());
  fs::copy_file(file, folder / "PanelCraft.xml");
  CDataManager m;
  auto p = CXmlParserFactory().CreateXmlParser(major, minor);
  bool ok = m.Load(p.get(), folder.string(), "PanelCraft.xml");
  std::string head = "== " + std::to_string(major) + "." + std::to_string(minor) + "\n";
  if (!ok) return head + "refused: " + Replace(p->GetLastError(), folder.string(), "<dir>") + "\n";
  return head + Dump(m);
}

TEST(ReaderCorpus, EveryFileGivesTheRecordedModel) {
  const bool update = std::getenv("KP_UPDATE_READER_GOLDEN") != nullptr;
  std::vector<fs::path> files = CorpusFiles();
  ASSERT_GE(files.size(), 20u);
  for (const fs::path& file : files) {
    std::string got = Outcome(file, 4, 1) + Outcome(file, 3, 1);
    fs::path record = file;
    record.replace_extension(".dump");
    if (update) {
      std::ofstream(record, std::ios::binary) << got;
      continue;
    }
    ASSERT_TRUE(fs::exists(record)) << record;
    EXPECT_EQ(got, ReadText(record)) << file.filename();
  }
}

// The writer gives every code its four database names, empty ones for a
// plain code. Reading them back logs nothing, and the last value written
// for an action still wins, empty or not.
TEST(ReaderIrNames, EmptyNamesOfPlainCodesAreQuietAndTheLastWins) {
  auto names = [](const char* brand) {
    return std::string("<EditorData><IrType>1</IrType><Brand>") + brand +
           "</Brand><Device></Device><Model></Model><Function></Function></EditorData>";
  };
  const std::string xml =
      "<?xml version=\"1.0\"?><ConfigurationFile><Actions>"
      "<ACTION id=\"1\"><IRCODE><BASICIRCODE><Code></Code>" + names("") + "</BASICIRCODE>"
      "</IRCODE></ACTION>"
      "<ACTION id=\"2\"><IRCODE><BASICIRCODE>" + names("Acme") + "</BASICIRCODE><BASICIRCODE>" +
      names("") + "</BASICIRCODE></IRCODE></ACTION>"
      "<ACTION id=\"3\"><IRCODE><MYDBCODE>" + names("Acme") + "</MYDBCODE></IRCODE></ACTION>"
      "</Actions><ActionLists><ACTIONLIST id=\"1\"><Action id=\"1\"/><Action id=\"2\"/>"
      "<Action id=\"3\"/></ACTIONLIST></ActionLists>"
      "<Items><ITEM id=\"1\"><BUTTON><ActionList id=\"1\"/></BUTTON></ITEM></Items>"
      "<Pages><PAGE id=\"1\"><Item id=\"1\"/></PAGE></Pages>"
      "<Modules><MODULE id=\"1\"><FirstPage id=\"1\"/></MODULE><MODULE id=\"2\"/></Modules>"
      "<Roots><ROOT id=\"1\"><UserCF><Device id=\"1\"/><SystemModule id=\"2\"/></UserCF>"
      "</ROOT></Roots></ConfigurationFile>";
  fs::path f = Folder("ir_names");
  WriteText(f / "PanelCraft.xml", xml);
  modeltest::LogCapture log;
  CDataManager m;
  auto p = Parser41();
  ASSERT_TRUE(m.Load(p.get(), f.string(), "PanelCraft.xml")) << p->GetLastError();
  ASSERT_EQ(m.GetDeviceCount(), 1);
  IXmlDevice* d = m.GetDevice(0, nullptr);
  ASSERT_EQ(d->GetPageCountXml(), 1);
  ASSERT_EQ(d->GetPageXml(0)->GetItemCount(), 1);
  auto* button = static_cast<IXmlButton*>(d->GetPageXml(0)->GetItem(0));
  IXmlActionList* list = button->GetActionListInterface();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetActionCount(), 3);
  auto* plain = static_cast<IXmlIrCodeAction*>(list->GetAction(0, nullptr));
  auto* rewritten = static_cast<IXmlIrCodeAction*>(list->GetAction(1, nullptr));
  auto* named = static_cast<IXmlIrCodeAction*>(list->GetAction(2, nullptr));
  EXPECT_EQ(plain->GetBrand(), "");
  EXPECT_EQ(rewritten->GetBrand(), "");
  EXPECT_EQ(named->GetBrand(), "Acme");
  // Warned: a real name on a plain code (twice), and the empty name that
  // replaces one; the empty names over empty ones are not.
  EXPECT_EQ(log.Count("being set for Non-Database code"), 3);
}

// With several faults in one file the first in reading order is named:
// definitions kind by kind, then owners (pages, groups and buttons, then
// the group cycles, then keys, key lists and actions), then the roots.
TEST(ReaderFaults, TheFirstInReadingOrderIsNamed) {
  auto wrap = [](const std::string& body) {
    return "<?xml version=\"1.0\"?><ConfigurationFile>" + body + "</ConfigurationFile>";
  };
  const std::string cycle =
      "<Items><ITEM id=\"2\"><FRAME><Item id=\"1\"/><Item id=\"3\"/></FRAME></ITEM>"
      "<ITEM id=\"3\"><FRAME><Item id=\"2\"/></FRAME></ITEM><ITEM id=\"1\"><BUTTON/></ITEM>"
      "<ITEM id=\"8\"><FRAME><Item id=\"8\"/></FRAME></ITEM></Items>";
  struct Case {
    const char* name;
    std::string xml;
    const char* error;
  };
  const Case cases[] = {
      {"cycle_before_keys",
       wrap(cycle + "<Keys><KEY id=\"4\"><HARDKEY/></KEY></Keys><Modules><MODULE id=\"1\">"
                    "<Key id=\"4\"/></MODULE><MODULE id=\"2\"><Key id=\"4\"/></MODULE></Modules>"),
       "The group with id 2 contains itself"},
      {"modules_before_actions",
       wrap("<Actions><ACTION id=\"6\"/><ACTION id=\"6\"/></Actions><Modules><MODULE id=\"9\"/>"
            "<MODULE id=\"9\"/></Modules>"),
       "The module with id 9 is defined twice"},
      {"page_items_before_lists",
       wrap("<Items><ITEM id=\"1\"><BUTTON><ActionList id=\"5\"/></BUTTON></ITEM><ITEM id=\"2\">"
            "<BUTTON><ActionList id=\"5\"/></BUTTON></ITEM></Items><Pages><PAGE id=\"1\"><Item "
            "id=\"1\"/></PAGE><PAGE id=\"2\"><Item id=\"1\"/></PAGE></Pages>"),
       "The item with id 1 belongs to two owners"},
      {"key_lists_before_actions",
       wrap("<Keys><KEY id=\"1\"><HARDKEY><KeyActionList id=\"3\"/></HARDKEY></KEY><KEY id=\"2\">"
            "<HARDKEY><KeyActionList id=\"3\"/></HARDKEY></KEY></Keys><ActionLists><ACTIONLIST "
            "id=\"1\"><Action id=\"7\"/><Action id=\"7\"/></ACTIONLIST></ActionLists>"),
       "The action list with id 3 belongs to two owners"},
      {"entry_of_the_cycle",
       wrap("<Items><ITEM id=\"7\"><FRAME><Item id=\"5\"/><Item id=\"9\"/></FRAME></ITEM>"
            "<ITEM id=\"9\"><FRAME><Item id=\"7\"/></FRAME></ITEM><ITEM id=\"5\"><BUTTON/></ITEM>"
            "<ITEM id=\"6\"><FRAME><Item id=\"6\"/></FRAME></ITEM></Items>"),
       "The group with id 7 contains itself"},
      {"deep_chain_is_no_cycle",
       wrap("<Items><ITEM id=\"1\"><FRAME><Item id=\"2\"/></FRAME></ITEM><ITEM id=\"2\"><FRAME>"
            "<Item id=\"3\"/></FRAME></ITEM><ITEM id=\"3\"><FRAME><Item id=\"4\"/></FRAME></ITEM>"
            "<ITEM id=\"4\"><BUTTON/></ITEM></Items><Modules><MODULE id=\"3\"/></Modules><Roots>"
            "<ROOT id=\"1\"><UserCF><SystemModule id=\"3\"/><Home id=\"3\"/></UserCF></ROOT>"
            "</Roots>"),
       "The module with id 3 is both the system and the home device"},
  };
  for (const Case& c : cases) {
    fs::path f = Folder(std::string("faults_") + c.name);
    WriteText(f / "PanelCraft.xml", c.xml);
    CDataManager m;
    auto p = Parser41();
    EXPECT_FALSE(p->Read((f / "PanelCraft.xml").string(), &m)) << c.name;
    EXPECT_EQ(p->GetLastError(), c.error) << c.name;
    EXPECT_EQ(m.GetDeviceCountEx(true), 0) << c.name;
    m.PostLoad();
  }
}

}  // namespace
