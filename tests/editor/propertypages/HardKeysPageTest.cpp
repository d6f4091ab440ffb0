// The hard-keys page: which key is shown (with the fallback for devices
// that lack it), keys of outside systems, punch-through views, labels of
// firm keys only, and commits when another key is chosen.
#include <gtest/gtest.h>

#include "ActionTestKit.h"
#include "PropTestKit.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/KeyElement.h"
#include "propertypages/core/HardKeysPage.h"

namespace {

using proptest::ScriptedHost;

// The product code is the same 1400 that HardKeysPictureCheck.h passes to BuildHardKeyTable.
class KeyDocument : public proptest::Document {
 public:
  int GetProductCode() const override { return 1400; }
};

// Every test gets its own registry directory and a newly obtained sheet manager. AddKey fills the
// document's devices, and Open then brings the page up on one of them.
class HardKeysPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    // The directory carries the test's name, so tests run in parallel processes don't share one
    // registry.ini.
    dir = std::filesystem::path(home ? home : "/tmp") /
          ("hardkeys_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that broke off before TearDown leaves its directory behind, and its old settings would
    // otherwise be read here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
    mgr = CPropSheetMgr::GetInstance();
    mgr->SetMessageSink(&messages);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the manager goes while the
    // message sink, view and document it was given still exist.
    CPropSheetMgr::DestroyInstance();
    std::filesystem::remove_all(dir);
  }

  // The returned pointer is for later checks only; the fixture never deletes the key. A failed
  // append is reported but doesn't stop the test.
  CKeyElement* AddKey(CDeviceElement* device, int id, bool firm) {
    CKeyElement* k = doc.m.CreateKey();
    k->SetKeyId(id);
    k->SetKeyKind(firm ? KEY_FIRMKEY : KEY_HARDKEY);
    k->SetPunchThrough(false);  // new keys follow the system key
    EXPECT_TRUE(device->AppendKey(k));
    return k;
  }
  // The sheets are created on the first call; later calls only change the selection. The result is
  // null when the active page is of another type, so tests assert it before use.
  CHardKeysPropPage* Open(CDeviceElement* device) {
    if (!mgr->IsVisible()) {
      EXPECT_TRUE(mgr->CreateSheets());
      mgr->Show(true);
      mgr->SetActiveView(&tree, IPropertySelectionView::VIEWKIND_TREE);
    }
    // UpdatePropertySheet takes no device, so the selection must be in the active view before it
    // is called.
    tree.Select(1, device);
    mgr->UpdatePropertySheet();
    mgr->SetActivePage(PAGEKIND_HARD_KEYS);
    auto* page = dynamic_cast<CHardKeysPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
    // One attachment serves the whole test: a second Open for another device keeps the same action
    // tree and host.
    if (page && !attached) {
      page->Attach(&actionTree, &host);
      attached = true;
    }
    return page;
  }

  std::filesystem::path dir;
  KeyDocument doc;
  CPropSheetMgr* mgr = nullptr;
  proptest::Messages messages;
  // The view holds the document's address, so doc must stay declared above it: members are
  // destroyed in reverse order.
  proptest::View tree{IPropertySelectionView::VIEWKIND_TREE, &doc};
  CMemoryActionTree actionTree;
  ScriptedHost host;
  bool attached = false;
};

TEST_F(HardKeysPageTest, ADeviceWithoutTheKeyFallsBackOrDisablesThePage) {
  // No keys at all: nothing shown, nothing editable, no crash.
  CHardKeysPropPage* page = Open(doc.device);
  ASSERT_NE(page, nullptr);
  // The buttons don't depend on the device's keys: all 21 exist although it has none.
  EXPECT_EQ(page->GetKeyButtons().size(), 21u);
  EXPECT_FALSE(page->HasKey());
  EXPECT_FALSE(page->GetEditor().IsCommandEnabled(ID_ACTION_INSERT_IRCODE));
  EXPECT_FALSE(page->RunCommand(ID_ACTION_INSERT_IRCODE));
  EXPECT_EQ(host.dialogs, 0);

  // The default key (page up) is there: a click on a missing key shows it.
  CKeyElement* pageUp = AddKey(doc.device, HK_PAGEUP, false);
  // The key was appended after the page opened, so this click also shows that the device's keys
  // are looked up again.
  page->ClickKey(HK_CURSORUP);
  EXPECT_EQ(page->GetKey(), pageUp);
  EXPECT_EQ(page->GetSelectedKeyId(), HK_PAGEUP);
  EXPECT_TRUE(page->GetEditor().IsCommandEnabled(ID_ACTION_INSERT_IRCODE));
}

TEST_F(HardKeysPageTest, OutsideSystemsControlAllButAFewKeys) {
  doc.device->SetDeviceType(DEVICETYPE_ESCIENT);
  CKeyElement* power = AddKey(doc.device, HK_POWER, false);
  AddKey(doc.device, HK_CURSORUP, false);
  CKeyElement* volume = AddKey(doc.device, HK_VOLUMEUP, false);
  volume->GetActionList()->AddAction(doc.m.CreateDelayAction());
  CHardKeysPropPage* page = Open(doc.device);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetKey(), power);  // preselected
  EXPECT_FALSE(page->IsNoticeShown());

  page->ClickKey(HK_CURSORUP);
  EXPECT_TRUE(page->IsNoticeShown());
  // AddKey cleared this key's own punch-through flag, so the checked box comes from the device
  // type.
  EXPECT_TRUE(page->IsPunchThroughChecked());
  EXPECT_FALSE(page->IsPunchThroughEnabled());
  EXPECT_EQ(actionTree.GetCount(), 0);
  EXPECT_FALSE(actionTree.IsTreeEnabled());
  for (int c : {ID_ACTION_INSERT_IRCODE, ID_ACTION_INSERT_DELAY, ID_ACTION_RESTORE,
                ID_ACTION_SCRIPT_MODE})
    EXPECT_FALSE(page->GetEditor().IsCommandEnabled(c)) << c;

  // The single action is the delay added above; the notice and the disabled tree don't carry over
  // from the previous key.
  page->ClickKey(HK_VOLUMEUP);
  EXPECT_FALSE(page->IsNoticeShown());
  EXPECT_EQ(actionTree.GetCount(), 1);
  EXPECT_TRUE(actionTree.IsTreeEnabled());
}

TEST_F(HardKeysPageTest, PunchThroughShowsTheSystemKeyReadOnly) {
  // The two keys differ in label and in action count, 0 against 2, so each check below tells which
  // one is shown.
  CKeyElement* own = AddKey(doc.device, HK_FIRM1, true);
  own->SetLabel("Own");
  CKeyElement* system = AddKey(doc.system, HK_FIRM1, true);
  system->SetLabel("Sys");
  system->GetActionList()->AddAction(doc.m.CreateDelayAction());
  system->GetActionList()->AddAction(doc.m.CreateSoundAction());
  CHardKeysPropPage* page = Open(doc.device);
  ASSERT_NE(page, nullptr);
  page->ClickKey(HK_FIRM1);
  EXPECT_EQ(page->GetLabelText(), "Own");
  EXPECT_TRUE(page->IsLabelEnabled());
  EXPECT_EQ(actionTree.GetCount(), 0);

  page->SetPunchThrough(true);
  EXPECT_TRUE(own->IsPunchThrough());
  EXPECT_EQ(page->GetLabelText(), "Sys");
  EXPECT_FALSE(page->IsLabelEnabled());
  EXPECT_EQ(actionTree.GetCount(), 2);
  EXPECT_FALSE(actionTree.IsTreeEnabled());
  EXPECT_FALSE(page->GetEditor().IsCommandEnabled(ID_ACTION_INSERT_IRCODE));

  // If the system key's label or actions had been written into the device's key while shown, they
  // would still be here.
  page->SetPunchThrough(false);
  EXPECT_FALSE(own->IsPunchThrough());
  EXPECT_EQ(page->GetLabelText(), "Own");
  EXPECT_EQ(actionTree.GetCount(), 0);
  EXPECT_EQ(own->GetLabelText(), "Own");
}

TEST_F(HardKeysPageTest, LabelsGoToFirmKeysOnlyAndAnUnchangedOneSubmitsNothing) {
  CKeyElement* firm = AddKey(doc.device, HK_FIRM2, true);
  AddKey(doc.device, HK_MUTE, false);
  CHardKeysPropPage* page = Open(doc.device);
  ASSERT_NE(page, nullptr);
  page->ClickKey(HK_MUTE);
  EXPECT_FALSE(page->IsLabelEnabled());
  EXPECT_FALSE(page->SubmitLabel("Nope"));

  page->ClickKey(HK_FIRM2);
  // Choosing a key may leave hints of its own; clearing them means those checked below come from
  // the label calls alone.
  doc.hints.clear();
  EXPECT_FALSE(page->ApplyLabelFromDialog(false, "Ignored"));
  EXPECT_TRUE(doc.hints.empty());
  // The euro sign is three bytes in UTF-8 but the single byte 0x80 in the Windows code page, so
  // the label is stored as five bytes.
  EXPECT_TRUE(page->ApplyLabelFromDialog(true, "DVD \xE2\x82\xAC"));
  EXPECT_EQ(firm->GetLabelText(), "DVD \x80");
  EXPECT_EQ(doc.hints, std::vector<int>{HINT_KEY_LABEL});
  EXPECT_FALSE(page->ApplyLabelFromDialog(true, "\xE6\x97\xA5"));  // not in the code page
  EXPECT_FALSE(messages.shown.empty());
  EXPECT_EQ(firm->GetLabelText(), "DVD \x80");

  // A typed label is committed before another key is shown.
  page->SetLabelText("TV");
  // The text must go to the key being left, since the newly chosen one is not a firm key.
  page->ClickKey(HK_MUTE);
  EXPECT_EQ(firm->GetLabelText(), "TV");
}

TEST_F(HardKeysPageTest, ListEditsAreCommittedUnrecordedWhenAnotherKeyIsChosen) {
  CKeyElement* mute = AddKey(doc.device, HK_MUTE, false);
  AddKey(doc.device, HK_MENU, false);
  CHardKeysPropPage* page = Open(doc.device);
  ASSERT_NE(page, nullptr);
  page->ClickKey(HK_MUTE);
  // Counted after the click, so only the edits and their commit can change it.
  int recorded = doc.history->GetCount();
  ASSERT_TRUE(page->RunCommand(ID_ACTION_INSERT_IRCODE));
  ASSERT_TRUE(page->RunCommand(ID_ACTION_INSERT_DELAY));
  // Both inserts are still held by the page; the key's own list stays empty until another key is
  // chosen.
  EXPECT_EQ(mute->GetActionList()->GetActionCount(), 0);
  page->ClickKey(HK_MENU);
  // This one is an assert because the next line reads the second action, at index 1.
  ASSERT_EQ(mute->GetActionList()->GetActionCount(), 2);
  EXPECT_EQ(mute->GetActionList()->GetAction(1)->GetKind(), ACTION_DELAY);
  EXPECT_EQ(doc.history->GetCount(), recorded);
  // The same key stays chosen when another device is selected.
  CKeyElement* otherMenu = AddKey(doc.system, HK_MENU, false);
  Open(doc.system);
  EXPECT_EQ(page->GetKey(), otherMenu);
  // Punch-through views take their content from this very device, so there is nothing further to
  // pass through to.
  EXPECT_FALSE(page->IsPunchThroughEnabled());
}

}  // namespace
