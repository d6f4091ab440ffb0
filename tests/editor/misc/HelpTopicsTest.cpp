// The help book and the window → page table: F1 finds the page of the
// focused window or of the nearest window around it, and the book holds
// every page the table names, every picture its pages show, and lists each
// page in its project, contents and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "misc/HelpTopics.h"

namespace fs = std::filesystem;

namespace {

fs::path Book() {
  const char* src = std::getenv("KP_SOURCE_DIR");
  return fs::path(src ? src : ".") / "data" / "help";
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HelpTopics, FocusChainFindsTheNearestWindowWithAPage) {
  struct Case {
    std::vector<std::string> chain;
    const char* page;
  } cases[] = {
      {{"CDeviceTreeWindow", "wxSplitterWindow", "CChildFrame", "CMainFrame"},
       "project-window.html#tree"},
      {{"CPageView", "CChildFrame"}, "project-window.html#canvas"},
      // A control without a page of its own: the window around it.
      {{"wxTextCtrl", "wxPanel", "CAddIRCodeDlg", "CMainFrame"}, "ircode.html#irdialog"},
      {{"wxButton", "CSimulatorDlg"}, "simulator.html"},
      {{"wxListBox", "CPropertiesSheetDialog"}, "properties.html"},
      // A page of a sheet has its own place on the sheet's page.
      {{"wxListCtrl", "CMyDatabasePropPage", "wxNotebook", "CDatabasePropSheet"}, "database.html#mydb"},
      {{"wxButton", "CDatabasePropSheet"}, "database.html"},
      {{"wxPanel", "CChildFrame", "CMainFrame"}, "project-window.html"},
      {{"CMainFrame"}, "index.html"},
      {{"wxFrame"}, "index.html"},
      {{}, "index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(HelpPageForChain(c.chain), c.page);
  }
  EXPECT_EQ(HelpPageOfClass("wxPanel"), "");
}

TEST(HelpBook, HoldsEveryPageAndPictureAndListsEachPage) {
  const fs::path book = Book();
  ASSERT_TRUE(fs::is_directory(book)) << book;
  for (const std::string& page : HelpPagesInTable())
    EXPECT_TRUE(fs::exists(book / page)) << page;

  const std::string project = ReadAll(book / "kelvora-plus.hhp");
  const std::string contents = ReadAll(book / "kelvora-plus.hhc");
  const std::regex picture("<img[^>]*src=\"([^\"]+)\"", std::regex::icase);
  const std::regex anchorLink("href=\"([a-z0-9-]+\\.html)#([a-z0-9-]+)\"", std::regex::icase);
  for (const auto& entry : fs::directory_iterator(book)) {
    if (entry.path().extension() != ".html") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    EXPECT_NE(project.find("\n" + name + "\n"), std::string::npos) << "not in the project";
    EXPECT_NE(contents.find("\"" + name + "\""), std::string::npos) << "not in the contents";
    const std::string html = ReadAll(entry.path());
    for (std::sregex_iterator it(html.begin(), html.end(), picture), end; it != end; ++it) {
      const std::string file = (*it)[1];
      EXPECT_TRUE(fs::exists(book / file)) << file;
      EXPECT_NE(project.find("\n" + file + "\n"), std::string::npos) << file << " not in the project";
    }
    // Links into other pages land on an anchor that exists.
    for (std::sregex_iterator it(html.begin(), html.end(), anchorLink), end; it != end; ++it) {
      const std::string target = ReadAll(book / std::string((*it)[1]));
      EXPECT_NE(target.find("name=\"" + std::string((*it)[2]) + "\""), std::string::npos)
          << (*it)[0];
    }
  }
}

}  // namespace

// A help text's menu paths against a menu tree: only paths whose first step
// is a menu are checked; prose may follow the last step.
TEST(HelpMenuPaths, NamesEveryPathThatTheMenusDoNotHold) {
  const std::vector<tagHelpMenu> menus = {
      {"File", {{"Save", {}}, {"Save As", {}}, {"Simulator", {}}, {"Recent files", {{"1", {}}}}}},
      {"Tools", {{"Gallery", {}}, {"My Database", {}}}},
  };
  struct tagCase {
    const char* text;
    std::vector<std::string> unknown;
  };
  const tagCase cases[] = {
      {"<b>File &gt; Save</b> writes it.", {}},
      {"File &gt; Save As... asks for a name", {}},
      {"Open it with <b>File &gt;\n Simulator</b>.", {}},
      {"File &gt; Recent files &gt; 1 opens it", {}},
      {"Open <b>Tools &gt; Simulator</b> now", {"Tools > Simulator</b> now"}},
      {"Tools > Gallerys", {"Tools > Gallerys"}},
      {"File &gt; Recent files &gt; 9", {"File > Recent files > 9"}},
      {"Arrange &gt; Group is not a menu here", {}},
      {"MyTools &gt; Gallery", {}},
  };
  for (const tagCase& c : cases) EXPECT_EQ(FindUnknownMenuPaths(c.text, menus), c.unknown) << c.text;
}

TEST(HelpMenuPaths, LabelsLoseMarksAcceleratorsAndDots) {
  const std::pair<const char*, const char*> cases[] = {
      {"S&imulator", "Simulator"},
      {"Save &As...\tCtrl+Shift+S", "Save As"},
      {"&Help\tF1", "Help"},
      {"Copy && paste", "Copy & paste"},
  };
  for (const auto& [shown, label] : cases) EXPECT_EQ(HelpMenuLabel(shown), label) << shown;
}
