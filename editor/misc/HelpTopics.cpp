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
  for (const std::string& c : classChain)
    if (std::string page = HelpPageOfClass(c); !page.empty()) return page;
  return "index.html";
}

std::vector<std::string> HelpPagesInTable() {
  std::vector<std::string> pages;
  for (const tagHelpTopic& t : kTopics) {
    std::string page = t.page;
    if (auto hash = page.find('#'); hash != std::string::npos) page.resize(hash);
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  }
  return pages;
}
