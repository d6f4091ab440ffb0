/*
 * Covers the containers, the factory and the data manager that the editor's model rests on. The
 * builder tests add objects by XML id and let PostLoad resolve or free them; the device list tests
 * compare raw positions, which include deleted devices, with visible ones, which skip them. The
 * broadcast tests watch through fake observers what is passed on when elements or extenders are
 * removed. Several tests rely on a memory checker to notice an object freed twice or not at all.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

using namespace modeltest;

namespace {

// ---------------------------------------------------------------- bases

TEST(ObjectCollection, IndexOutsideRangeGivesNull) {
  CObjectCollection<int> c;
  // The collection stores addresses and frees nothing, which is why stack variables can be
  // entered.
  int a = 1, b = 2;
  c.Add(&a);
  c.Add(&b);
  for (int index : {-1, 2, 100}) EXPECT_EQ(c.GetAt(index), nullptr) << index;
  EXPECT_EQ(c.GetAt(1), &b);
  // Writing through an out-of-range slot must not be possible or shared.
  c.SetAt(5, &a);
  EXPECT_EQ(c.GetSize(), 2);
  EXPECT_EQ(c.GetAt(5), nullptr);
  // Remove answers whether the object was found, so a second call for the same one gives false.
  EXPECT_TRUE(c.Remove(&a));
  EXPECT_EQ(c.IndexOf(&a), -1);
  EXPECT_FALSE(c.Remove(&a));
}

TEST(HashTable, SearchByValueAndRemoval) {
  CHashTable<int> t;
  int a = 1, b = 2, stranger = 3;
  t.SetAt(10, &a);
  t.SetAt(20, &b);
  // Zero means that the object is in no slot, so it cannot also serve as an id in this table.
  EXPECT_EQ(t.FindKey(&stranger), 0);
  t.RemoveValue(&stranger, 10);  // another object stands there: nothing goes
  EXPECT_EQ(t.GetCount(), 2);
  EXPECT_EQ(t.FindKey(&b), 20);
  // An object replaced under its id does not take its successor with it.
  t.SetAt(20, &stranger);
  EXPECT_EQ(t.FindKey(&b), 0);
  t.RemoveValue(&b, 20);
  EXPECT_EQ(t.Lookup(20), &stranger);
  t.RemoveValue(&stranger, 20);
  EXPECT_EQ(t.Lookup(20), nullptr);
  EXPECT_EQ(t.GetCount(), 1);
}

TEST(DataFactory, SingletonLifeCycleAndFreshObjects) {
  CDataFactory* f = CDataFactory::GetInstance();
  EXPECT_EQ(f, CDataFactory::GetInstance());
  // The old pointer must not be used after this. The new one is checked for null only, since a new
  // instance may be given the same address.
  CDataFactory::DestroyInstance();
  CDataFactory* g = CDataFactory::GetInstance();
  ASSERT_NE(g, nullptr);
  std::unique_ptr<CButtonElement> b(g->CreateButton(nullptr));
  std::string dump = b->Dump();
  // Without a manager there is no counter to draw from, so the object id stays 0.
  EXPECT_NE(dump.find("Object Id\t\t\t: 0\r\n"), std::string::npos);
  EXPECT_NE(dump.find("Xml defined Id\t\t: 0\r\n"), std::string::npos);
  EXPECT_NE(dump.find("Used\t\t\t: false\r\n"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this tests the first
  // line of the dump.
  EXPECT_EQ(dump.rfind("BUTTON\r\n", 0), 0u);
}

// ---------------------------------------------------------------- builder

TEST(DataManagerBuilder, AddByXmlIdMeetsTheSameObject) {
  CDataManager m;
  IXmlButton* b1 = m.AddButton(5);
  IXmlButton* b2 = m.AddButton(5);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(m.GetItemCounter(), 1);
  // Tables are per kind, ids per shared item counter.
  IXmlPanel* p = m.AddPanel(5);
  ASSERT_NE(p, nullptr);
  // The button took number 1 and the panel takes 2 although both carry XML id 5: tables are
  // separate, the counter is shared.
  EXPECT_EQ(m.GetItemCounter(), 2);
  EXPECT_EQ(p->GetId(), 2);
  // With a button and a panel under the same id, the general search answers the button.
  EXPECT_EQ(m.FindItem(5), m.FindButton(5));
  m.PostLoad();
}

TEST(DataManagerBuilder, ActionTableAnswersTheLastKindAsked) {
  CDataManager m;
  IXmlSoundAction* sound = m.AddSoundAction(7);
  IXmlDelayAction* delay = m.AddDelayAction(7);
  ASSERT_NE(delay, nullptr);
  // Pointers to two different interfaces cannot be compared directly, so both are converted to
  // their common base first.
  EXPECT_NE(static_cast<IXmlAction*>(sound), static_cast<IXmlAction*>(delay));
  EXPECT_EQ(m.FindAction(7)->GetKind(), ACTION_DELAY);
  // Asking again for the kind that now stands under the id returns the existing action, and the
  // counter stays at 2.
  EXPECT_EQ(m.AddDelayAction(7), delay);
  EXPECT_EQ(m.GetActionCounter(), 2);
  // Neither action is in a list: resolution frees both (LeakSanitizer checks).
  m.PostLoad();
  EXPECT_EQ(m.FindAction(7), nullptr);
}

TEST(DataManagerBuilder, OneDeviceCannotBeSystemAndHome) {
  LogCapture log;
  CDataManager m;
  m.SetSystemDevice(1);
  // The device already serves as the system device, so the request is refused and logged. The home
  // device stays unset until PostLoad supplies a separate one.
  m.SetHomeDevice(1);
  EXPECT_NE(m.GetSystemDevicePtr(), nullptr);
  EXPECT_EQ(m.GetHomeDevicePtr(), nullptr);
  m.PostLoad();
  ASSERT_NE(m.GetHomeDevicePtr(), nullptr);
  EXPECT_NE(m.GetHomeDevicePtr(), m.GetSystemDevicePtr());
  EXPECT_EQ(m.GetSystemDevicePtr()->GetDeviceType(), DEVICETYPE_SYSTEM);
  EXPECT_EQ(m.GetHomeDevicePtr()->GetDeviceType(), DEVICETYPE_HOME);
  EXPECT_EQ(log.Count("Device is already the system device"), 1);
}

TEST(DataManagerBuilder, ReservedSlotsAnswerNothing) {
  CDataManager m;
  EXPECT_EQ(m.AddReservedA(1), nullptr);
  EXPECT_EQ(m.AddReservedB(1), nullptr);
  EXPECT_EQ(m.GetReservedCount(), 0);
  // The pointer is made non-null and never followed. It exists to show that the call clears its
  // output.
  IXmlInterface* out = reinterpret_cast<IXmlInterface*>(&m);
  EXPECT_EQ(m.GetReserved(0, &out), nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(m.GetReservedFlagA());
  EXPECT_FALSE(m.GetReservedFlagB());
}

TEST(DataManagerBuilder, SettingsDocumentAndStatus) {
  CDataManager m;
  // Without a document the text is empty, so callers need not check for one first.
  EXPECT_EQ(m.GetDocumentText(), "");
  FakeDocument doc;
  m.SetDocument(&doc);
  EXPECT_EQ(m.GetDocumentText(), "Veltrin");
  EXPECT_EQ(m.GetDocumentText2(), "TX1400");
  m.SetModified(true);
  EXPECT_TRUE(doc.modified);
  IXmlControlPanelSettings* s = nullptr;
  ASSERT_NE(m.GetControlPanelSettings(&s), nullptr);
  EXPECT_EQ(s->GetId(), 0);
  // There is one settings object for each configuration: creating it again gives back the existing
  // one.
  EXPECT_EQ(m.CreateControlPanelSettings(), s);
  m.SetStatus(40, "Reading");
  int percent = 0;
  std::string text;
  m.GetStatus(percent, text);
  EXPECT_EQ(percent, 40);
  EXPECT_EQ(text, "Reading");
  EXPECT_FALSE(m.GetFlag());
  // The flag starts out false and is raised by a cancel request.
  m.RequestCancel();
  EXPECT_TRUE(m.GetFlag());
}

// ---------------------------------------------------------------- device list

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override {
    a = m.CreateDevice(false);
    b = m.CreateDevice(false);
    c = m.CreateDevice(false);
    for (CDeviceElement* d : {a, b, c}) m.AppendDevice(d);
    // With B marked as deleted, the raw order is A, B, C and the visible order A, C. Every index
    // test below depends on this gap.
    b->SetDeleted(true, false);
  }
  // Lists the raw order, deleted devices included, so a test also sees where B ends up.
  std::vector<CDeviceElement*> Order() const {
    std::vector<CDeviceElement*> out;
    for (int i = 0; i < m.GetDeviceCountEx(true); ++i) out.push_back(m.GetDeviceAt(i, true));
    return out;
  }
  CDataManager m;
  CDeviceElement *a, *b, *c;
};

TEST_F(DeviceList, RawAndVisiblePositions) {
  EXPECT_EQ(m.GetDeviceCount(), 2);
  IXmlDevice* out = nullptr;
  // Visible position 1 is C, because B is skipped; position 2 is already past the end and clears
  // the output.
  EXPECT_EQ(m.GetDevice(1, &out), static_cast<IXmlDevice*>(c));
  EXPECT_EQ(m.GetDevice(2, &out), nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(m.GetDeviceIndex(c, false), 1);
  EXPECT_EQ(m.GetDeviceIndex(c, true), 2);
  // A deleted device has no visible index.
  EXPECT_EQ(m.GetDeviceIndex(b, false), -1);
  EXPECT_TRUE(m.HasVisibleDeviceBefore(c));
  EXPECT_FALSE(m.HasVisibleDeviceAfter(c));
  EXPECT_FALSE(m.HasVisibleDeviceBefore(a));
  // Appending a listed device adds nothing and answers its current index.
  EXPECT_EQ(m.AppendDevice(a), 0);
}

TEST_F(DeviceList, MoveDeviceAfter) {
  struct Case {
    const char* name;
    CDeviceElement* device;
    CDeviceElement* other;
    std::vector<CDeviceElement*> expected;
  };
  // Each case starts from A, B, C.
  std::vector<Case> cases = {
      {"C after A", c, a, {a, c, b}},
      {"A after C", a, c, {b, c, a}},
      {"C to front", c, nullptr, {c, a, b}},
  };
  for (const Case& k : cases) {
    // The devices are taken out without being freed, since the next loop enters the same three
    // again to restore the order A, B, C.
    for (CDeviceElement* d : {a, b, c}) m.RemoveDevice(d, false);
    for (CDeviceElement* d : {a, b, c}) m.AppendDevice(d);
    // A null second device means the front of the list.
    m.MoveDeviceAfter(k.device, k.other);
    EXPECT_EQ(Order(), k.expected) << k.name;
  }
  CDeviceElement* stranger = m.CreateDevice(false);
  EXPECT_EQ(m.MoveDeviceAfter(stranger, a), -1);
  // A refused device is not taken over, so the test has to free it.
  delete stranger;
}

TEST_F(DeviceList, MoveDeviceToRawAndVisiblePositions) {
  // The raw index counts positions after the move: A at 2 gives B, C, A.
  EXPECT_EQ(m.MoveDeviceTo(a, 2, true), 2);
  EXPECT_EQ(Order(), (std::vector<CDeviceElement*>{b, c, a}));
  EXPECT_EQ(m.MoveDeviceTo(a, 0, false), 0);  // before C, the first visible one
  EXPECT_EQ(Order(), (std::vector<CDeviceElement*>{b, a, c}));
  EXPECT_EQ(m.MoveDeviceTo(a, 9, true), 2);  // past the end means the end
  EXPECT_EQ(Order(), (std::vector<CDeviceElement*>{b, c, a}));
  // A negative position is refused, while one past the end is taken as the end.
  EXPECT_EQ(m.MoveDeviceTo(a, -1, true), -1);
  EXPECT_EQ(m.InsertDeviceAfter(c, a), 1);  // already listed: its index
  CDeviceElement* d = m.CreateDevice(false);
  EXPECT_EQ(m.InsertDeviceAfter(d, c), 2);
  EXPECT_EQ(Order(), (std::vector<CDeviceElement*>{b, c, d, a}));
}

TEST_F(DeviceList, InsertAtVisibleIndex) {
  CDeviceElement* d = m.CreateDevice(false);
  // Visible index 1 is C, so the new device goes directly in front of it and behind the deleted B.
  // Its raw position is 2, but the answer is the visible index 1.
  EXPECT_EQ(m.InsertDeviceAt(d, 1, false), 1);
  EXPECT_EQ(Order(), (std::vector<CDeviceElement*>{a, b, d, c}));
  CDeviceElement* e = m.CreateDevice(false);
  // Past the visible devices: appended, the last visible index before it.
  EXPECT_EQ(m.InsertDeviceAt(e, 9, false), 2);
  EXPECT_EQ(m.GetDeviceAt(4, true), e);
}

TEST_F(DeviceList, SystemDeviceReplacementFreesTheOldOne) {
  CDeviceElement* first = m.CreateDevice(true);
  m.SetSystemDevicePtr(first);
  // Setting the same device again must change nothing. Freeing the old one without comparing first
  // would leave the manager with a dead pointer.
  m.SetSystemDevicePtr(first);
  EXPECT_EQ(m.GetSystemDevicePtr(), first);
  CDeviceElement* second = m.CreateDevice(true);
  m.SetSystemDevicePtr(second);  // ASan reports if the first one is not freed or freed twice
  EXPECT_EQ(m.GetSystemDevicePtr(), second);
}

TEST(DataManagerBroadcast, ItemsAreReducedToButtons) {
  CDataManager m;
  FakeObserver clipboard, history;
  m.SetClipboard(&clipboard);
  m.SetHistory(&history);
  auto* panel = m.CreatePanel();
  auto* field = m.CreateStatusField();
  auto* b1 = m.CreateButton();
  auto* group = m.CreateGroup();
  auto* b2 = m.CreateButton();
  auto* p2 = m.CreatePanel();
  group->AddItem(b2);
  group->AddItem(p2);
  CItemArray items{panel, field, b1, group};
  // The item array is changed in place: the panel and the status field are removed, and the group
  // is replaced by the button inside it. Observers receive the reduced array.
  m.BroadcastElementsRemoved(nullptr, nullptr, &items, nullptr);
  EXPECT_EQ(items, (CItemArray{b1, b2}));
  EXPECT_EQ(clipboard.removalNotices, 1);
  EXPECT_EQ(history.lastItems, (CItemArray{b1, b2}));
  delete panel;
  delete field;
  delete b1;
  // The group frees its own members, so b2 and p2 are not deleted here.
  delete group;
}

TEST(DataManagerBroadcast, ExtenderRemovalReachesDevicesAndObservers) {
  CDataManager m;
  FakeObserver history;
  m.SetHistory(&history);
  CExtenderElement* e = m.CreateExtender(true);
  e->SetIdentifier(3);
  m.AppendExtender(e);
  CDeviceElement* d = m.CreateDevice(true);
  m.AppendDevice(d);
  d->SetExtender(e);
  EXPECT_EQ(e->GetRefCount(), 1);
  EXPECT_EQ(m.FindExtenderByNumber(3), e);
  // The extender is taken out of use but not freed, so the checks may still read it and
  // UndeleteExtender can bring the same object back.
  m.DeleteExtender(e);
  EXPECT_EQ(d->GetExtender(), nullptr);
  EXPECT_EQ(e->GetRefCount(), 0);
  EXPECT_EQ(history.extenderNotices, 1);
  EXPECT_EQ(m.GetExtenderCount(), 0);
  EXPECT_EQ(m.FindExtenderByNumber(3), nullptr);
  m.UndeleteExtender(e);
  EXPECT_EQ(m.GetExtenderCount(), 1);
}

TEST(DataManagerLifeCycle, ClearResetsCountersAndFreesEverything) {
  CDataManager m;
  CDeviceElement* d = m.CreateDevice(true);
  m.AppendDevice(d);
  CPageElement* p = m.CreatePage();
  d->AddPage(p);
  auto* b = m.CreateButton();
  p->AddItem(b);
  // Devices and pages do not draw on this counter; the one button accounts for the 1.
  EXPECT_EQ(m.GetItemCounter(), 1);
  m.Clear();
  EXPECT_EQ(m.GetItemCounter(), 0);
  EXPECT_EQ(m.GetDeviceCountEx(true), 0);
  // Clear removes the settings object too, so this getter can answer null.
  EXPECT_EQ(m.GetControlPanelSettingsObject(), nullptr);
  CButtonElement* fresh = m.CreateButton();
  EXPECT_EQ(fresh->GetObjectId(), 1);
  // The new button was never put on a page, so nobody else would free it.
  delete fresh;
}

}  // namespace
