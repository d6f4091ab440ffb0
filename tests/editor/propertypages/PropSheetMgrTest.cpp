// The properties window manager's calls before and after its sheets exist,
// and its position kept in the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "misc/EditorRegistry.h"
#include "model/undoredo/UpdateHint.h"
#include "propertypages/PropSheetMgr.h"
#include "registry/Registry.h"

namespace fs = std::filesystem;

namespace {

class PropSheetMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    dir = fs::path(home ? home : "/tmp") / "propsheet";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
  }
  void TearDown() override { CPropSheetMgr::DestroyInstance(); }
  fs::path dir;
};

TEST_F(PropSheetMgrTest, NothingActsBeforeTheSheetsExist) {
  CPropSheetMgr* m = CPropSheetMgr::GetInstance();
  ASSERT_EQ(m, CPropSheetMgr::GetInstance());
  int view = 0;
  m->Show(true);
  m->SetActiveView(&view, 2);
  m->SetActivePage(3);
  EXPECT_FALSE(m->IsVisible());
  EXPECT_EQ(m->GetActiveView(), nullptr);
  EXPECT_EQ(m->GetCurrentSheet(), nullptr);
}

TEST_F(PropSheetMgrTest, ShowPicksASheetAndAClosingDocumentForgetsTheView) {
  CPropSheetMgr* m = CPropSheetMgr::GetInstance();
  m->CreateSheets();
  int view = 0;
  m->SetActiveView(&view, 1);
  EXPECT_EQ(m->GetActiveViewKind(), 1);
  EXPECT_EQ(m->GetCurrentSheet(), nullptr);  // hidden
  m->Show(true);
  ASSERT_NE(m->GetCurrentSheet(), nullptr);
  m->SetActivePage(6);
  EXPECT_EQ(m->GetCurrentSheet()->GetActivePageKind(), 6);
  const int reloads = m->GetCurrentSheet()->GetReloadCount();
  m->OnUpdate(&view, HINT_BUTTON_POSITION, nullptr);
  EXPECT_EQ(m->GetCurrentSheet()->GetReloadCount(), reloads + 1);
  m->OnUpdate(nullptr, HINT_NONE, nullptr);
  EXPECT_EQ(m->GetActiveView(), nullptr);
  m->Show(false);
  EXPECT_FALSE(m->IsVisible());
  EXPECT_EQ(m->GetCurrentSheet(), nullptr);
}

TEST_F(PropSheetMgrTest, PositionIsStoredAtDestructionAndRestored) {
  CPropSheetMgr::GetInstance()->SetPosition(120, 45);
  CPropSheetMgr::DestroyInstance();
  EXPECT_FALSE(CPropSheetMgr::HasInstance());
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Property Position X"), 120u);
  CPropSheetMgr* m = CPropSheetMgr::GetInstance();
  EXPECT_EQ(m->GetPositionX(), 120);
  EXPECT_EQ(m->GetPositionY(), 45);
  CPropSheetMgr::DestroyInstance();
  CPropSheetMgr::DestroyInstance();  // harmless
}

}  // namespace
