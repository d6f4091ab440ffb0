// The device tree in the running editor (see EditorGuiKit.h) when the IR
// code database cannot be reached: the user's settings name a database
// folder that holds no database, so the start-up loader finds none. The
// commands that need the database are greyed in the tree's menus.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ContextMenuChoice.h"
#include "editor/propertypages/PropSheetGuiKit.h"
#include "services/CommandIds.h"
#include "views/devicetree/DeviceTreeWindow.h"

using namespace editorgui;

namespace {

class TreeWithoutDatabase : public EditorGuiTest {
 protected:
  // The device's item's context menu as it shows, only looked at.
  std::unique_ptr<CContextMenuChoice> LookAtMenu(CDeviceElement* on) {
    auto menu = std::make_unique<CContextMenuChoice>(Tree(), 0, WxIdToTreeCommand);
    ClickAt(Tree(), TreePoint(on), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpUntil([&] { return menu->popups > 0; }, 3s)) << on->GetLabel();
    Pump(200ms);
    return menu;
  }
};

TEST_F(TreeWithoutDatabase, SavingToMyDatabaseAndDeviceFunctionsWaitForTheDatabase) {
  OpenProject();
  CDeviceElement* home = Model().GetHomeDevicePtr();
  ASSERT_NE(home, nullptr);
  for (CDeviceElement* on : {device, home}) {
    SCOPED_TRACE(on->GetLabel());
    std::unique_ptr<CContextMenuChoice> menu = LookAtMenu(on);
    for (int command : {ID_SAVE_TO_MYDB, ID_SHOW_DEVICE_FUNCTIONS}) {
      EXPECT_TRUE(menu->Has(command)) << command;
      EXPECT_FALSE(menu->IsEnabled(command)) << command;
    }
    // What needs no database stays offered.
    EXPECT_TRUE(menu->IsEnabled(ID_INSERT_PAGE));
  }
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_devicetree_nodb_gui";
  program.home = "/tmp/test_devicetree_nodb_gui";
  // The user's settings point at a database folder that is empty.
  program.setUp = [] {
    const fs::path empty = g_root / "no database";
    fs::create_directories(empty);
    const fs::path file = g_config / "Veltrin" / "registry.ini";
    std::stringstream text;
    {
      std::ifstream in(file);
      text << in.rdbuf();
    }
    std::string settings = text.str();
    const std::string value = "Database Path=sz:";
    const std::size_t at = settings.find(value + "\n");
    ASSERT_NE(at, std::string::npos) << settings;
    settings.insert(at + value.size(), empty.string());
    std::ofstream(file) << settings;
  };
  return editorgui::Main(argc, argv, program);
}
