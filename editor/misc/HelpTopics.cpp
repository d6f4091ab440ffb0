/*
 * Does two separate jobs for the help book. The first maps window class names to pages through one
 * table, walking outwards along a focus chain until a class has a page. The second checks the menu
 * paths in a help text: FindUnknownMenuPaths evens out the text with Plain, finds each "menu > "
 * and lets PathIsKnown follow the steps down the menu tree. Labels are compared exactly, so the
 * tree should hold them in the form HelpMenuLabel produces.
 */
#include "HelpTopics.h"

#include <algorithm>
#include <cstring>

namespace {

struct tagHelpTopic {
  const char* windowClass;
  const char* page;
};

// One window a line: windows added later add their own line.
const tagHelpTopic kTopics[] = {
    {"CMainFrame", "index.html"},
    {"CChildFrame", "project-window.html"},
    {"CDeviceTreeWindow", "project-window.html#tree"},
    {"CPlaceholderDeviceTree", "project-window.html#tree"},
    {"CPageView", "project-window.html#canvas"},
    {"CPlaceholderCanvas", "project-window.html#canvas"},
    {"CSimulatorDlg", "simulator.html"},
    {"CPropertiesSheetDialog", "properties.html"},
    {"CGalleryPropSheet", "gallery.html"},
    {"CImportButtonDlg", "gallery.html#picker"},
    {"CAddIRCodeDlg", "ircode.html#irdialog"},
    {"CRcCodePropSheet", "ircode.html#protocol"},
    {"CIRTransmissionDlg", "ircode.html#irdialog"},
    {"CAddChannelMacroDlg", "ircode.html#macro"},
    {"CDeviceFunctionsDlg", "ircode.html#functions"},
    {"CSetDeviceModelDlg", "ircode.html#model"},
    {"CCreateAliasDlg", "ircode.html#alias"},
    {"CAddRelayDlg", "ircode.html#relay"},
    {"CAddPowerSenseDlg", "ircode.html#relay"},
    {"CAddRs232Dlg", "ircode.html#rs232"},
    {"CDbAddNewItemDlg", "gallery-database.html#database"},
    {"CToolSettingsWindow", "view.html"},
    {"CDatabasePropSheet", "database.html"},
    {"CMyDatabasePropPage", "database.html#mydb"},
    {"CFactoryDatabasePropPage", "database.html#factory"},
    {"CDbDevicePropSheet", "database.html#device"},
    {"CDbAddFunctionDlg", "database.html#addfunction"},
    {"CDbRecycleBin", "database.html#bin"},
    {"CAddDelayDlg", "actions.html#dialogs"},
    {"CAddSoundDlg", "actions.html#dialogs"},
    {"CSpecialActionDlg", "actions.html#dialogs"},
    {"CLabelDlg", "actions.html#hardkeys"},
};

}  // namespace

std::string HelpPageOfClass(const std::string& className) {
  for (const tagHelpTopic& t : kTopics)
    if (className == t.windowClass) return t.page;
  return {};
}

std::string HelpPageForChain(const std::vector<std::string>& classChain) {
  // The innermost class with a page wins: "CEdit", "CAddDelayDlg", "CMainFrame" gives
  // actions.html#dialogs, as "CEdit" has no entry.
  for (const std::string& c : classChain)
    if (std::string page = HelpPageOfClass(c); !page.empty()) return page;
  return "index.html";
}

std::vector<std::string> HelpPagesInTable() {
  std::vector<std::string> pages;
  for (const tagHelpTopic& t : kTopics) {
    std::string page = t.page;
    // Without their anchors "ircode.html#macro" and "ircode.html#alias" are the same page, which
    // is listed once, at its first place in the table.
    if (auto hash = page.find('#'); hash != std::string::npos) page.resize(hash);
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  }
  return pages;
}

// ---------------------------------------------------------------- menu paths

std::string HelpMenuLabel(const std::string& shownLabel) {
  // Without a tab, find returns npos and substr keeps the whole label. "Save &As...", a tab and
  // "F12" end up as "Save As".
  std::string label = shownLabel.substr(0, shownLabel.find('\t'));
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    // The character after the mark is taken unseen, so the second "&" of "R&&D" is kept as text
    // and does not start another mark.
    if (label[i] == '&' && i + 1 < label.size()) {
      out += label[++i];  // "&&" stands for one "&"
      continue;
    }
    // Only a lone "&" at the very end can still arrive here, and it is dropped.
    if (label[i] != '&') out += label[i];
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

namespace {

// ASCII letters and digits only, whatever the locale; bytes of other characters count as word
// boundaries.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The text with "&gt;" as ">" and every run of blanks as one space.
std::string Plain(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // compare stops at the end of the text, so no length check is needed. The loop's own step adds
    // the fourth character to the three skipped below.
    if (text.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 3;
    } else if (text[i] == '\n' || text[i] == '\r' || text[i] == '\t' || text[i] == ' ') {
      // Line breaks count as blanks too, so a path wrapped after its ">" still matches "View >
      // Zoom In".
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Whether the steps after "at" (just past "menu > ") name items of the menu.
bool PathIsKnown(const std::string& text, std::size_t at, const tagHelpMenu& menu) {
  const tagHelpMenu* best = nullptr;
  for (const tagHelpMenu& item : menu.items) {
    const std::string& l = item.label;
    // "at" may equal the text's length but not exceed it, or compare throws; both callers pass a
    // position just after matched text.
    if (l.empty() || text.compare(at, l.size(), l) != 0) continue;
    const std::size_t end = at + l.size();
    // Keeps the item "Save" from matching the start of "Saved". A label ending in another kind of
    // character needs no boundary.
    if (end < text.size() && IsWordChar(text[end]) && IsWordChar(l.back())) continue;
    // The longest match wins: with items "Zoom" and "Zoom In", the text "Zoom In" is the second
    // one.
    if (!best || l.size() > best->label.size()) best = &item;
  }
  if (!best) return false;
  const std::size_t end = at + best->label.size();
  // Only an item with a sub-menu is followed further. After a plain item, " > " and what comes
  // next are taken as prose.
  if (text.compare(end, 3, " > ") == 0 && !best->items.empty())
    return PathIsKnown(text, end + 3, *best);
  return true;
}

}  // namespace

std::vector<std::string> FindUnknownMenuPaths(const std::string& text,
                                              const std::vector<tagHelpMenu>& menus) {
  const std::string plain = Plain(text);
  std::vector<std::string> unknown;
  for (const tagHelpMenu& menu : menus) {
    const std::string head = menu.label + " > ";
    for (std::size_t at = plain.find(head); at != std::string::npos;
         at = plain.find(head, at + 1)) {
      // The menu name must start a word: for a menu "Edit", the text "MyEdit > " is passed over.
      if (at > 0 && IsWordChar(plain[at - 1])) continue;
      if (!PathIsKnown(plain, at + head.size(), menu)) unknown.push_back(plain.substr(at, 48));
    }
  }
  // Ordered by menu, then by place in the text; a path that occurs twice is reported twice.
  return unknown;
}
