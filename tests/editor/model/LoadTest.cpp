/*
 * Builds small configurations in a CDataManager and checks the object graph that comes out. The
 * LoadFixture tests fill in records that refer to one another by number, then call PostLoad, which
 * turns the numbers into pointers, settles who owns what and drops the leftovers; the ids and
 * chain links must therefore be in place before that call. Some tests carry on through deletion,
 * PrepareSave and Compact, which is where marked elements really go. The later tests create
 * elements directly, or give PostLoad a document to copy templates from. Several ownership rules
 * have no EXPECT of their own and show up as sanitizer reports when the manager is destroyed.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

using namespace modeltest;

namespace {

// gtest constructs a new fixture for each test, so m starts empty and is destroyed when the test
// ends. That destruction is part of the check, because an element with two owners would be freed
// twice there.
class LoadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the folders apart, for example load_ChainsThatLoopAreReadOnce, so tests
    // do not see one another's bitmaps.
    folder =
        TestHome() /
        ("load_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run left behind. The folder is not created again here; WriteFile
    // makes it when a test needs files.
    std::filesystem::remove_all(folder);
    // Relative image names such as .\Bitmaps\a.bmp are looked up under this folder, so it has to
    // be set before PostLoad.
    m.SetLoadedFolder(folder.string());
  }
  // Device `id` with pages chained in the given order.
  IXmlDevice* Device(int id, const std::vector<int>& pages, int next = 0) {
    // The Add calls return the existing record when the id is already known. Tests rely on this to
    // reach the same device or page again later, as in m.AddDevice(1)->AddKey(50).
    IXmlDevice* d = m.AddDevice(id);
    if (!pages.empty()) d->SetFirstPageId(pages[0]);
    // With pages {1, 2}, page 1 gets next id 2 and page 2 gets 0, which ends the chain. An empty
    // list adds no page and leaves the first page id untouched.
    for (std::size_t i = 0; i < pages.size(); ++i)
      m.AddPage(pages[i])->SetNextPageId(i + 1 < pages.size() ? pages[i + 1] : 0);
    d->SetNextDeviceId(next);
    return d;
  }
  std::filesystem::path folder;
  CDataManager m;
};

// Four images go in and two remain: 7 has the same content as 3 and folds into it, and 11 has no
// file and is dropped.
TEST_F(LoadFixture, DuplicateImagesFoldIntoOne) {
  LogCapture log;
  WriteFile(folder / "Bitmaps" / "a.bmp", MakeBmp(6, 4, 24, 0x010203));
  WriteFile(folder / "Bitmaps" / "b.bmp", MakeBmp(6, 4, 24, 0x010203));
  WriteFile(folder / "Bitmaps" / "c.bmp", MakeBmp(9, 9, 24, 0x040506));
  m.AddImage(3)->SetFileName(".\\Bitmaps\\a.bmp");
  m.AddImage(7)->SetFileName(".\\Bitmaps\\b.bmp");
  m.AddImage(9)->SetFileName(".\\Bitmaps\\c.bmp");
  m.AddImage(11)->SetFileName(".\\Bitmaps\\missing.bmp");
  Device(1, {1});
  m.AddPage(1)->AddItem(1);
  m.AddPage(1)->AddItem(2);
  // Button 1 names the duplicate on purpose. Its image source must end up being the one that image
  // 3 keeps, which shows that references are redirected and not just cut.
  m.AddButton(1)->SetImageId(7);
  m.AddButton(2)->SetImageId(11);
  m.SetFirstDeviceId(1);
  m.PostLoad();
  EXPECT_EQ(m.GetImageCount(), 2);
  EXPECT_EQ(m.GetImageSourceCount(), 2);
  // The surviving images 3 and 9 are renumbered 1 and 2, in their old order.
  EXPECT_EQ(m.GetImageProperty(0)->GetObjectId(), 1);
  EXPECT_EQ(m.GetImageProperty(1)->GetObjectId(), 2);
  EXPECT_EQ(log.Count("Image 7 matches Image 3"), 1);
  EXPECT_EQ(log.Count("Image 11 could not be loaded"), 1);
  CPageElement* page = m.GetDeviceAt(0, true)->GetPage(0, true);
  auto* b1 = static_cast<CButtonElement*>(page->GetItem(0, true));
  auto* b2 = static_cast<CButtonElement*>(page->GetItem(1, true));
  ASSERT_NE(b1->GetImageSource(), nullptr);
  EXPECT_EQ(b1->GetImageSource(), m.GetImageProperty(0)->GetImageSource());
  // The button takes its size from the 6 by 4 bitmap; the test sets no dimension itself.
  EXPECT_EQ(b1->GetDimension(), (tagDimension{6, 4}));
  EXPECT_EQ(b2->GetImageSource(), nullptr);
  // Save preparation names the used properties 1..n and the unused one goes.
  m.PrepareSave();
  EXPECT_EQ(b1->GetImageId(), 1);
  // No button uses c.bmp, so its property and its source are both removed here, leaving one of
  // each.
  m.Compact();
  EXPECT_EQ(m.GetImageCount(), 1);
  EXPECT_EQ(m.GetImageSourceCount(), 1);
  // Write the images and read one back.
  ASSERT_TRUE(m.GetImageProperty(0)->SaveImage());
  // The saved name is formed from the new id 1, not from the loaded name a.bmp.
  EXPECT_TRUE(std::filesystem::exists(folder / "Bitmaps" / "Bitmap_id1.bmp"));
}

// Device 1 leads to 2 and back to 1, and page 1 leads to 2 and back to 1. A reader that followed
// the links without remembering what it had visited would not stop.
TEST_F(LoadFixture, ChainsThatLoopAreReadOnce) {
  Device(1, {1, 2}, 2);
  Device(2, {}, 1);                // back to the first device
  // Replaces the 0 that Device() stored as the end of the chain, so this line must come after the
  // first Device call.
  m.AddPage(2)->SetNextPageId(1);  // back to the first page
  m.SetFirstDeviceId(1);
  m.PostLoad();
  // The count covers ordinary devices; the system and home devices checked below are not part of
  // it.
  EXPECT_EQ(m.GetDeviceCountEx(true), 2);
  EXPECT_EQ(m.GetDeviceAt(0, true)->GetPageCount(true), 2);
  // System and home devices were made: home with a page, system with a system page.
  ASSERT_NE(m.GetHomeDevicePtr(), nullptr);
  EXPECT_EQ(m.GetHomeDevicePtr()->GetPageCount(true), 1);
  ASSERT_NE(m.GetSystemDevicePtr(), nullptr);
  EXPECT_EQ(m.GetSystemDevicePtr()->GetPage(0, true), m.GetSystemDevicePtr()->GetSystemPage());
  EXPECT_NE(m.GetControlPanelSettingsObject(), nullptr);
}

// With no first device id set there is no chain to follow, yet PostLoad must still supply the two
// special devices.
TEST_F(LoadFixture, AFileWithoutDevicesStillHasSystemAndHome) {
  m.PostLoad();
  EXPECT_EQ(m.GetDeviceCountEx(true), 0);
  EXPECT_NE(m.GetSystemDevicePtr(), nullptr);
  EXPECT_NE(m.GetHomeDevicePtr(), nullptr);
}

// Conflicting claims must end in a tree. The expected result is page 1 holding the outer group,
// that group holding the inner one, and the inner one holding the button, although the page lists
// all three directly.
TEST_F(LoadFixture, SharedPagesItemsAndGroupCyclesGetOneOwner) {
  LogCapture log;
  Device(1, {1}, 2);
  Device(2, {1});  // names the first device's page
  // Page 1 lists button 1 and groups 1 and 2; group 1 holds group 2 and
  // group 2 holds group 1 and button 1.
  for (int id : {1, 2, 3}) m.AddPage(1)->AddItem(id);
  m.AddButton(1);
  // Buttons and groups are listed by the same kind of item id, so g1 is item 2 and g2 is item 3.
  // Hence g1->AddItem(3) nests g2 in g1, and g2->AddItem(2) tries the reverse and is refused.
  IXmlGroup* g1 = m.AddGroup(2);
  IXmlGroup* g2 = m.AddGroup(3);
  g1->AddItem(3);
  g2->AddItem(2);
  g2->AddItem(1);
  // A key listed by two devices.
  m.AddDevice(1)->AddKey(50);
  m.AddDevice(2)->AddKey(50);
  m.AddKey(50)->SetKeyId(HK_MUTE);
  m.SetFirstDeviceId(1);
  m.PostLoad();  // ASan and LeakSanitizer catch double ownership and leaks
  CDeviceElement* first = m.GetDeviceAt(0, true);
  CDeviceElement* second = m.GetDeviceAt(1, true);
  EXPECT_EQ(first->GetPageCount(true), 1);
  // The first device to claim page 1 keeps it; the second is left without pages instead of sharing
  // the pointer.
  EXPECT_EQ(second->GetPageCount(true), 0);
  CPageElement* page = first->GetPage(0, true);
  ASSERT_EQ(page->GetItemCount(true), 1);
  CItemElement* top = page->GetItem(0, true);
  ASSERT_EQ(top->GetElementType(), ELEMENT_GROUP);
  auto* outer = static_cast<CGroupElement*>(top);
  ASSERT_EQ(outer->GetItemCount(true), 1);
  CItemElement* innerItem = outer->GetItem(0, true);
  ASSERT_EQ(innerItem->GetElementType(), ELEMENT_GROUP);
  auto* inner = static_cast<CGroupElement*>(innerItem);
  // The inner group could not take its own parent; it keeps the button.
  ASSERT_EQ(inner->GetItemCount(true), 1);
  EXPECT_EQ(inner->GetItem(0, true)->GetElementType(), ELEMENT_BUTTON);
  EXPECT_EQ(log.Count("would contain its group"), 1);
  // Both devices must answer for HK_MUTE with a key of their own, although key 50 was listed by
  // both and can belong to one of them.
  EXPECT_EQ(second->FindKey(HK_MUTE)->GetParentDevice(), second);
  EXPECT_NE(first->FindKey(HK_MUTE), second->FindKey(HK_MUTE));
  // Page 1 and key 50 are each claimed twice, so at least two messages are due; the exact number
  // is left open.
  EXPECT_GE(log.Count("already belongs to another"), 2);
}

TEST_F(LoadFixture, ObjectsNoOneTookAreFreed) {
  // Named but never attached: a page, a button, a list, actions, data.
  m.AddPage(40);
  m.AddButton(41)->SetActionList(42);
  m.AddDelayAction(43);
  m.AddExtendedData(44);
  m.AddExtender(45);  // identifier -1: defined by no one
  IXmlLegacyAction* legacy = m.AddLegacyAction(46);
  legacy->SetExtendedDataId(47);
  // No such file is written to the folder, so this image cannot be loaded either.
  m.AddImage(48)->SetFileName("nothing.bmp");
  m.PostLoad();
  EXPECT_EQ(m.GetExtenderCount(), 0);
  // The lookup by id must forget the page as well, or it would return a pointer to freed memory.
  EXPECT_EQ(m.FindPage(40), nullptr);
  // LeakSanitizer reports any of the above that survived unowned.
}

// Links buttons, a panel, a key, aliases, an extender and an image across two devices, then checks
// the reference counts before and after one device is removed.
TEST_F(LoadFixture, FullConfigurationIsFreedExactlyOnce) {
  WriteFile(folder / "a.bmp", MakeBmp(4, 4, 24, 7));
  m.AddImage(1)->SetFileName("a.bmp");
  IXmlExtender* ext = m.AddExtender(1);
  ext->SetIdentifier(12);
  ext->SetExtenderType(EXTENDER_ADVANCED);
  Device(1, {1, 2}, 2);
  Device(2, {3});
  m.AddDevice(1)->SetExtenderId(1);
  m.AddDevice(1)->AddKey(1);
  m.AddKey(1)->SetKeyId(HK_POWER);
  m.AddKey(1)->SetActionList(9);
  // Page 1: button 1 (image, power-sense pair), group 2 of button 3 and panel 4.
  for (int id : {1, 2, 3, 4}) m.AddPage(1)->AddItem(id);
  m.AddButton(1)->SetImageId(1);
  m.AddButton(1)->SetActionList(1);
  // Items 3 and 4 are listed by both page 1 and this group, so the load has to choose a single
  // owner for each.
  m.AddGroup(2)->AddItem(3);
  m.AddGroup(2)->AddItem(4);
  m.AddButton(3)->SetImageId(1);
  m.AddPanel(4)->SetImageId(1);
  m.AddPowerSenseAction(1)->SetPort(tagExtenderPort{EXTENDERPORT_POWERSENSE, 2});
  m.AddIrCodeAction(2);
  // SetEnd makes action 3 the closing half of the pair that action 1 opens; the IR code action 2
  // lies between them in the list.
  m.AddPowerSenseAction(3)->SetEnd(1);
  for (int id : {1, 2, 3}) m.AddActionList(1)->AddAction(id);
  // Page 3 on device 2: button 5 with aliases to button 1, page 2 and key 1.
  m.AddPage(3)->AddItem(5);
  m.AddButton(5)->SetActionList(2);
  IXmlAliasAction* a1 = m.AddAliasAction(10);
  a1->SetAliasType(ALIAS_BUTTON);
  a1->SetButtonId(1);
  IXmlAliasAction* a2 = m.AddAliasAction(11);
  a2->SetAliasType(ALIAS_JUMP);
  a2->SetPageId(2);
  IXmlAliasAction* a3 = m.AddAliasAction(12);
  a3->SetAliasType(ALIAS_KEY);
  // A key alias is resolved by device id and key code, not by the key's own record id, which is 1
  // here.
  a3->SetDeviceId(1);
  a3->SetKeyId(HK_POWER);
  for (int id : {10, 11, 12}) m.AddActionList(2)->AddAction(id);
  m.AddActionList(9)->AddAction(13);
  IXmlRelayAction* relay = m.AddRelayAction(13);
  relay->SetExtenderId(1);
  relay->SetPort(tagExtenderPort{EXTENDERPORT_RELAY, 1});
  m.SetFirstDeviceId(1);
  m.PostLoad();

  CDeviceElement* d1 = m.GetDeviceAt(0, true);
  CButtonElement* b1 = static_cast<CButtonElement*>(d1->GetPage(0, true)->GetItem(0, true));
  // The one reference is alias 10. Aliases 11 and 12 account in the same way for page 2 and the
  // power key below.
  EXPECT_EQ(b1->GetRefCount(), 1);
  EXPECT_EQ(b1->PeekActionList()->GetActionCount(), 3);
  EXPECT_EQ(d1->GetPage(1, true)->GetRefCount(), 1);
  EXPECT_EQ(d1->FindKey(HK_POWER)->GetRefCount(), 1);
  // Buttons 1 and 3 and panel 4 share the single source of a.bmp.
  EXPECT_EQ(m.GetImageSource(0)->GetRefCount(), 3);
  EXPECT_EQ(m.GetExtenderAt(0)->GetRefCount(), 2);  // the device and the relay
  EXPECT_TRUE(b1->PeekActionList()->GetAction(0)->IsValid());

  // Removing device 1 drops every alias into it, then compaction frees it.
  m.DeleteDevice(d1);
  // Device 2 is still at index 1, because DeleteDevice only marks device 1 and passing true counts
  // marked elements too. The slot closes up at Compact.
  CDeviceElement* d2 = m.GetDeviceAt(1, true);
  auto* b5 = static_cast<CButtonElement*>(d2->GetPage(0, true)->GetItem(0, true));
  // All three aliases pointed into device 1, at its button, its page and its key, so the list
  // falls from 3 to 0.
  EXPECT_EQ(b5->PeekActionList()->GetActionCount(), 0);
  m.PrepareSave();
  m.Compact();
  EXPECT_EQ(m.GetDeviceCountEx(true), 1);
  EXPECT_EQ(m.GetImageSourceCount(), 0);
  // The extender outlives its last user, unlike the image source, which is gone once nothing
  // refers to it.
  EXPECT_EQ(m.GetExtenderAt(0)->GetRefCount(), 0);
}

// After deletion and without Compact, the marked elements are still in memory. The IXml getters
// used for writing must skip them and number the rest without gaps.
TEST_F(LoadFixture, WriterSeesVisibleElementsOnly) {
  Device(1, {1, 2}, 2);
  Device(2, {3});
  m.AddPage(1)->AddItem(1);
  m.AddPage(1)->AddItem(2);
  m.AddButton(1);
  m.AddPanel(2);
  m.SetFirstDeviceId(1);
  m.PostLoad();
  CDeviceElement* d1 = m.GetDeviceAt(0, true);
  d1->GetPage(0, true)->DeleteItem(d1->GetPage(0, true)->GetItem(0, true));
  d1->DeletePage(d1->GetPage(1, true));
  m.DeleteDevice(m.GetDeviceAt(1, true));
  EXPECT_EQ(m.GetDeviceCount(), 1);
  IXmlDevice* d = m.GetDevice(0, nullptr);
  ASSERT_EQ(d->GetPageCountXml(), 1);
  IXmlPage* p = d->GetPageXml(0);
  ASSERT_EQ(p->GetItemCount(), 1);
  // The panel was second on the page; with the button marked deleted it moves up to index 0.
  EXPECT_EQ(p->GetItem(0)->GetItemType(), ITEM_PANEL);
  EXPECT_EQ(d->GetPageXml(1), nullptr);
  // The test adds no keys, so these 22 come with the device itself.
  EXPECT_EQ(d->GetKeyCount(), 22);
}

}  // namespace

namespace {

// Two aliases on a second device point at a button and its page. Each Compact must remove the
// aliases whose target is about to be freed.
TEST(Compaction, ElementsDeletedWithoutNoticeStillLoseTheirAliases) {
  CDataManager m;
  CDeviceElement* d = m.CreateDevice(true);
  m.AppendDevice(d);
  CPageElement* page = m.CreatePage();
  d->AddPage(page);
  auto* target = m.CreateButton();
  page->AddItem(target);
  CDeviceElement* holder = m.CreateDevice(true);
  m.AppendDevice(holder);
  // The list belongs to a key of the other device, so it stays valid to inspect after d has been
  // freed.
  CActionListProperty* list = holder->GetKey(0)->GetActionList();
  CAliasAction* alias = m.CreateAliasAction();
  alias->SetAliasType(ALIAS_BUTTON);
  alias->SetButton(target);
  list->AddAction(alias);
  CAliasAction* jump = m.CreateAliasAction();
  jump->SetAliasType(ALIAS_JUMP);
  jump->SetPage(page);
  list->AddAction(jump);
  // The mark is set on the button itself and not through its page's DeleteItem, which leaves the
  // clean-up of the alias to Compact.
  target->SetDeleted(true, false);
  m.Compact();  // ASan reports a use after free if the alias kept the button
  EXPECT_EQ(list->GetActionCount(), 1);
  // Marking the device is enough to doom its page, so the jump alias must go too and the count
  // drops from 1 to 0.
  d->SetDeleted(true, false);
  m.Compact();
  EXPECT_EQ(list->GetActionCount(), 0);
  EXPECT_EQ(m.GetDeviceCountEx(true), 1);
}

// The elements are never attached to a parent, so the unique_ptrs own them. They are declared
// after m and therefore destroyed before it.
TEST(Dumps, EveryClassOpensWithItsTitle) {
  CDataManager m;
  std::unique_ptr<CDeviceElement> device(m.CreateDevice(false));
  std::unique_ptr<CPageElement> page(m.CreatePage());
  std::unique_ptr<CButtonElement> button(m.CreateButton());
  std::unique_ptr<CPanelElement> panel(m.CreatePanel());
  std::unique_ptr<CStatusFieldElement> field(m.CreateStatusField());
  std::unique_ptr<CGroupElement> group(m.CreateGroup());
  std::unique_ptr<CKeyElement> key(m.CreateKey());
  std::unique_ptr<CExtenderElement> ext(m.CreateExtender(true));
  std::unique_ptr<CActionListProperty> list(m.CreateActionList());
  std::unique_ptr<CImageProperty> image(m.CreateImageProperty());
  std::unique_ptr<CRs232Action> serial(m.CreateRs232Action());
  std::unique_ptr<CPowerSenseAction> sense(m.CreatePowerSenseAction());
  struct Case {
    CDataObject* object;
    const char* title;
  };
  const Case cases[] = {
      {device.get(), "DEVICE\r\n"},
      {page.get(), "PAGE\r\n"},
      {button.get(), "BUTTON\r\n"},
      {panel.get(), "PANEL\r\n"},
      {field.get(), "STATUS FIELD\r\n"},
      {group.get(), "GROUP\r\n"},
      {key.get(), "KEY\r\n"},
      {ext.get(), "EXTENDER\r\n"},
      {list.get(), "ACTION LIST\r\n"},
      {image.get(), "IMAGE PROPERTY\r\n"},
      {serial.get(), "RS232 ACTION\r\n"},
      {sense.get(), "POWERSENSE START ACTION\r\n"},
  };
  for (const Case& c : cases) {
    std::string dump = c.object->Dump();
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(dump.rfind(c.title, 0), 0u) << c.title;
    EXPECT_NE(dump.find(StrFormat("Object Id\t\t\t: %d\r\n", c.object->GetObjectId())),
              std::string::npos)
        << c.title;
  }
  // These lines check the values that new elements have before anything is set on them.
  EXPECT_NE(device->Dump().find("Device Type\t\t: DEVICETYPE_NORMAL\r\n"), std::string::npos);
  EXPECT_NE(ext->Dump().find("Type of Port[3]\t: EXTENDERPORT_IR\r\n"), std::string::npos);
  EXPECT_NE(key->Dump().find("Punch Through Supported for this Key\r\n"), std::string::npos);
}

}  // namespace

namespace {

// A document whose hidden system configuration holds the templates.
struct TemplateDocument : FakeDocument {
  // Owns the template elements and is a separate manager from the one under test, so a copied
  // element can be told from an original by its GetDataManager.
  CDataManager system;
  CDeviceElement* systemDevice = nullptr;
  CDeviceElement* homeDevice = nullptr;
  TemplateDocument() {
    systemDevice = system.CreateDevice(true);
    systemDevice->SetLabel("Setup");
    CPageElement* dot = system.CreatePage();
    // The only page of the system template is a dot page. Leaving out a system page forces
    // PostLoad to make one itself.
    dot->SetPageType(PAGETYPE_DOT);
    systemDevice->SetDeviceType(DEVICETYPE_SYSTEM);
    systemDevice->AddPage(dot);
    system.SetSystemDevicePtr(systemDevice);
    homeDevice = system.CreateDevice(true);
    homeDevice->SetDeviceType(DEVICETYPE_HOME);
    CPageElement* home = system.CreatePage();
    home->SetLabel("Welcome");
    homeDevice->AddPage(home);
    auto* b = system.CreateButton();
    home->AddItem(b);
    system.SetHomeDevicePtr(homeDevice);
  }
  CDeviceElement* GetSystemConfigSystemDevice() override { return systemDevice; }
  CDeviceElement* GetSystemConfigHomeDevice() override { return homeDevice; }
};

TEST(PostLoadTemplates, MissingSystemAndHomeAreCopiedFromTheSystemConfiguration) {
  TemplateDocument doc;
  CDataManager m;
  // Must precede PostLoad, which asks the document for its templates. The document is declared
  // before m, so it is still alive when m is destroyed.
  m.SetDocument(&doc);
  m.PostLoad();
  CDeviceElement* home = m.GetHomeDevicePtr();
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(home->GetPageCount(true), 1);
  EXPECT_EQ(home->GetPage(0, true)->GetLabel(), "Welcome");
  EXPECT_EQ(home->GetPage(0, true)->GetItemCount(true), 1);
  // Shows that the page was copied into m and not merely borrowed from the template's manager.
  EXPECT_EQ(home->GetPage(0, true)->GetDataManager(), &m);
  CDeviceElement* system = m.GetSystemDevicePtr();
  EXPECT_EQ(system->GetDeviceType(), DEVICETYPE_SYSTEM);
  ASSERT_NE(system->GetDotPage(), nullptr);
  // No system page in the template: one is made and put first.
  EXPECT_EQ(system->GetPage(0, true), system->GetSystemPage());
  // One page is the copied dot page and the other is the system page that was made.
  EXPECT_EQ(system->GetPageCount(true), 2);
}

}  // namespace
