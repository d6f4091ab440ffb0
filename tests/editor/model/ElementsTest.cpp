/*
 * Tests the elements of a configuration: buttons, panels, status fields, groups, pages, keys,
 * devices, extenders and settings. PageFixture supplies a manager with one device and one page,
 * and a test switches the page type to see which drags, drops and pastes are allowed. Other tests
 * change ownership by adding, grouping, copying or deleting elements and then check parents,
 * positions and reference counts. Deleting marks an element and hides it from visible positions;
 * Compact is the step that frees it. Copies into a second manager must end up holding objects of
 * that manager alone.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/DragPayload.h"
#include "model/datamodel/ExtDataProperty.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

using namespace modeltest;

namespace {

// A device with one page of the given type holding what a test adds.
class PageFixture : public ::testing::Test {
 protected:
  // The device belongs to the manager and the page to the device, so tests do not free them.
  void SetUp() override {
    device = m.CreateDevice(true);
    m.AppendDevice(device);
    page = m.CreatePage();
    device->AddPage(page);
  }
  // The page owns the new button. Tests that do not care about geometry leave out the arguments,
  // and their buttons lie on top of each other.
  CButtonElement* AddButton(int x = 0, int y = 0, int w = 10, int h = 10) {
    auto* b = m.CreateButton();
    b->SetPosition(tagPosition{x, y});
    b->SetDimension(tagDimension{w, h});
    page->AddItem(b);
    return b;
  }
  CDataManager m;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
};

// ---------------------------------------------------------------- button

TEST_F(PageFixture, ButtonGidTurnsIntoSpecialActionList) {
  struct Case {
    int gid;
    int specialType;  // 0: no action list
  };
  // Page up and device home have a matching special action and become a list with one entry. The
  // backlight has none, so the stored gid has to be kept or the function would be lost.
  const Case cases[] = {{GID_PAGEUP, 4}, {GID_DEVICEHOME, 1}, {GID_BACKLIGHT, 0}};
  for (const Case& c : cases) {
    CButtonElement* b = AddButton();
    b->SetActionList(90 + c.gid);  // a list read as well must not be orphaned
    b->SetGid(tagGID{c.gid});
    b->ResolveAfterLoad();
    // After resolution the stored type is a list in all three cases, while the public getters
    // answer type 0 and no gid.
    EXPECT_EQ(b->GetStoredActionType(), ACTIONTYPE_LIST) << c.gid;
    EXPECT_EQ(b->GetActionType(), 0);
    EXPECT_EQ(b->GetGid().gid, GID_NONE);
    if (c.specialType) {
      ASSERT_NE(b->PeekActionList(), nullptr);
      ASSERT_EQ(b->PeekActionList()->GetActionCount(), 1);
      auto* special = static_cast<CSpecialAction*>(b->PeekActionList()->GetAction(0));
      EXPECT_EQ(special->GetSpecialTypeCode(), c.specialType) << c.gid;
    } else {
      EXPECT_EQ(b->GetStoredGid().gid, c.gid);
    }
  }
  m.ClearTables();
}

TEST_F(PageFixture, ButtonTransparencyAndDimensionFollowImages) {
  CButtonElement* b = AddButton(0, 0, 7, 7);
  tagTransparency colour;
  colour.kind = TRANSPARENCY_COLOR;
  b->SetTransparency(colour);
  // Colour transparency has a meaning only with an image; a button without one answers none.
  EXPECT_EQ(b->GetTransparency().kind, TRANSPARENCY_NONE);
  CImageSource small, large;
  ASSERT_TRUE(small.LoadFromBytes(MakeBmp(20, 10, 24, 0x112233)));
  ASSERT_TRUE(large.LoadFromBytes(MakeBmp(40, 30, 24, 0x445566)));
  b->SetImagePressed(&small);
  // The pressed image alone is enough to replace the stored 7 by 7 with its own size.
  EXPECT_EQ(b->GetDimension(), (tagDimension{20, 10}));
  b->SetImage(&large);
  // With both images set the answer is 40 by 30, the size of the normal image, which is also the
  // larger one here.
  EXPECT_EQ(b->GetDimension(), (tagDimension{40, 30}));
  // The button holds the configuration's copies, shared and counted.
  EXPECT_EQ(m.GetImageSourceCount(), 2);
  EXPECT_EQ(b->GetImageSource()->GetRefCount(), 1);
  CButtonElement* twin = AddButton();
  // The same picture set on a second button is recognised, so both share one counted copy and no
  // third source is registered.
  twin->SetImage(&large);
  EXPECT_EQ(twin->GetImageSource(), b->GetImageSource());
  EXPECT_EQ(b->GetImageSource()->GetRefCount(), 2);
  // Invalid images: the stored dimension stands.
  CButtonElement* plain = AddButton(0, 0, 9, 4);
  CImageSource invalid;
  plain->SetImage(&invalid);
  EXPECT_EQ(plain->GetDimension(), (tagDimension{9, 4}));
}

TEST_F(PageFixture, ButtonDragCodes) {
  CButtonElement* b = AddButton();
  struct Case {
    tagKeyModifiers mod;
    int code;
  };
  // The third flag alone means a copy, and still does when the second is set with it. The second
  // alone carries the action list, the first alone the appearance, and those two together a linked
  // action.
  const Case cases[] = {
      {{false, false, false}, DRAG_MOVE_BUTTON}, {{false, false, true}, DRAG_COPY_BUTTON},
      {{true, true, false}, DRAG_LINKED_ACTION}, {{false, true, true}, DRAG_COPY_BUTTON},
      {{false, true, false}, DRAG_ACTION_LIST},  {{true, false, false}, DRAG_BUTTON_APPEARANCE},
  };
  for (const Case& c : cases) {
    auto payload = b->GetDragObject(c.mod);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->code, c.code);
    EXPECT_EQ(payload->elements, (std::vector<CDataElement*>{b}));
  }
  page->SetPageType(PAGETYPE_IMERGE);
  // On a page of this type a button cannot be dragged, and callers get a null payload.
  EXPECT_EQ(b->GetDragObject({}), nullptr);
}

TEST_F(PageFixture, ButtonDropRules) {
  CButtonElement* b = AddButton();
  CButtonElement* source = AddButton();
  CDataManager other;
  // Belongs to another configuration, which is what makes the linked-action case fail on a page
  // that would otherwise accept it.
  CButtonElement* foreign = other.CreateButton();
  struct Case {
    const char* name;
    int pageType;
    int systemObject;
    int code;
    CDataElement* dragged;
    bool accepted;
  };
  // Two things decide besides the drag code: the page type and the button's role as a system
  // object. A system page takes a plain action list but no link. Moving a button is a matter for
  // the page, so a button refuses it.
  const Case cases[] = {
      {"list on normal page", PAGETYPE_NORMAL, 0, DRAG_ACTION_LIST, source, true},
      {"list on DOT page", PAGETYPE_DOT, 0, DRAG_ACTION_LIST, source, false},
      {"list on firm key 3", PAGETYPE_NORMAL, SYSTEM_OBJECT_FIRMKEY3, DRAG_ACTION_LIST, source,
       false},
      {"list on settings", PAGETYPE_NORMAL, SYSTEM_OBJECT_SETTINGS, DRAG_ACTION_LIST, source,
       false},
      {"list on system page", PAGETYPE_SYSTEM, 0, DRAG_ACTION_LIST, source, true},
      {"link on system page", PAGETYPE_SYSTEM, 0, DRAG_LINKED_ACTION, source, false},
      {"link on home page", PAGETYPE_HOME, 0, DRAG_LINKED_ACTION, source, true},
      {"link from elsewhere", PAGETYPE_HOME, 0, DRAG_LINKED_ACTION, foreign, false},
      {"appearance on Lutron", PAGETYPE_LUTRON, 0, DRAG_BUTTON_APPEARANCE, source, true},
      {"database function", PAGETYPE_NORMAL, 0, DRAG_DATABASE_FUNCTION, source, true},
      {"move button", PAGETYPE_NORMAL, 0, DRAG_MOVE_BUTTON, source, false},
  };
  for (const Case& c : cases) {
    page->SetPageType(c.pageType);
    // Set anew for each case, so a role from the case before does not carry over.
    b->SetSystemObject(c.systemObject);
    CDragPayload payload{c.code, {c.dragged}};
    EXPECT_EQ(b->CanDrop(&payload), c.accepted) << c.name;
  }
  EXPECT_FALSE(b->CanDrop(nullptr));
  EXPECT_FALSE(b->CanPaste(CLIPBOARD_BUTTON));
  // The foreign button was never added to a page, so the test frees it, and does so while its
  // manager still exists.
  delete foreign;
}

TEST(ButtonCopy, ImagesOfAnotherConfigurationAreRegisteredHere) {
  CDataManager a, b;
  CImageSource img;
  ASSERT_TRUE(img.LoadFromBytes(MakeBmp(8, 8, 24, 0x010203)));
  // Declared after both managers, so source and copy are destroyed first and can still give up
  // their images.
  std::unique_ptr<CButtonElement> source(a.CreateButton());
  source->SetImage(&img);
  source->GetActionList()->AddAction(a.CreateDelayAction());
  std::unique_ptr<CButtonElement> copy(b.CreateButton());
  copy->CopyFrom(*source);
  ASSERT_NE(copy->GetImageSource(), nullptr);
  // The copy must not share the source's image object: that one is counted by the other manager
  // and would vanish with it. An equal image is registered in the target instead.
  EXPECT_NE(copy->GetImageSource(), source->GetImageSource());
  EXPECT_EQ(b.GetImageSourceCount(), 1);
  EXPECT_EQ(b.GetImageSource(0), copy->GetImageSource());
  ASSERT_NE(copy->PeekActionList(), nullptr);
  // The cloned action has to belong to the new manager as well, not only the button around it.
  EXPECT_EQ(copy->PeekActionList()->GetAction(0)->GetDataManager(), &b);
}

// ---------------------------------------------------------------- panel, status field

TEST_F(PageFixture, PanelFillAndDrag) {
  auto* panel = m.CreatePanel();
  page->AddItem(panel);
  panel->SetNoFill(true);
  // The colour is set while the panel has no fill. It reads as transparent for now, but the value
  // is kept, and switching the fill back on brings it out with alpha 255.
  panel->SetBackgroundColor(tagColor{255, 1, 2, 3});
  EXPECT_TRUE(panel->IsNoFill());
  EXPECT_EQ(panel->GetBackgroundColor().alpha, 0);
  panel->SetNoFill(false);
  EXPECT_EQ(panel->GetBackgroundColor(), (tagColor{255, 1, 2, 3}));
  panel->SetGid(tagGID{GID_BATTERYLOW});
  EXPECT_EQ(panel->GetGid().gid, GID_BATTERYLOW);
  EXPECT_EQ(panel->GetDragObject({true, false, false})->code, DRAG_PANEL_APPEARANCE);
  CDragPayload appearance{DRAG_PANEL_APPEARANCE, {panel}};
  EXPECT_TRUE(panel->CanDrop(&appearance));
  page->SetPageType(PAGETYPE_ESCIENT);
  // The same payload was accepted a moment ago; the page type alone turns it down.
  EXPECT_FALSE(panel->CanDrop(&appearance));
  page->SetPageType(PAGETYPE_LUTRON);
  EXPECT_EQ(panel->GetDragObject({}), nullptr);
  page->SetPageType(PAGETYPE_IMERGE);
  // Panels may be dragged on this page type, although buttons may not.
  EXPECT_NE(panel->GetDragObject({}), nullptr);
}

TEST_F(PageFixture, StatusFieldImageGetterCountsTheListItIndexes) {
  auto* field = m.CreateStatusField();
  page->AddItem(field);
  CImageSource img;
  ASSERT_TRUE(img.LoadFromBytes(MakeBmp(4, 4, 24, 1)));
  field->AppendImage(&img);
  // The image is appended twice on purpose: the field keeps two entries, and both must later carry
  // the same id.
  field->AppendImage(&img);
  // Before PrepareSave there are no ids: the count must agree with GetImage.
  EXPECT_EQ(field->GetImageCount(), 0);
  EXPECT_EQ(field->GetImage(0), -1);
  // Ids are assigned here, after which count and getter agree on two entries and an index outside
  // them gives -1.
  m.PrepareSave();
  ASSERT_EQ(field->GetImageCount(), 2);
  EXPECT_EQ(field->GetImage(0), field->GetImage(1));
  EXPECT_EQ(field->GetImage(2), -1);
  EXPECT_EQ(field->GetImage(-1), -1);
  field->SetStatusFieldType(STATUSFIELD_DATESTATUS);
  // A date alone has a default format text. The combined date and time type has none, so its text
  // is empty.
  EXPECT_FALSE(field->GetDefaultFormatText().empty());
  field->SetStatusFieldType(STATUSFIELD_DATETIMESTATUS);
  EXPECT_TRUE(field->GetDefaultFormatText().empty());
}

// ---------------------------------------------------------------- group, page

TEST_F(PageFixture, GroupGeometry) {
  auto* group = m.CreateGroup();
  // An empty group has no members to measure and answers zero for position and size.
  EXPECT_EQ(group->GetPosition(), (tagPosition{0, 0}));
  EXPECT_EQ(group->GetDimension(), (tagDimension{0, 0}));
  auto* b = m.CreateButton();
  b->SetPosition({10, 40});
  b->SetDimension({30, 20});
  auto* p = m.CreatePanel();
  p->SetPosition({25, 10});
  p->SetDimension({10, 10});
  group->AddItem(b);
  group->AddItem(p);
  // Adding a member a second time enters nothing and answers its index.
  EXPECT_EQ(group->AddItem(b), 0);
  // The box encloses all members: x runs from 10 to 40 and y from 10 to 60, which gives position
  // 10, 10 and size 30 by 50.
  EXPECT_EQ(group->GetPosition(), (tagPosition{10, 10}));
  EXPECT_EQ(group->GetDimension(), (tagDimension{30, 50}));
  // Moving a group shifts each member by the same distance, here 10 to the left and 10 up. The
  // button goes from 10, 40 to 0, 30 and the panel from 25, 10 to 15, 0.
  group->SetPosition({0, 0});
  EXPECT_EQ(b->GetPosition(), (tagPosition{0, 30}));
  EXPECT_EQ(p->GetPosition(), (tagPosition{15, 0}));
  // Until now nothing owned the group. Adding it to the page lets it be freed with the
  // configuration.
  page->AddItem(group);
}

TEST_F(PageFixture, GroupNestingAndOwnership) {
  auto* outer = m.CreateGroup();
  auto* inner = m.CreateGroup();
  auto* button = m.CreateButton();
  auto* field = m.CreateStatusField();
  inner->AddItem(button);
  inner->AddItem(field);
  outer->AddItem(inner);
  page->AddItem(outer);
  // The search for an item goes down into nested groups, whereas the question about a status field
  // looks at direct members only.
  EXPECT_TRUE(outer->ContainsItem(button));
  EXPECT_FALSE(outer->ContainsStatusField());
  EXPECT_TRUE(inner->ContainsStatusField());
  // No cycles and no second owner.
  EXPECT_EQ(inner->AddItem(outer), -1);
  // A group inside itself would make every walk through its members endless, and so would the
  // outer group inside the inner one.
  EXPECT_EQ(inner->AddItem(inner), -1);
  auto* other = m.CreateGroup();
  EXPECT_EQ(other->AddItem(button), -1);
  EXPECT_EQ(page->AddItem(button), -1);
  // The refused button is still owned by the inner group, so deleting this group does not touch
  // it.
  delete other;
  // Compaction drops a group left without visible members.
  button->SetDeleted(true, false);
  field->SetDeleted(true, false);
  // The inner group loses both members and goes, which leaves the outer one without visible
  // members, so it goes too.
  page->Compact();
  EXPECT_EQ(page->GetItemCount(true), 0);
}

TEST_F(PageFixture, ItemLimitCountsGroupsAsMembersLessOne) {
  AddButton();
  CItemArray members{AddButton(), AddButton(), AddButton()};
  page->GroupItems(members);
  // One single button plus a group of three: the group counts as 2, so the total is 3 and not 4.
  EXPECT_EQ(page->GetItemCountExpanded(), 3);
  // This page type allows status fields, so in the checks that follow the count alone decides.
  page->SetPageType(PAGETYPE_SYSTEM);
  while (page->GetItemCountExpanded() < 254) AddButton();
  // With 254 there is room for exactly one more; the button added next makes 255, and then every
  // kind is refused.
  EXPECT_TRUE(page->CanAddItem(ELEMENT_STATUSFIELD));
  AddButton();
  EXPECT_FALSE(page->CanAddItem(ELEMENT_STATUSFIELD));
  EXPECT_FALSE(page->CanAddItem(ELEMENT_BUTTON));
  page->SetPageType(PAGETYPE_NORMAL);
  EXPECT_FALSE(page->CanAddItem(ELEMENT_STATUSFIELD));
  EXPECT_FALSE(page->CanAddItem(ELEMENT_GROUP));
}

TEST_F(PageFixture, GroupUngroupAndReorder) {
  CButtonElement *a = AddButton(), *b = AddButton(), *c = AddButton(), *d = AddButton();
  // The members are given as c, a but the group keeps them in page order. It takes the place of
  // its last member, so a, b, c, d becomes b, g, d.
  CGroupElement* g = page->GroupItems({c, a});
  ASSERT_NE(g, nullptr);
  CItemArray items;
  page->GetItems(items);
  EXPECT_EQ(items, (CItemArray{b, g, d}));
  EXPECT_EQ(g->GetItem(0, true), a);  // drawing order, not list order
  // Ungrouping puts the members back where the group stood and hands their list to the caller. The
  // group leaves the page but is not freed, so it can be used again below.
  std::unique_ptr<CItemArray> back = page->Ungroup(g);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, (CItemArray{a, c}));
  page->GetItems(items);
  EXPECT_EQ(items, (CItemArray{b, a, c, d}));
  // The members now belong to the page alone: freeing the group frees none.
  EXPECT_EQ(g->GetItemCount(true), 0);
  EXPECT_EQ(a->GetParentGroup(), nullptr);
  // The group is no longer on the page, so there is nothing to dissolve and the answer is null.
  EXPECT_EQ(page->Ungroup(g), nullptr);
  // Redoing the grouping gives the members back to the group.
  page->GroupItemsInto({a, c}, g);
  EXPECT_EQ(g->GetItemCount(true), 2);
  page->GetItems(items);
  EXPECT_EQ(items, (CItemArray{b, g, d}));

  b->SetDeleted(true, false);
  // The raw order is b, g, d with b deleted. Moving back by one step looks for a visible
  // neighbour, finds none and leaves g at raw index 1.
  EXPECT_EQ(page->ReorderItem(g, REORDER_BACKWARD), 1);  // no visible item before it
  // Moving to the back goes by raw position and passes the deleted item: g, b, d. Doing the same
  // with d gives d, g, b, and moving it to the front returns it to index 2.
  EXPECT_EQ(page->ReorderItem(g, REORDER_BACK), 0);
  EXPECT_EQ(page->ReorderItem(d, REORDER_BACK), 0);
  EXPECT_EQ(page->ReorderItem(d, REORDER_FRONT), 2);
  // An unknown order code moves nothing and answers the present index.
  EXPECT_EQ(page->ReorderItem(d, 9), 2);
  EXPECT_EQ(page->ReorderItem(a, REORDER_FRONT), -1);  // not a top-level item
}

TEST_F(PageFixture, PageDropAndPasteRules) {
  // One button stands on the page under test and one on another page, because a move may be
  // allowed within a page and refused between pages.
  CButtonElement* here = AddButton();
  CPageElement* otherPage = m.CreatePage();
  device->AddPage(otherPage);
  auto* there = m.CreateButton();
  otherPage->AddItem(there);
  auto* group = m.CreateGroup();
  // The status field hidden in the group is what a normal page must notice; a system page accepts
  // the same group.
  group->AddItem(m.CreateStatusField());
  otherPage->AddItem(group);
  struct Case {
    const char* name;
    int pageType;
    int code;
    CDataElement* dragged;
    bool accepted;
  };
  // The drag code counts as well as the element: the status field copy is refused on a normal page
  // although the element passed is a button. A DOT page takes copies and moves within itself but
  // no move from another page.
  const Case cases[] = {
      {"move from other page to DOT", PAGETYPE_DOT, DRAG_MOVE_BUTTON, there, false},
      {"copy to DOT", PAGETYPE_DOT, DRAG_COPY_BUTTON, there, true},
      {"move within DOT", PAGETYPE_DOT, DRAG_MOVE_BUTTON, here, true},
      {"status group to normal", PAGETYPE_NORMAL, DRAG_COPY_GROUP, group, false},
      {"status group to system", PAGETYPE_SYSTEM, DRAG_COPY_GROUP, group, true},
      {"copy status field to normal", PAGETYPE_NORMAL, DRAG_COPY_STATUSFIELD, there, false},
      {"anything to Lutron", PAGETYPE_LUTRON, DRAG_COPY_BUTTON, there, false},
      {"selection with group to POT", PAGETYPE_POT, DRAG_COPY_SELECTION, group, false},
      {"gallery bitmap", PAGETYPE_HOME, DRAG_GALLERY_BITMAP, there, true},
  };
  for (const Case& c : cases) {
    page->SetPageType(c.pageType);
    CDragPayload payload{c.code, {c.dragged}};
    EXPECT_EQ(page->CanDrop(&payload), c.accepted) << c.name;
  }
  struct PasteCase {
    int pageType;
    int kind;
    bool accepted;
  };
  // Pasting goes by the clipboard kind alone. A page never takes another page; that belongs to the
  // device.
  const PasteCase pastes[] = {
      {PAGETYPE_NORMAL, CLIPBOARD_BUTTON, true},
      {PAGETYPE_NORMAL, CLIPBOARD_STATUSFIELD, false},
      {PAGETYPE_SYSTEM, CLIPBOARD_STATUSFIELD, true},
      {PAGETYPE_DOT, CLIPBOARD_GROUP, false},
      {PAGETYPE_HOME, CLIPBOARD_SELECTION_GROUPS, true},
      {PAGETYPE_WMCEPC, CLIPBOARD_BUTTON, false},
      {PAGETYPE_NORMAL, CLIPBOARD_NORMAL_PAGE, false},
  };
  for (const PasteCase& c : pastes) {
    page->SetPageType(c.pageType);
    EXPECT_EQ(page->CanPaste(c.kind), c.accepted) << c.pageType << " " << c.kind;
  }
  page->SetPageType(PAGETYPE_LUTRON);
  // The request has no effect on this page type: the page stays visible.
  page->SetHidden(true);
  EXPECT_FALSE(page->IsHidden());
  EXPECT_EQ(page->GetDragObject({}), nullptr);
}

TEST_F(PageFixture, VisiblePositionsFollowChangesBetweenCalls) {
  std::vector<CButtonElement*> b;
  for (int i = 0; i < 5; ++i) b.push_back(AddButton());
  // Walks forward through all positions first, so that a place remembered from the last call would
  // be out of date after the deletion that follows.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(page->GetItem(i, false), b[i]);
  // The deletion is done on the button and not through the page, yet the page's next answer must
  // reflect it.
  b[2]->SetDeleted(true, false);
  EXPECT_EQ(page->GetItem(2, false), b[3]);
  EXPECT_EQ(page->GetItem(1, false), b[1]);  // backwards after a forward walk
  // With b[2] hidden, the visible order is b[0], b[1], b[3], b[4]: position 3 is the last button
  // and position 4 is past the end.
  EXPECT_EQ(page->GetItem(3, false), b[4]);
  EXPECT_EQ(page->GetItem(4, false), nullptr);
  b[2]->SetDeleted(false, false);
  EXPECT_EQ(page->GetItem(2, false), b[2]);
  CButtonElement* front = m.CreateButton();
  // Inserting at the front shifts every button by one, so b[2] moves from position 2 to 3.
  page->InsertItem(front, 0, true);
  EXPECT_EQ(page->GetItem(3, false), b[2]);
  EXPECT_EQ(page->GetItemCount(), 6);
  // A second page walked in between does not disturb this one.
  CPageElement* other = m.CreatePage();
  device->AddPage(other);
  auto* lone = m.CreateButton();
  other->AddItem(lone);
  EXPECT_EQ(page->GetItem(4, false), b[3]);
  EXPECT_EQ(other->GetItem(0, false), lone);
  // Still right after a lookup on the other page, so nothing about a walk may be shared between
  // pages.
  EXPECT_EQ(page->GetItem(5, false), b[4]);
}

TEST_F(PageFixture, FindSystemItemStopsAtAGroup) {
  page->SetPageType(PAGETYPE_SYSTEM);
  CButtonElement* b = AddButton();
  b->SetSystemObject(SYSTEM_OBJECT_CLOCK);
  EXPECT_EQ(page->FindSystemItem(SYSTEM_OBJECT_CLOCK), b);
  // A group with one new button is placed in front of the clock. The search gives up on reaching
  // it, so the clock button is not found although it is still on the page.
  page->ReorderItem(page->GroupItems({AddButton()}), REORDER_BACK);
  EXPECT_EQ(page->FindSystemItem(SYSTEM_OBJECT_CLOCK), nullptr);
  page->SetPageType(PAGETYPE_NORMAL);
  EXPECT_EQ(page->FindSystemItem(SYSTEM_OBJECT_CLOCK), nullptr);
}

// ---------------------------------------------------------------- key

TEST(KeyElement, KeyIdDecidesKindAndProgrammable) {
  LogCapture log;
  struct Case {
    int id;
    int kind;
    bool programmable;
  };
  // The id alone fixes both answers: 5 and 30 are firm keys, 8 and 1 are hard keys, and of these 1
  // cannot be programmed.
  const Case cases[] = {{5, KEY_FIRMKEY, true},
                        {30, KEY_FIRMKEY, true},
                        {8, KEY_HARDKEY, true},
                        {1, KEY_HARDKEY, false}};
  for (const Case& c : cases) {
    CKeyElement k(nullptr);
    k.SetKeyId(c.id);
    EXPECT_EQ(k.GetKeyKind(), c.kind) << c.id;
    EXPECT_EQ(k.IsProgrammable(), c.programmable) << c.id;
    k.SetLabel("Lbl");
    EXPECT_EQ(k.GetLabelText(), c.kind == KEY_FIRMKEY ? "Lbl" : "") << c.id;
  }
  // One warning for each hard key in the table, ids 8 and 1; the firm keys accept the label
  // silently.
  EXPECT_EQ(log.Count("Trying to set the Label for a Hard Key"), 2);
  // The names have a gap: 21 has none, while its neighbours 20 and 22 share one.
  EXPECT_EQ(HardKeyDisplayName(21), "");
  EXPECT_EQ(HardKeyDisplayName(20), "NavMode");
  EXPECT_EQ(HardKeyDisplayName(22), "NavMode");
}

// Copying keys (a new project copies the system page's hard keys) is the
// program's own doing: no warning in the log, and the labels stay as they are.
TEST(KeyElement, CopyingHardKeysWarnsOfNothing) {
  LogCapture log;
  CKeyElement source(nullptr), hard(nullptr), firm(nullptr);
  source.SetKeyId(8);  // a hard key
  hard.SetKeyId(1);
  hard.CopyFrom(source);
  EXPECT_EQ(hard.GetKeyKind(), KEY_HARDKEY);
  EXPECT_EQ(hard.GetLabelText(), "");
  CKeyElement labelled(nullptr);
  labelled.SetKeyId(5);
  labelled.SetLabel("Menu");
  firm.CopyFrom(labelled);
  EXPECT_EQ(firm.GetLabelText(), "Menu");
  // Checked before the deliberate attempt below, which adds the first warning.
  EXPECT_EQ(log.Count("Trying to set the Label"), 0);
  // A real attempt still warns.
  hard.SetLabel("x");
  EXPECT_EQ(log.Count("Trying to set the Label for a Hard Key"), 1);
}

TEST(KeyElement, ResolveGidAndPunchThrough) {
  CDataManager m;
  std::unique_ptr<CKeyElement> home(m.CreateKey());
  home->SetKeyId(HK_HOME_OR_TX06EXIT);
  home->SetGid(tagGID{GID_DEVICEHOME});
  // A gid read for a key becomes a list with one special action, just as it does for a button.
  home->ResolveAfterLoad();
  ASSERT_NE(home->PeekActionList(), nullptr);
  EXPECT_EQ(
      static_cast<CSpecialAction*>(home->PeekActionList()->GetAction(0))->GetSpecialTypeCode(), 1);
  EXPECT_FALSE(home->IsPunchThrough());

  std::unique_ptr<CKeyElement> idle(m.CreateKey());
  idle->SetKeyId(HK_VOLUMEUP);
  // Asking for the list creates an empty one. Resolution must still treat the key as having
  // nothing to do and let it punch through.
  idle->GetActionList();
  idle->ResolveAfterLoad();
  EXPECT_TRUE(idle->IsPunchThrough());

  std::unique_ptr<CKeyElement> firm(m.CreateKey());
  firm->SetKeyId(HK_FIRM2);
  // The label alone keeps a firm key from punching through; it has no actions.
  firm->SetLabel("Play");
  firm->ResolveAfterLoad();
  EXPECT_FALSE(firm->IsPunchThrough());
}

TEST(KeyElement, CopyingAHardKeyLeavesTheLabel) {
  LogCapture log;
  CDataManager m;
  std::unique_ptr<CKeyElement> hard(m.CreateKey()), target(m.CreateKey());
  hard->SetKeyId(HK_MUTE);
  target->SetKeyId(HK_FIRM1);
  target->SetLabel("Keep");
  // The label has to be set while the key is still a firm key, since a hard key would refuse it.
  // Changing the id afterwards leaves the text in place.
  target->SetKeyId(HK_MUTE);
  target->CopyFrom(*hard);
  EXPECT_EQ(target->GetLabelText(), "Keep");
  // The copy is the program's own doing, no attempt of the user's.
  EXPECT_EQ(log.Count("Trying to set the Label for a Hard Key"), 0);
}

// ---------------------------------------------------------------- device

TEST(DeviceElement, DefaultHardKeys) {
  CDataManager m;
  std::unique_ptr<CDeviceElement> d(m.CreateDevice(true));
  // The default order is not numeric: 30 follows 7, and 25 follows 17. Code that finds keys by
  // position depends on it.
  const std::vector<int> order = {1,  2,  3,  4,  5,  6,  7,  30, 8,  9,  10,
                                  11, 12, 13, 14, 15, 16, 17, 25, 31, 32, 33};
  ASSERT_EQ(d->GetKeyCount(), 22);
  for (int i = 0; i < 22; ++i) {
    EXPECT_EQ(d->GetKey(i)->GetKeyId(), order[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(d->GetKey(i)->IsDefaultHardKey());
  }
  EXPECT_NE(d->GetExtendedData(), nullptr);
  // Only missing keys are added, so a second call changes nothing.
  d->AddDefaultHardKeys();
  EXPECT_EQ(d->GetKeyCount(), 22);
}

TEST(DeviceElement, KeysReadFromFileAreCompletedAndInvalidOnesFreed) {
  CDataManager m;
  IXmlDevice* x = m.AddDevice(1);
  x->AddKey(10);
  x->AddKey(11);
  x->AddKey(12);
  // Three cases: id 1 is one of the default keys, 40 is valid but not among them, and 0 is
  // invalid.
  m.AddKey(10)->SetKeyId(1);
  m.AddKey(11)->SetKeyId(40);
  m.AddKey(12)->SetKeyId(0);
  m.SetFirstDeviceId(1);
  m.PostLoad();  // LeakSanitizer reports the key of id 0 if it is only taken out
  CDeviceElement* d = m.GetDeviceAt(0, true);
  ASSERT_NE(d, nullptr);
  // The 22 default keys include the one that was read, key 40 comes on top, and the key with id 0
  // is gone: 23.
  EXPECT_EQ(d->GetKeyCount(), 23);
  EXPECT_EQ(d->GetKey(0)->GetKeyId(), 1);
  EXPECT_EQ(d->GetKey(1)->GetKeyId(), 40);
  // Keys that were read keep their places at the front, and the missing defaults follow, beginning
  // with id 2.
  EXPECT_EQ(d->GetKey(2)->GetKeyId(), 2);
  EXPECT_EQ(d->FindKey(0), nullptr);
}

TEST(DeviceElement, Retyping) {
  CDataManager m;
  std::unique_ptr<CDeviceElement> d(m.CreateDevice(true));
  for (int i = 0; i < 3; ++i) d->AddPage(m.CreatePage());
  // The three existing pages are given their types by position, and the device gets a fixed label.
  d->SetDeviceType(DEVICETYPE_SYSTEM);
  EXPECT_EQ(d->GetPage(0, true)->GetPageType(), PAGETYPE_DOT);
  EXPECT_EQ(d->GetPage(1, true)->GetPageType(), PAGETYPE_POT);
  EXPECT_EQ(d->GetPage(2, true)->GetPageType(), PAGETYPE_SYSTEM);
  EXPECT_EQ(d->GetLabel(), "System");
  EXPECT_FALSE(d->GetKey(0)->IsPunchThrough());
  CPageElement* extra = m.CreatePage();
  extra->SetPageType(PAGETYPE_SYSTEM);
  EXPECT_EQ(d->AddPage(extra), -1);
  // The device did not take the page, so it still belongs to the test.
  delete extra;

  // Lutron scenes are added once, however often the type comes back.
  d->SetDeviceType(DEVICETYPE_LUTRON);
  d->SetDeviceType(DEVICETYPE_NORMAL);
  d->SetDeviceType(DEVICETYPE_LUTRON);
  // Twelve scenes even after the type was set twice: the scenes of the first time survive the
  // change to normal and are not added again.
  ASSERT_EQ(d->GetSceneCount(), 12);
  EXPECT_EQ(d->GetSceneData(0).name, "Room/Scene 1");
  EXPECT_EQ(d->GetSceneData(10).value, 16);
  EXPECT_EQ(d->GetSceneData(11).name, "All Off");
  // The refused scene is not appended either; the count stays at 12.
  EXPECT_EQ(d->SetSceneData(tagLutronSceneData{"X", 12}), -1);
  EXPECT_EQ(d->GetSceneCount(), 12);
  EXPECT_EQ(d->GetPage(0, true)->GetPageType(), PAGETYPE_LUTRON);
  CPageElement* refused = m.CreatePage();
  // A device of this type accepts no further page, so this one is freed by the test as well.
  EXPECT_EQ(d->AddPage(refused), -1);
  delete refused;
}

TEST(DeviceElement, DropAndPasteRules) {
  CDataManager m, other;
  std::unique_ptr<CDeviceElement> d(m.CreateDevice(false));
  // Neither page is on a device. What separates them is the configuration they belong to.
  std::unique_ptr<CPageElement> ownPage(m.CreatePage()), foreignPage(other.CreatePage());
  struct Case {
    int deviceType;
    int code;
    CDataElement* dragged;
    bool accepted;
  };
  // A move needs a page of the same configuration, while a copy may come from any. Devices with a
  // fixed set of pages refuse both, and a button code is never accepted by a device.
  const Case drops[] = {
      {DEVICETYPE_NORMAL, DRAG_MOVE_PAGES, ownPage.get(), true},
      {DEVICETYPE_NORMAL, DRAG_MOVE_PAGES, foreignPage.get(), false},
      {DEVICETYPE_NORMAL, DRAG_COPY_PAGES, foreignPage.get(), true},
      {DEVICETYPE_HOME, DRAG_COPY_PAGES, ownPage.get(), true},
      {DEVICETYPE_SYSTEM, DRAG_COPY_PAGES, ownPage.get(), false},
      {DEVICETYPE_ESCIENT, DRAG_COPY_PAGES, ownPage.get(), false},
      {DEVICETYPE_WMCEPC, DRAG_MOVE_PAGES, ownPage.get(), false},
      {DEVICETYPE_NORMAL, DRAG_MOVE_BUTTON, ownPage.get(), false},
  };
  for (const Case& c : drops) {
    d->SetDeviceType(c.deviceType);
    CDragPayload payload{c.code, {c.dragged}};
    EXPECT_EQ(d->CanDrop(&payload), c.accepted) << c.deviceType << " " << c.code;
  }
  struct PasteCase {
    int deviceType;
    int kind;
    bool accepted;
  };
  // A system device takes a page of one of its own kinds, such as the DOT page, but no normal
  // page; for the home device it is the system page that is refused.
  const PasteCase pastes[] = {
      {DEVICETYPE_NORMAL, CLIPBOARD_NORMAL_PAGE, true},
      {DEVICETYPE_SYSTEM, CLIPBOARD_NORMAL_PAGE, false},
      {DEVICETYPE_SYSTEM, CLIPBOARD_DOT_PAGE, true},
      {DEVICETYPE_HOME, CLIPBOARD_SYSTEM_PAGE, false},
      {DEVICETYPE_LUTRON, CLIPBOARD_NORMAL_PAGE, false},
      {DEVICETYPE_NORMAL, CLIPBOARD_BUTTON, false},
  };
  for (const PasteCase& c : pastes) {
    d->SetDeviceType(c.deviceType);
    EXPECT_EQ(d->CanPaste(c.kind), c.accepted) << c.deviceType << " " << c.kind;
  }
  d->SetDeviceType(DEVICETYPE_SYSTEM);
  // The system device cannot be dragged at all; a normal one can, and the third flag makes it a
  // copy.
  EXPECT_EQ(d->GetDragObject({}), nullptr);
  d->SetDeviceType(DEVICETYPE_NORMAL);
  EXPECT_EQ(d->GetDragObject({false, false, true})->code, DRAG_COPY_DEVICE);
}

TEST(DeviceElement, DeepCopyIntoAnotherConfiguration) {
  CDataManager source, target;
  CExtenderElement* ext = source.CreateExtender(true);
  ext->SetIdentifier(7);
  source.AppendExtender(ext);
  CExtenderElement* twin = target.CreateExtender(true);
  // The shared number 7 is the link between the two configurations: the copy finds its own
  // extender by it.
  twin->SetIdentifier(7);
  target.AppendExtender(twin);
  CDeviceElement* original = source.CreateDevice(true);
  source.AppendDevice(original);
  original->SetLabel("Tuner");
  original->SetExtender(ext);
  CPageElement* page = source.CreatePage();
  original->AddPage(page);
  auto* button = source.CreateButton();
  page->AddItem(button);
  CPageElement* gone = source.CreatePage();
  original->AddPage(gone);
  gone->SetDeleted(true, false);
  // The mute key jumps to the page and runs the button.
  CActionListProperty* keyList = original->FindKey(HK_MUTE)->GetActionList();
  CAliasAction* jump = source.CreateAliasAction();
  jump->SetAliasType(ALIAS_JUMP);
  jump->SetPage(page);
  keyList->AddAction(jump);
  CAliasAction* run = source.CreateAliasAction();
  run->SetAliasType(ALIAS_BUTTON);
  run->SetButton(button);
  keyList->AddAction(run);

  // Created without default keys, so the 22 keys counted later must come from the original.
  CDeviceElement* copy = target.CreateDevice(false);
  target.AppendDevice(copy);
  *copy = *original;
  EXPECT_EQ(copy->GetLabel(), "Tuner");
  EXPECT_EQ(copy->GetExtender(), twin);  // the same box in this configuration
  // The original device still holds the one reference; the copy counts on its own configuration's
  // extender.
  EXPECT_EQ(ext->GetRefCount(), 1);
  ASSERT_EQ(copy->GetPageCount(true), 1);  // the deleted page stays behind
  CPageElement* copiedPage = copy->GetPage(0, true);
  EXPECT_EQ(copiedPage->GetDataManager(), &target);
  EXPECT_EQ(copy->GetKeyCount(), 22);
  CActionListProperty* copiedList = copy->FindKey(HK_MUTE)->PeekActionList();
  ASSERT_NE(copiedList, nullptr);
  ASSERT_EQ(copiedList->GetActionCount(), 2);
  auto* copiedJump = static_cast<CAliasAction*>(copiedList->GetAction(0));
  auto* copiedRun = static_cast<CAliasAction*>(copiedList->GetAction(1));
  // The aliases sit on a key while their targets sit on a page, so links can be settled only once
  // both have been copied. They must then lead to the copied page and the button on it.
  EXPECT_EQ(copiedJump->GetTargetPage(), copiedPage);
  EXPECT_EQ(copiedRun->GetButton(), copiedPage->GetItem(0, true));
  // One reference on each side: the original jump holds the original page, the copied jump the
  // copied page.
  EXPECT_EQ(page->GetRefCount(), 1);
  EXPECT_EQ(copiedPage->GetRefCount(), 1);
}

TEST(DeviceElement, CopyDropsLinksToElementsLeftBehind) {
  // Held by pointer so that the test can destroy the source while the target still lives.
  auto source = std::make_unique<CDataManager>();
  CDataManager target;
  CDeviceElement* holder = source->CreateDevice(true);
  source->AppendDevice(holder);
  CDeviceElement* elsewhere = source->CreateDevice(true);
  source->AppendDevice(elsewhere);
  CPageElement* page = source->CreatePage();
  elsewhere->AddPage(page);
  CAliasAction* jump = source->CreateAliasAction();
  jump->SetAliasType(ALIAS_JUMP);
  jump->SetPage(page);
  holder->FindKey(HK_MENU)->GetActionList()->AddAction(jump);
  CDeviceElement* copy = target.CreateDevice(false);
  target.AppendDevice(copy);
  *copy = *holder;
  // The jump leads to a page on a device that was not copied. Keeping it would tie the copy to the
  // source, so the action is dropped and an empty list remains.
  EXPECT_EQ(copy->FindKey(HK_MENU)->PeekActionList()->GetActionCount(), 0);
  EXPECT_EQ(page->GetRefCount(), 1);
  // The source goes first: the copy holds nothing of it (ASan checks).
  source.reset();
}

TEST(DeviceElement, InsertPageBeyondVisiblePagesAppends) {
  CDataManager m;
  std::unique_ptr<CDeviceElement> d(m.CreateDevice(false));
  d->AddPage(m.CreatePage());
  d->AddPage(m.CreatePage());
  CPageElement* p = m.CreatePage();
  // There are two visible pages and index 7 lies past them. The page is appended at raw index 2,
  // and the answer is 1, the last visible index before it.
  EXPECT_EQ(d->InsertPage(p, 7, false), 1);
  EXPECT_EQ(d->GetPage(2, true), p);
  // A page of another device is not taken.
  std::unique_ptr<CDeviceElement> other(m.CreateDevice(false));
  // A page has one owner: the second device refuses it, and its parent stays the first.
  EXPECT_EQ(other->AddPage(p), -1);
  EXPECT_EQ(p->GetParentDevice(), d.get());
}

TEST(DeviceElement, ExtenderAssignment) {
  LogCapture log;
  CDataManager m;
  CExtenderElement* basic = m.CreateExtender(true);
  basic->SetIdentifier(1);
  CExtenderElement* advanced = m.CreateExtender(false);
  advanced->SetIdentifier(2);
  advanced->SetExtenderType(EXTENDER_ADVANCED);
  m.AppendExtender(basic);
  m.AppendExtender(advanced);
  std::unique_ptr<CDeviceElement> lutron(m.CreateDevice(true));
  lutron->SetDeviceType(DEVICETYPE_LUTRON);
  // This device type needs an advanced extender, so the basic one is refused without being
  // counted.
  lutron->SetExtender(basic);
  EXPECT_EQ(lutron->GetExtender(), nullptr);
  EXPECT_EQ(basic->GetRefCount(), 0);
  lutron->SetExtender(advanced);
  EXPECT_EQ(lutron->GetExtender(), advanced);
  // Assigning an extender also picks a first port that suits the device: RS-232 here, IR for the
  // normal device below.
  EXPECT_EQ(lutron->GetPortValue(), (tagExtenderPort{EXTENDERPORT_RS232, 1}));
  std::unique_ptr<CDeviceElement> normal(m.CreateDevice(true));
  normal->SetExtender(basic);
  EXPECT_EQ(normal->GetPortValue(), (tagExtenderPort{EXTENDERPORT_IR, 1}));
  // Switching gives up the reference to the basic extender. The advanced one then has two, from
  // this device and the one before.
  normal->SetExtender(advanced);
  EXPECT_EQ(basic->GetRefCount(), 0);
  EXPECT_EQ(advanced->GetRefCount(), 2);
  std::unique_ptr<CDeviceElement> system(m.CreateDevice(true));
  system->SetDeviceType(DEVICETYPE_SYSTEM);
  system->SetExtender(advanced);
  // A system device takes no extender, and the refused call must not raise the count.
  EXPECT_EQ(system->GetExtender(), nullptr);
  tagNetworkAddress address;
  // The call reports failure and logs it, so the address must not be read here.
  EXPECT_FALSE(normal->GetNetworkAddress(address));
  EXPECT_EQ(log.Count("Network address being asked for a non Escient device"), 1);
  EXPECT_EQ(normal->GetUserAreaBottom(), (tagPosition{240, 320}));
}

// ---------------------------------------------------------------- extender

TEST(ExtenderElement, PortsAndRetyping) {
  CDataManager m;
  FakeObserver history;
  m.SetHistory(&history);
  CExtenderElement* e = m.CreateExtender(true);
  m.AppendExtender(e);
  EXPECT_EQ(e->GetPortCount(), 4);
  // The extender has this port already, so the count stays at 4.
  e->AddPort(tagExtenderPort{EXTENDERPORT_IR, 2});
  EXPECT_EQ(e->GetPortCount(), 4);
  e->SetExtenderType(EXTENDER_ADVANCED);
  EXPECT_EQ(history.extenderNotices, 1);
  // Setting the type it already has is no change, so observers hear nothing and the count of
  // notices stays at 1.
  e->SetExtenderType(EXTENDER_ADVANCED);
  EXPECT_EQ(history.extenderNotices, 1);
  ASSERT_EQ(e->GetPortCount(), 17);
  // With two arguments the first selects the kind and the second counts from 0 within it, so index
  // 2 is port number 3.
  EXPECT_EQ(e->GetPort(1, 2), (tagExtenderPort{EXTENDERPORT_RS232, 3}));
  EXPECT_EQ(e->GetPort(4, 0), (tagExtenderPort{EXTENDERPORT_ETHERNET, 1}));
  EXPECT_EQ(e->GetPort(4, 1), (tagExtenderPort{}));
  // With one argument the index runs through all 17 ports, so the Ethernet port is last at 16.
  // Beyond the end both forms answer an empty port.
  EXPECT_EQ(e->GetPort(16), (tagExtenderPort{EXTENDERPORT_ETHERNET, 1}));
  EXPECT_EQ(e->GetPort(17), (tagExtenderPort{}));
  e->SetIdentifier(6699);
  // The name shows the number in hexadecimal: 6699 is 1A2B.
  EXPECT_EQ(e->GetName(), "Extender 1A2B");

  CExtenderElement* basic = m.CreateExtender(true);
  m.AppendExtender(basic);
  basic->SetIdentifier(5);
  *basic = *e;
  EXPECT_EQ(basic->GetExtenderType(), EXTENDER_ADVANCED);
  EXPECT_EQ(basic->GetPortCount(), 17);
  // Assignment takes over the type and the ports but not the number. Two extenders with the same
  // number could not be told apart when searched for.
  EXPECT_EQ(basic->GetIdentifier(), 5);
}

TEST(ExtDataAndSettings, DefaultsAndCopies) {
  CExtDataProperty a(nullptr), b(nullptr);
  EXPECT_EQ(a.GetDeviceId(), -1);
  EXPECT_EQ(a.GetCodeSetId(), -1);
  EXPECT_EQ(a.GetBrandId(), -1);
  EXPECT_TRUE(a == b);
  CDataManager m;
  CControlPanelSettings other(nullptr);
  other.SetDisplayBacklight(tagBacklight{3, 9});
  CControlPanelSettings* own = m.GetControlPanelSettingsObject();
  // Noted before the assignment, which takes over the backlight but must leave the wireless
  // settings as they were.
  tagWifiSettings wifiBefore = own->GetWifiSettings();
  *own = other;
  EXPECT_EQ(own->GetDisplayBacklight(), (tagBacklight{3, 9}));
  EXPECT_EQ(own->GetKeysBacklight(), (tagBacklight{2, 15}));
  EXPECT_EQ(own->GetWifiSettings(), wifiBefore);
  int x = 0, y = 0;
  own->GetUserAreaBottomRight(x, y);
  // The corner is the last point inside the area, so x ends at 639 and not at 640.
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 459);
}

// ---------------------------------------------------------------- remembered targets

// The jump and alias dialogs open on the targets chosen last. When a part of
// a target is freed (page compaction here), the whole target is forgotten;
// a target whose elements live on stays.
TEST_F(PageFixture, FreedElementsLeaveNoRememberedTarget) {
  struct Case {
    const char* name;
    bool freeButton;  // else a second page is freed
  };
  for (const Case& c : {Case{"button freed", true}, Case{"other page freed", false}}) {
    SCOPED_TRACE(c.name);
    CButtonElement* button = AddButton();
    CPageElement* other = m.CreatePage();
    device->AddPage(other);
    // The two remembered targets share the device, but the second page occurs in one and the
    // button in the other. Each case therefore hits one target and must leave the other whole.
    m.SetLastJumpTarget(device, other);
    m.SetLastAliasTarget(device, page, nullptr, button);
    if (c.freeButton) {
      button->SetDeleted(true, false);
      // The mark alone frees nothing. Compact does, and that is the moment at which the remembered
      // pointers would become invalid.
      page->Compact();
    } else {
      other->SetDeleted(true, false);
      device->Compact();
    }
    CDeviceElement* d = nullptr;
    CPageElement* p = nullptr;
    CKeyElement* k = nullptr;
    CButtonElement* b = nullptr;
    m.GetLastJumpTarget(d, p);
    // Checked before the next call, which writes into the same variables. When the page was freed,
    // the device is forgotten with it, although it still exists.
    EXPECT_EQ(p, c.freeButton ? other : nullptr);
    EXPECT_EQ(d, c.freeButton ? device : nullptr);
    m.GetLastAliasTarget(d, p, k, b);
    // The expected value uses the button only in the case where it is still alive.
    EXPECT_EQ(b, c.freeButton ? nullptr : button);
    EXPECT_EQ(p, c.freeButton ? nullptr : page);
  }
}

}  // namespace
