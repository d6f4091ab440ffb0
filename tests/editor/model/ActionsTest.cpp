/*
 * Exercises action lists and the action kinds they hold. Elements are created by a CDataManager,
 * which acts as the configuration, and then pass to a list, key, page or the manager, or to a
 * unique_ptr in the test. ListLoad enters everything by id through the builder interface and lets
 * PostLoad turn ids into objects, while AliasFixture links live objects directly. The checks then
 * follow what happens to links and reference counts when a list is read, copied or saved, or when
 * a target is deleted.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

using namespace modeltest;

namespace {

// Builds, through the builder interface, one list on a button of a device
// with an advanced extender, from a string of action letters:
// S power-sense start, E end, I IR code, D delay, W sound, A device alias.
class ListLoad : public ::testing::Test {
 protected:
  // Every call clears the shared manager first, so a list or action obtained from an earlier call
  // is gone once Load runs again. The returned list belongs to the button inside the manager.
  CActionListProperty* Load(const std::string& letters, bool advanced = true) {
    m.Clear();
    IXmlExtender* ext = m.AddExtender(1);
    ext->SetIdentifier(1);
    ext->SetExtenderType(advanced ? EXTENDER_ADVANCED : EXTENDER_BASIC);
    IXmlDevice* d = m.AddDevice(1);
    d->SetFirstPageId(1);
    // At this stage references are plain ids. Id 1 can name the extender, the page, the button and
    // the list at once because the builder keeps a separate table for each kind.
    d->SetExtenderId(1);
    m.AddPage(1)->AddItem(1);
    IXmlButton* b = m.AddButton(1);
    b->SetActionList(1);
    IXmlActionList* list = m.AddActionList(1);
    // Action ids follow the letters: "SIDE" creates actions 1 to 4 and enters them in the list in
    // that order, so letter n ends up at index n as long as nothing is dropped.
    int id = 1;
    for (char c : letters) {
      switch (c) {
        case 'S':
          m.AddPowerSenseAction(id)->SetPort(tagExtenderPort{EXTENDERPORT_POWERSENSE, 1});
          break;
        case 'E':
          // A start and an end are the same kind of action and differ in this flag, which is also
          // what Kinds reads to tell them apart.
          m.AddPowerSenseAction(id)->SetEnd(1);
          break;
        case 'I':
          m.AddIrCodeAction(id);
          break;
        case 'D':
          m.AddDelayAction(id)->SetDelay(100);
          break;
        case 'W':
          m.AddSoundAction(id)->SetFileName("beep");
          break;
        case 'A': {
          // This alias names the very device its button sits on. The case table expects nothing of
          // it to remain after loading.
          IXmlAliasAction* a = m.AddAliasAction(id);
          a->SetAliasType(ALIAS_DEVICE);
          a->SetDeviceId(1);
          break;
        }
      }
      list->AddAction(id++);
    }
    // The first device must be named before PostLoad, since that call resolves the ids;
    // GetDeviceAt then finds the device at raw position 0.
    m.SetFirstDeviceId(1);
    m.PostLoad();
    CDeviceElement* device = m.GetDeviceAt(0, true);
    // Pages hand out their items by a general type. The cast holds because the one item entered on
    // this page is a button.
    auto* button = static_cast<CButtonElement*>(device->GetPage(0, true)->GetItem(0, true));
    // The result can be null in principle, so the pairing test asserts it before reading the list.
    return button->PeekActionList();
  }
  // Turns a list back into letters so that a whole list can be compared as one string: a start, an
  // IR code and an end give "SIE". A kind without a letter, such as an alias that should have been
  // dropped, shows up as '?' and fails the comparison.
  static std::string Kinds(CActionListProperty* list) {
    std::string s;
    for (int i = 0; i < list->GetActionCount(); ++i) {
      CActionProperty* a = list->GetAction(i);
      switch (a->GetKind()) {
        case ACTION_POWERSENSE:
          s += static_cast<CPowerSenseAction*>(a)->IsEnd() ? 'E' : 'S';
          break;
        case ACTION_IRCODE:
          s += 'I';
          break;
        case ACTION_DELAY:
          s += 'D';
          break;
        case ACTION_SOUND:
          s += 'W';
          break;
        default:
          s += '?';
      }
    }
    return s;
  }
  CDataManager m;
};

TEST_F(ListLoad, PowerSensePairing) {
  struct Case {
    const char* read;
    const char* kept;
  };
  // What must survive loading: "SIDE" is a complete pair. In "SWE" the pair encloses nothing but a
  // sound and goes, leaving the sound. A start without an end, or an end alone, is dropped. In
  // "SSIE" the first start finds no end of its own, so the second one forms the pair. "IDW" has no
  // power sense and stays as read.
  const Case cases[] = {{"SIDE", "SIDE"}, {"SWE", "W"},    {"SI", "I"},   {"E", ""},
                        {"A", ""},        {"SSIE", "SIE"}, {"IDW", "IDW"}};
  for (const Case& c : cases) {
    CActionListProperty* list = Load(c.read);
    // Stops the test on null, because Kinds reads the list without a check. A list whose actions
    // were all dropped must still be there, only empty, as for "E".
    ASSERT_NE(list, nullptr) << c.read;
    EXPECT_EQ(Kinds(list), c.kept) << c.read;
  }
  // Links of a complete pair.
  CActionListProperty* list = Load("SIDE");
  CActionProperty *s = list->GetAction(0), *i = list->GetAction(1), *d = list->GetAction(2),
                  *e = list->GetAction(3);
  // Links are not symmetrical: actions inside the pair point to the start, while the start and the
  // end point to each other. One step therefore leads from any other member to the start.
  EXPECT_EQ(i->GetLinkedAction(), s);
  EXPECT_EQ(d->GetLinkedAction(), s);
  EXPECT_EQ(s->GetLinkedAction(), e);
  EXPECT_EQ(e->GetLinkedAction(), s);
  // An unpaired IR action is not linked.
  EXPECT_EQ(Load("SI")->GetAction(0)->GetLinkedAction(), nullptr);
}

TEST_F(ListLoad, DeletingAStartRemovesItsEndAndUnlinksTheRest) {
  CActionListProperty* list = Load("SIDE");
  CActionProperty* start = list->GetAction(0);
  // One call takes two entries out, since an end cannot stand without its start. The local pointer
  // must not be used afterwards; indexes 0 and 1 now name the IR code and the delay.
  list->DeleteAction(start);
  EXPECT_EQ(Kinds(list), "ID");
  EXPECT_EQ(list->GetAction(0)->GetLinkedAction(), nullptr);
  EXPECT_EQ(list->GetAction(1)->GetLinkedAction(), nullptr);
  // Deleting the end takes its start with it; the others lose their link.
  list = Load("SIDE");
  list->DeleteAction(list->GetAction(3));
  EXPECT_EQ(Kinds(list), "ID");
  EXPECT_EQ(list->GetAction(0)->GetLinkedAction(), nullptr);
}

TEST_F(ListLoad, StartWithoutAdvancedExtenderIsDroppedBeforeSaving) {
  // With a basic extender, loading still pairs the actions and keeps them. The missing support
  // shows in IsValid alone until the configuration is prepared for saving.
  CActionListProperty* list = Load("SIE", false);
  EXPECT_EQ(Kinds(list), "SIE");
  EXPECT_FALSE(list->GetAction(0)->IsValid());
  // Saving is what removes the invalid start, and its end goes with it. The IR code stays and must
  // lose its link, or it would point at a removed action.
  m.PrepareSave();
  EXPECT_EQ(Kinds(list), "I");
  EXPECT_EQ(list->GetAction(0)->GetLinkedAction(), nullptr);
  list = Load("SIE");
  // On a loaded configuration the change takes effect at once; no PrepareSave is needed as it was
  // above.
  m.GetExtenderAt(0)->SetExtenderType(EXTENDER_BASIC);
  // The type change told the start; the list now holds I only.
  EXPECT_EQ(Kinds(list), "I");
  list = Load("SIE");
  auto* start = static_cast<CPowerSenseAction*>(list->GetAction(0));
  // Load gives the start a port but no extender, so the one answered here comes from the device
  // that holds the button. That is why taking the extender from the device removes the pair below.
  EXPECT_NE(start->GetExtender(), nullptr);
  EXPECT_TRUE(start->IsValid());
  m.GetDeviceAt(0, true)->SetExtender(nullptr);
  EXPECT_EQ(Kinds(list), "I");
}

TEST(ActionList, OrderAndOwnership) {
  CDataManager m;
  // Declared after the manager, so the list and the actions it owns are destroyed while the
  // manager still exists.
  std::unique_ptr<CActionListProperty> list(m.CreateActionList());
  CDelayAction* a = m.CreateDelayAction();
  CDelayAction* b = m.CreateDelayAction();
  list->AddAction(a);
  list->AddAction(b);
  // Adding an action that is already listed enters no duplicate and answers its present index.
  EXPECT_EQ(list->AddAction(a), 0);
  // The move functions answer the resulting index. At either end the action stays put: up from 0
  // gives 0, down from 0 gives 1, and a second move down still gives 1.
  EXPECT_EQ(list->MoveActionUp(a), 0);
  EXPECT_EQ(list->MoveActionDown(a), 1);
  EXPECT_EQ(list->MoveActionDown(a), 1);
  CDelayAction* stray = m.CreateDelayAction();
  // An action that is not in the list is reported with -1, never with an index that could be
  // mistaken for a position.
  EXPECT_EQ(list->MoveActionUp(stray), -1);
  list->DeleteAction(stray);  // in no list: freed, the list unchanged
  EXPECT_EQ(list->GetActionCount(), 2);
  // The caller owns the returned collection, hence the unique_ptr.
  std::unique_ptr<CObjectCollection<CActionProperty>> copy(list->CopyActions());
  EXPECT_EQ(copy->GetSize(), 2);
  // SetActions frees what it leaves out, keeps what it is given.
  CSpecialAction* c = m.CreateSpecialAction();
  // The list held b and a. Afterwards it holds c and a in the order given, b has been freed, and a
  // keeps its address and its owner.
  list->SetActions({c, a});
  EXPECT_EQ(list->GetAction(0), c);
  EXPECT_EQ(list->GetAction(1), a);
  EXPECT_EQ(a->GetActionList(), list.get());
  EXPECT_EQ(list->GetMaxActions(), 250);
  // An action handed to a second list leaves the first.
  std::unique_ptr<CActionListProperty> other(m.CreateActionList());
  // Ownership moves along with the action. If both lists kept it, each would free it at the end of
  // the test.
  other->AddAction(a);
  EXPECT_FALSE(list->ContainsAction(a));
}

TEST(ActionList, CopyIntoAnotherConfigurationRelinksAmongClones) {
  CDataManager source, target;
  CExtenderElement* ext = source.CreateExtender(false);
  // The target configuration never gets an extender numbered 4, so a copied action has no
  // counterpart to refer to there.
  ext->SetIdentifier(4);
  ext->SetExtenderType(EXTENDER_ADVANCED);
  source.AppendExtender(ext);
  std::unique_ptr<CActionListProperty> list(source.CreateActionList());
  CPowerSenseAction* start = source.CreatePowerSenseAction();
  CIrAction* ir = source.CreateIrAction();
  CPowerSenseAction* end = source.CreatePowerSenseAction();
  end->SetEnd(1);
  CRs232Action* serial = source.CreateRs232Action();
  serial->SetExtender(ext);
  CRelayAction* relay = source.CreateRelayAction();
  relay->SetExtender(ext);
  // The order fixes the indexes used below: start 0, IR code 1, end 2, serial 3, relay 4.
  for (CActionProperty* a : std::vector<CActionProperty*>{start, ir, end, serial, relay})
    list->AddAction(a);
  // The links are set by hand, in the same pattern that loading produces, because this list never
  // goes through PostLoad.
  start->SetLinkedAction(end);
  end->SetLinkedAction(start);
  ir->SetLinkedAction(start);

  std::unique_ptr<CActionListProperty> copy(target.CreateActionList());
  *copy = *list;
  ASSERT_EQ(copy->GetActionCount(), 5);
  // Links have to be translated from originals to clones by position: the cloned IR code must name
  // the cloned start, and that start the clone at index 2, not the source's objects.
  CActionProperty* cs = copy->GetAction(0);
  EXPECT_EQ(copy->GetAction(1)->GetLinkedAction(), cs);
  EXPECT_EQ(cs->GetLinkedAction(), copy->GetAction(2));
  // No clone keeps a counted link into the source configuration.
  for (int i = 0; i < copy->GetActionCount(); ++i) {
    EXPECT_EQ(copy->GetAction(i)->GetDataManager(), &target);
    EXPECT_FALSE(copy->GetAction(i)->HasForeignReferences()) << i;
  }
  EXPECT_EQ(static_cast<CRs232Action*>(copy->GetAction(3))->GetExtender(), nullptr);
  // The two references are those of the source's serial and relay actions. A clone still holding
  // the extender would raise the count above 2.
  EXPECT_EQ(ext->GetRefCount(), 2);
  EXPECT_TRUE(*list != *copy);  // the serial actions differ in their extender now
}

TEST(SimpleActions, TextsAndValues) {
  // These actions need no configuration for what is checked here, so they are built on the stack
  // with a null manager.
  CSoundAction sound(nullptr);
  sound.SetFileName("Doorbell.Wav");
  // The name is stored without its extension and in upper case, so "Doorbell.Wav" reads back as
  // "DOORBELL".
  EXPECT_EQ(sound.GetFileName(), "DOORBELL");
  std::filesystem::path folder = TestHome() / "program";
  // A sound file left by an earlier run would make the first validity check come out true, so the
  // folder is emptied before anything is looked up.
  std::filesystem::remove_all(folder);
  // The folder is set on the class and not on one action, so it remains in force after this test
  // ends.
  CSoundAction::SetProgramFolder(folder);
  EXPECT_EQ(sound.GetFilePath(), (folder / "Sounds" / "DOORBELL.wav").string());
  EXPECT_FALSE(sound.IsValid());
  // Three arbitrary bytes are enough, which shows that validity depends on finding the file and
  // not on its contents.
  WriteFile(folder / "Sounds" / "Doorbell.wav", {1, 2, 3});
  EXPECT_TRUE(sound.IsValid());  // found ignoring case

  CSpecialAction special(nullptr);
  special.SetSpecialType("page up");
  // The text is matched without regard to case and stored in its fixed spelling, as the "Page Up"
  // read back below shows.
  EXPECT_EQ(special.GetSpecialTypeCode(), 4);
  special.SetSpecialType("sideways");
  // An unknown text changes nothing: the type set before it remains.
  EXPECT_EQ(special.GetSpecialType(), "Page Up");

  CDelayAction delay(nullptr);
  delay.SetDelay(1500);
  // A delay of 1500 is shown as 1.5, thus divided by 1000. The check looks for the number alone,
  // so the wording around it may change.
  EXPECT_NE(delay.GetDescription().find("1.5"), std::string::npos);

  EXPECT_EQ(CRs232Action::BaudRateOfCode(4), 9600);
  EXPECT_EQ(CRs232Action::BaudRateOfCode(3), 4800);
  EXPECT_EQ(CRs232Action::BaudRateOfCode(11), 115200);
  // A code beyond the known ones answers 0 and not a neighbouring rate, so callers can tell it
  // from a real one.
  EXPECT_EQ(CRs232Action::BaudRateOfCode(12), 0);
  CRs232Action serial(nullptr);
  serial.SetCommand("PWR1");
  EXPECT_EQ(serial.GetDescription(), "RS-232 PWR1");
  // A serial action accepts no port of another kind: after this call its port is still an RS-232
  // one.
  serial.SetPort(tagExtenderPort{EXTENDERPORT_RELAY, 2});
  EXPECT_EQ(serial.GetPort().kind, EXTENDERPORT_RS232);
}

TEST(SimpleActions, ExtenderRemovalDeletesRelaysAndKeepsSerials) {
  CDataManager m;
  CExtenderElement* ext = m.CreateExtender(false);
  ext->SetExtenderType(EXTENDER_ADVANCED);
  ext->SetIdentifier(9);
  m.AppendExtender(ext);
  CDeviceElement* d = m.CreateDevice(true);
  m.AppendDevice(d);
  CKeyElement* key = d->GetKey(0);
  CActionListProperty* list = key->GetActionList();
  CRelayAction* relay = m.CreateRelayAction();
  relay->SetExtender(ext);
  relay->SetPort(tagExtenderPort{EXTENDERPORT_RELAY, 1});
  // The relay is valid before it is in any list, so its own extender and port are enough for the
  // check.
  EXPECT_TRUE(relay->IsValid());
  CRs232Action* serial = m.CreateRs232Action();
  serial->SetExtender(ext);
  list->AddAction(relay);
  list->AddAction(serial);
  // A relay action has no use without its extender and is deleted, so its pointer is dead from
  // here on. The serial action stays in the list and merely loses its reference.
  m.DeleteExtender(ext);
  ASSERT_EQ(list->GetActionCount(), 1);
  EXPECT_EQ(list->GetAction(0), serial);
  EXPECT_EQ(serial->GetExtender(), nullptr);
  // The extender can still be read, because deleting it takes it out of use without freeing it.
  // Both counted references must have been given up.
  EXPECT_EQ(ext->GetRefCount(), 0);
}

TEST(IrAction, DescriptionsAndValidity) {
  LogCapture log;
  CDataManager m;
  std::unique_ptr<CIrAction> plain(m.CreateIrAction());
  EXPECT_EQ(plain->GetDescription(), "Unnamed IR code");
  std::unique_ptr<CIrAction> db(m.CreateIrAction());
  // The type comes first: the database fields that follow log a warning when set on a plain code,
  // and the count of 4 further down covers the whole test.
  db->SetIrType(IRCODE_DB);
  db->SetFunction("Power");
  db->SetBrand("Acme");
  db->SetDuration(tagIrDuration{IRDURATION_DURATION, 2500});
  // The text is the function, the duration 2500 shown as 2.50 seconds, then brand, device and
  // model. The two parts never set appear as placeholders.
  EXPECT_EQ(db->GetDescription(), "Power (2.50 sec) Acme-Unknown Device-Unknown Model");
  // A database code is described by its function and brand, so a separate name is refused with one
  // log entry and stays empty.
  db->SetName("Ignored");
  EXPECT_EQ(db->GetName(), "");
  EXPECT_EQ(log.Count("Name can not be set for Database code"), 1);
  // Once the code is marked protected, validity depends on the protected text: false while there
  // is none, true when one is set.
  db->SetProtected(true);
  EXPECT_FALSE(db->IsValid());
  db->SetProtectedCode("opaque");
  EXPECT_TRUE(db->IsValid());
  // Copying a plain code logs the four database-name warnings.
  std::unique_ptr<CIrAction> copy(m.CreateIrAction());
  *copy = *plain;
  EXPECT_EQ(log.Count("being set for Non-Database code"), 4);
  EXPECT_TRUE(*copy == *plain);
  // The start value of 7 proves that the call really writes its output and does not leave it
  // alone.
  int reserved = 7;
  copy->GetReservedA(reserved);
  EXPECT_EQ(reserved, 0);
}

TEST(IrAction, PortOfTheOwningDeviceMustBeIr) {
  CDataManager m;
  CExtenderElement* ext = m.CreateExtender(false);
  ext->SetExtenderType(EXTENDER_ADVANCED);
  m.AppendExtender(ext);
  CDeviceElement* d = m.CreateDevice(true);
  m.AppendDevice(d);
  d->SetExtender(ext);
  CIrAction* ir = m.CreateIrAction();
  // A protected code makes the action valid without a real IR code, so the port is the one thing
  // left that can change the outcome.
  ir->SetProtected(true);
  ir->SetProtectedCode("x");
  // The action learns its device through the key's list; outside a list there would be no port to
  // judge.
  d->GetKey(3)->GetActionList()->AddAction(ir);
  EXPECT_TRUE(ir->IsValid());
  d->SetPort(tagExtenderPort{EXTENDERPORT_RELAY, 1});
  EXPECT_FALSE(ir->IsValid());
}

// ---------------------------------------------------------------- alias

class AliasFixture : public ::testing::Test {
 protected:
  // The targets sit on one device and the alias list on another. Deleting the targets' device
  // therefore leaves the list alive, so a test can see which aliases went.
  void SetUp() override {
    device = m.CreateDevice(true);
    m.AppendDevice(device);
    page = m.CreatePage();
    device->AddPage(page);
    target = m.CreateButton();
    page->AddItem(target);
    other = m.CreateButton();
    page->AddItem(other);
    holder = m.CreateDevice(true);
    m.AppendDevice(holder);
    list = holder->GetKey(0)->GetActionList();
  }
  // The kind has to be set before the target, because a setter for another kind of target is
  // refused. The list owns the alias from here on.
  CAliasAction* Add(int kind) {
    CAliasAction* a = m.CreateAliasAction();
    a->SetAliasType(kind);
    list->AddAction(a);
    return a;
  }
  CDataManager m;
  CDeviceElement *device, *holder;
  CPageElement* page;
  CButtonElement *target, *other;
  CActionListProperty* list;
};

TEST_F(AliasFixture, RemovalMatrix) {
  CAliasAction* toButton = Add(ALIAS_BUTTON);
  toButton->SetButton(target);
  CAliasAction* toOther = Add(ALIAS_BUTTON);
  toOther->SetButton(other);
  CAliasAction* jump = Add(ALIAS_JUMP);
  jump->SetPage(page);
  CAliasAction* key = Add(ALIAS_KEY);
  key->SetKey(device->GetKey(5));
  // Each alias counts on its direct target and nothing more: the page has one reference from the
  // jump, and the alias to a button on it adds none.
  EXPECT_EQ(target->GetRefCount(), 1);
  EXPECT_EQ(page->GetRefCount(), 1);

  // Deleting one button drops only the aliases pointing at it.
  page->DeleteItems({target});
  EXPECT_EQ(list->GetActionCount(), 3);
  EXPECT_FALSE(list->ContainsAction(toButton));
  EXPECT_EQ(target->GetRefCount(), 0);
  // Deleting the device drops the jump, the key alias and the other button's.
  m.DeleteDevice(device);
  // The remaining three aliases point at the page, a key and the other button, all parts of the
  // deleted device, so all three must go.
  EXPECT_EQ(list->GetActionCount(), 0);
  EXPECT_EQ(page->GetRefCount(), 0);
  EXPECT_EQ(other->GetRefCount(), 0);
}

TEST_F(AliasFixture, WrongKindAndInvalidKind) {
  LogCapture log;
  CAliasAction* jump = Add(ALIAS_JUMP);
  jump->SetPage(page);
  // A jump takes no button. The call logs and leaves the button's count at 0, so no reference is
  // held that would never be released.
  jump->SetButton(target);
  EXPECT_EQ(target->GetRefCount(), 0);
  EXPECT_EQ(log.Count("Alias action is not of ALIAS_BUTTON type"), 1);
  // An unknown kind is refused and the old kind stays, but the page is released all the same: the
  // alias is left as a jump without a target.
  jump->SetAliasType(7);
  EXPECT_EQ(jump->GetAliasType(), ALIAS_JUMP);
  EXPECT_EQ(page->GetRefCount(), 0);
  EXPECT_EQ(log.Count("Received an invalid Alias Type"), 1);
  EXPECT_EQ(jump->GetKeyID(), 0);
}

TEST_F(AliasFixture, CopiedTogetherPointsAtTheCopy) {
  CAliasAction* self = m.CreateAliasAction();
  self->SetAliasType(ALIAS_BUTTON);
  self->SetButton(target);
  // The alias lies in the list of the button it runs, so copying the page copies the alias
  // together with its own target.
  target->GetActionList()->AddAction(self);
  CPageElement* copy = m.CreatePage();
  *copy = *page;
  device->AddPage(copy);
  auto* copiedButton = static_cast<CButtonElement*>(copy->GetItem(0, true));
  auto* copiedAlias = static_cast<CAliasAction*>(copiedButton->PeekActionList()->GetAction(0));
  EXPECT_EQ(copiedAlias->GetButton(), copiedButton);
  EXPECT_EQ(copiedButton->GetRefCount(), 1);
  // The one reference left is that of the original alias. A copied alias still naming the old
  // button would make it 2.
  EXPECT_EQ(target->GetRefCount(), 1);
}

TEST_F(AliasFixture, KeyAliasToAMissingKeyIsDroppedWhenLoading) {
  CDataManager r;
  IXmlDevice* d = r.AddDevice(1);
  d->AddKey(1);
  r.AddKey(1)->SetKeyId(HK_MUTE);
  // Asking for id 1 again gives the same key, which lets the two setters be written as separate
  // calls; the action list below is filled the same way.
  r.AddKey(1)->SetActionList(1);
  IXmlAliasAction* good = r.AddAliasAction(1);
  good->SetAliasType(ALIAS_KEY);
  good->SetDeviceId(1);
  good->SetKeyId(HK_MUTE);
  IXmlAliasAction* bad = r.AddAliasAction(2);
  bad->SetAliasType(ALIAS_KEY);
  bad->SetDeviceId(1);
  bad->SetKeyId(40);  // no such key on the device
  r.AddActionList(1)->AddAction(1);
  r.AddActionList(1)->AddAction(2);
  r.SetFirstDeviceId(1);
  r.PostLoad();
  CKeyElement* mute = r.GetDeviceAt(0, true)->FindKey(HK_MUTE);
  ASSERT_NE(mute->PeekActionList(), nullptr);
  // Two aliases were read and one is left. The bad one is dropped from the list instead of staying
  // there without a target.
  ASSERT_EQ(mute->PeekActionList()->GetActionCount(), 1);
  auto* alias = static_cast<CAliasAction*>(mute->PeekActionList()->GetAction(0));
  EXPECT_EQ(alias->GetKey(), mute);
  // The surviving alias runs the very key that holds it, and this counts as a normal reference.
  EXPECT_EQ(mute->GetRefCount(), 1);
}

}  // namespace

namespace {

TEST(BasicIrCode, JudgedAndNormalisedByTheTranslator) {
  CBasicIrCode empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.ToString(), "");
  CBasicIrCode sif;
  ASSERT_TRUE(sif.FromString("00 0F 6A 03 65 A6"));
  EXPECT_TRUE(sif.IsValid());
  EXPECT_EQ(sif.GetFormat(), 3);
  // The text form ends every byte with a blank, the last one too. Input with or without that final
  // blank gives equal codes, as the next check shows.
  EXPECT_EQ(sif.ToString(), "00 0F 6A 03 65 A6 ");
  CBasicIrCode same;
  ASSERT_TRUE(same.FromString("00 0F 6A 03 65 A6 "));
  EXPECT_TRUE(same == sif);
  CBasicIrCode copy = sif;
  EXPECT_TRUE(copy == sif);
  for (const char* bad : {"", "x", "zz zz", "EECF"}) {
    CBasicIrCode c;
    EXPECT_FALSE(c.FromString(bad)) << bad;
    EXPECT_FALSE(c.IsValid()) << bad;
    EXPECT_TRUE(c != sif) << bad;
  }
  // A failed read leaves the code empty, not half-set.
  CBasicIrCode reused = sif;
  EXPECT_FALSE(reused.FromString("x"));
  EXPECT_EQ(reused.ToString(), "");

  CDataManager m;
  std::unique_ptr<CIrAction> action(m.CreateIrAction());
  EXPECT_FALSE(action->IsValid());
  action->SetIrCode(sif);
  EXPECT_TRUE(action->IsValid());
  // The dump uses the same text form, so a blank stands between the last byte and the line end.
  EXPECT_NE(action->Dump().find("Basic IR Code \t\t: 00 0F 6A 03 65 A6 \r\n"), std::string::npos);
  // A clone made for no manager belongs to the caller and still equals its original: equality does
  // not depend on the manager.
  std::unique_ptr<CActionProperty> clone(action->Clone(nullptr));
  EXPECT_TRUE(clone->IsEqualTo(action.get()));
  EXPECT_EQ(clone->GetDataManager(), nullptr);
}

}  // namespace
