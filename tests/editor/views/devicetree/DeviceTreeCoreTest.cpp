// The device tree's decisions against an in-memory tree: items and kinds,
// labels, the update handlers after commands, Undo and Redo, placement of
// new devices and pages, the enable table, drops and the database record.
#include <gtest/gtest.h>

#include <functional>

#if KP_TREE_HAS_DATABASE
#include "views/devicetree/DeviceDbRecord.h"
#endif
#include "TreeTestUtil.h"
#include "editor/model/ModelTestUtil.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"

using namespace treetest;

namespace {

// Counts the times a copy dropped in from elsewhere brought the tree's
// project window to the front.
struct FakeHooks : IDeviceTreeHooks {
  // The cross-project drop test reads this and expects exactly 1 after one accepted drop, so a
  // second activation for the same drop would fail there too.
  int activated = 0;
  void ActivateTreeWindow() override { ++activated; }
};

// The shared stage: one document with a small project in it, one in-memory tree and one view
// joining the two. Tests either drive the view with commands and drops or change the model and
// broadcast a hint, then compare the tree's text dump with a fixed string or with a fresh build.
class TreeFixture : public ::testing::Test {
 public:
  // The project has to be in the document before OnInitialUpdate, because that call fills the tree
  // from the model; the tests compare the dump with kProjectTree without asking for a rebuild
  // first. The clipboard is attached before the view exists, so commands such as Cut find it
  // ready.
  void SetUp() override {
    project.Build(doc.m);
    clipboard.Attach(&doc.m);
    view = std::make_unique<CDeviceView>(&tree, &hooks);
    view->OnInitialUpdate(&doc);
  }
  // The view works on the fixture's tree, hooks and document through pointers, so it is destroyed
  // here while all three still exist.
  void TearDown() override { view.reset(); }

  TreeItem Root(CDeviceElement* d) const { return view->FindDeviceItem(d); }
  // Relies on the keys item standing first under its device, before the pages. If that order
  // changed, this helper would hand out a page item instead.
  TreeItem Keys(CDeviceElement* d) const { return tree.GetFirstChild(Root(d)); }
  // The parent device is asked for at the moment of the call, so after a page has moved or an undo
  // has run this looks under the device that owns the page then. Do not keep the returned item
  // across a rebuild; look it up again.
  TreeItem PageItem(CPageElement* p) const {
    return view->FindPageItem(p, Root(p->GetParentDevice()));
  }
  // Item 0 means "no such item". The assertion then records a fatal failure but returns from this
  // helper alone; the calling test runs on, so later failures in the same test may only be
  // consequences of this one.
  void Select(TreeItem item) {
    ASSERT_NE(item, 0u);
    view->SelectItem(item);
  }
  std::vector<std::string> RootTexts() const {
    std::vector<std::string> out;
    for (TreeItem r : tree.Roots()) out.push_back(tree.GetItemText(r));
    return out;
  }
  // The keys item is part of the result and comes first: TV with its three pages gives four texts,
  // "TV Keys", "Main", "Menu" and "Numbers".
  std::vector<std::string> ChildTexts(CDeviceElement* d) const {
    std::vector<std::string> out;
    for (TreeItem c : tree.ChildrenList(Root(d))) out.push_back(tree.GetItemText(c));
    return out;
  }
  // The tree as a fresh build would show it now.
  std::string Rebuilt() {
    // A second tree and view are built on the same document, which gives the expected text for
    // whatever state the model is in now. Tests that compare with it need no hand-written tree and
    // notice an update handler that leaves the live tree different from a new one.
    FakeTree fresh;
    CDeviceView other(&fresh);
    other.OnInitialUpdate(&doc);
    std::string out = fresh.Dump();
    // OnInitialUpdate registers a view with its document, and this one is a local. It is detached
    // before it goes out of scope, after the dump has been taken.
    other.Detach();
    return out;
  }

  FakeDocument doc;
  // The editor's clipboard, attached to the project's configuration as the
  // editor attaches it to every project it opens.
  CClipboard clipboard;
  Project project;
  FakeTree tree;
  FakeHooks hooks;
  // Declared after the objects it points to. Members are destroyed in reverse order, so the view
  // would go first even without the reset in TearDown.
  std::unique_ptr<CDeviceView> view;
};

// ---------------------------------------------------------------- building

TEST_F(TreeFixture, ProjectOpensWithItsTreeInOrderAndTheSystemDeviceSelected) {
  EXPECT_EQ(tree.Dump(), kProjectTree);
  // Item 0 stands for the invisible root, so its first child is the first top-level item, here the
  // system device. Other tests use the same idiom to reach it.
  EXPECT_EQ(view->GetSelectedItem(), tree.GetFirstChild(0));
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_SYSTEM_DEVICE);
  EXPECT_EQ(view->GetSelectedElement(), project.system);
  // Registered with its document.
  ASSERT_EQ(doc.views.size(), 1u);
  EXPECT_EQ(doc.views[0], view.get());
}

// One row of the kind table. A deviceType of 0 or more builds a device and leaves pageType unused;
// -1 builds a page and uses pageType. With keysItem set, the question is about the device's keys
// item instead of the device. A kind of 0 goes with image -1, meaning neither exists.
struct KindCase {
  const char* name;
  int deviceType;  // -1: a page
  int pageType;
  bool hidden;
  bool keysItem;
  int kind;
  int image;
};

class ItemKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ItemKinds, KindAndImageFollowTheElement) {
  const KindCase& c = GetParam();
  CDataManager m;
  CDataElement* element = nullptr;
  // The holder gives a page row a parent device to live in. Device rows create it as well, and
  // their own device is appended after it.
  CDeviceElement* holder = m.CreateDevice(false);
  m.AppendDevice(holder);
  if (c.deviceType >= 0) {
    CDeviceElement* d = m.CreateDevice(false);
    m.AppendDevice(d);
    // Hidden is set on brand devices too: the row with type 3 and hidden true must still give kind
    // 14 and image 9, the same as the visible one, while type 0 changes from kind 3 to 4.
    d->SetHidden(c.hidden);
    d->SetDeviceType(c.deviceType);
    element = d;
  } else {
    CPageElement* p = m.CreatePage();
    holder->AddPage(p);
    p->SetPageType(c.pageType);
    p->SetHidden(c.hidden);
    element = p;
  }
  // Both functions are static and work from the element alone, so the table runs without a
  // document, view or tree.
  EXPECT_EQ(CDeviceView::GetElementKind(element, c.keysItem), c.kind) << c.name;
  EXPECT_EQ(CDeviceView::GetKindImage(c.kind), c.image) << c.name;
}

// Kinds and images are written as plain numbers, so renumbering a constant fails here even if the
// rest of the code follows it. Several kinds share an image: a hidden page (7) and a hidden home
// page (9) both show 5, and the brand pages show 4 like a normal page.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemKinds,
    ::testing::Values(KindCase{"system device", 1, 0, false, false, 1, 0},
                      KindCase{"home device", 2, 0, false, false, 2, 1},
                      KindCase{"normal device", 0, 0, false, false, 3, 2},
                      KindCase{"hidden device", 0, 0, true, false, 4, 3},
                      KindCase{"normal page", -1, 0, false, false, 6, 4},
                      KindCase{"hidden page", -1, 0, true, false, 7, 5},
                      KindCase{"home page", -1, 2, false, false, 8, 6},
                      KindCase{"hidden home page", -1, 2, true, false, 9, 5},
                      KindCase{"system page", -1, 1, false, false, 12, 7},
                      KindCase{"keys item", 0, 0, false, true, 13, 8},
                      KindCase{"keys item of the home device", 2, 0, false, true, 13, 8},
                      KindCase{"Escient device", 3, 0, false, false, 14, 9},
                      KindCase{"Lutron device", 4, 0, false, false, 15, 10},
                      KindCase{"Escient page", -1, 5, false, false, 16, 4},
                      KindCase{"Lutron page", -1, 6, false, false, 17, 4},
                      KindCase{"Imerge device", 5, 0, false, false, 18, 11},
                      KindCase{"WMCE device", 6, 0, false, false, 19, 12},
                      KindCase{"Imerge page", -1, 7, false, false, 20, 4},
                      KindCase{"WMCE page", -1, 8, false, false, 21, 4},
                      KindCase{"Escient device never hidden", 3, 0, true, false, 14, 9},
                      KindCase{"DOT page has no kind", -1, 3, false, false, 0, -1},
                      KindCase{"POT page has no kind", -1, 4, false, false, 0, -1},
                      KindCase{"unknown device type", 7, 0, false, false, 0, -1}),
    [](const auto& info) {
      // GoogleTest accepts letters, digits and underscores in parameter names, so other characters
      // are replaced: "Escient device never hidden" becomes "Escient_device_never_hidden". Two
      // rows whose names become equal this way would clash, because the names must be unique
      // within the suite.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(TreeFixture, EveryDeviceAndPageTypeGetsItsItemAndKind) {
  CDeviceElement* lutron = AddDevice(doc.m, "Lights");
  // The page is added while the device still has its default type. Setting the type afterwards
  // must be enough for the page to come out as a Lutron page (kind 17); the page's own type is not
  // set here. The two devices below follow the same order.
  AddPage(doc.m, lutron, "Scenes");
  lutron->SetDeviceType(DEVICETYPE_LUTRON);
  CDeviceElement* imerge = AddDevice(doc.m, "Media");
  AddPage(doc.m, imerge, "Browse");
  imerge->SetDeviceType(DEVICETYPE_IMERGE);
  CDeviceElement* wmce = AddDevice(doc.m, "PC");
  AddPage(doc.m, wmce, "Start");
  wmce->SetDeviceType(DEVICETYPE_WMCEPC);
  // The devices were put straight into the model without a command or broadcast, so the tree knows
  // nothing of them until it is rebuilt. The items in the list below have to be looked up after
  // this.
  view->RebuildTree();
  std::vector<std::pair<TreeItem, int>> expected = {{Root(project.system), 1},
                                                    {Root(project.home), 2},
                                                    {Root(project.tv), 3},
                                                    {Root(project.dvd), 4},
                                                    {PageItem(project.tvPages[0]), 6},
                                                    {PageItem(project.dvdPages[1]), 7},
                                                    {PageItem(project.homePages[0]), 8},
                                                    {PageItem(project.systemPage), 12},
                                                    {Keys(project.tv), 13},
                                                    {Root(project.escient), 14},
                                                    {Root(lutron), 15},
                                                    {tree.GetLastChild(Root(project.escient)), 16},
                                                    {tree.GetLastChild(Root(lutron)), 17},
                                                    {Root(imerge), 18},
                                                    {Root(wmce), 19},
                                                    {tree.GetLastChild(Root(imerge)), 20},
                                                    {tree.GetLastChild(Root(wmce)), 21}};
  // The kind is checked by two routes: asked for by item, and as the view's selection kind after
  // selecting that item. The enable table and the menus depend on the second, so the two must
  // agree for each kind listed.
  for (auto [item, kind] : expected) {
    ASSERT_NE(item, 0u) << "kind " << kind;
    EXPECT_EQ(view->GetItemKind(item), kind) << tree.GetItemText(item);
    view->SelectItem(item);
    EXPECT_EQ(view->GetSelectionKind(), kind) << tree.GetItemText(item);
  }
  // A hidden home page shows bracketed with image 5 (kind 9).
  doc.m.GetHomeDevicePtr()->GetPage(1, false)->SetHidden(true);
  // SetHidden changes the model without a broadcast, so the new text and image appear with the
  // rebuild. The item is looked up again afterwards because the old one belonged to the previous
  // build.
  view->RebuildTree();
  TreeItem rooms = PageItem(project.homePages[1]);
  EXPECT_EQ(view->GetItemKind(rooms), 9);
  EXPECT_EQ(tree.GetItemText(rooms), "[Rooms]");
  EXPECT_EQ(tree.GetItemImage(rooms), 5);
}

// The limit applies to the label and not to what is put around it. A label of 250 characters is
// cut to 200, so the hidden device shows 202 characters with its brackets and its keys item shows
// 205 with " Keys". The keys item has no brackets although the device is hidden.
TEST_F(TreeFixture, LongLabelsAreCutAt200CharactersBeforeTheBrackets) {
  const std::string longLabel(250, 'x');
  project.dvd->SetLabel(longLabel);
  project.home->SetLabel(longLabel);
  view->RebuildTree();
  const std::string cut(200, 'x');
  EXPECT_EQ(tree.GetItemText(Root(project.dvd)), "[" + cut + "]");
  EXPECT_EQ(tree.GetItemText(Keys(project.dvd)), cut + " Keys");
  // The home device's items show the full label when built ...
  EXPECT_EQ(tree.GetItemText(Root(project.home)), longLabel);
  EXPECT_EQ(tree.GetItemText(Keys(project.home)), longLabel + " Keys");
  // ... and cut once a label change rewrites them.
  CDeviceLabelCommand command(project.home, longLabel + "y");
  ASSERT_TRUE(command.Execute());
  // The command was run outside the history, so its broadcast is sent by hand. The sender is null,
  // which makes it somebody else's change; with the view as sender the tree would ignore it.
  doc.UpdateAllViewsAndProperties(nullptr, command.GetHint(), &command);
  EXPECT_EQ(tree.GetItemText(Root(project.home)), cut);
  EXPECT_EQ(tree.GetItemText(Keys(project.home)), cut + " Keys");
  // A label change that comes from elsewhere also leaves the relabelled device selected.
  EXPECT_EQ(view->GetSelectedItem(), Root(project.home));
  // A page label from the properties window: bracketed when hidden, cut.
  CPageLabelCommand pageLabel(project.dvdPages[1], project.dvd, std::string(230, 'p'));
  ASSERT_TRUE(pageLabel.Execute());
  doc.UpdateAllViewsAndProperties(nullptr, pageLabel.GetHint(), &pageLabel);
  EXPECT_EQ(tree.GetItemText(PageItem(project.dvdPages[1])), "[" + std::string(200, 'p') + "]");
}

// ---------------------------------------------------------------- updates

TEST_F(TreeFixture, UndoOfADeviceCutPutsTheItemBackBetweenTheSameNeighbours) {
  Select(Root(project.tv));
  ASSERT_TRUE(view->OnCommand(ID_EDIT_CUT));
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  EXPECT_EQ(view->GetSelectedItem(), Root(project.dvd)) << "the next sibling takes the selection";
  EXPECT_EQ(clipboard.GetContentKind(), CLIPBOARD_DEVICE);
  // The tree applied its own command once and broadcast it with itself as
  // sender; its own broadcast did not remove a second item.
  ASSERT_FALSE(doc.broadcasts.empty());
  // Both halves matter: the sender lets the view recognise its own change when the broadcast comes
  // back to it, and the hint tells the other views what happened.
  EXPECT_EQ(doc.broadcasts.back().sender, static_cast<void*>(view.get()));
  EXPECT_EQ(doc.broadcasts.back().hint, HINT_DEVICE_CUT);

  // Nothing is broadcast by hand here: Undo and Redo send their own broadcast, and the tree has to
  // follow it although the original cut was its own command. Undo must restore the position as
  // well as the item, so the whole dump is compared.
  doc.history->Undo();
  EXPECT_EQ(tree.Dump(), kProjectTree);
  EXPECT_EQ(view->GetSelectedItem(), Root(project.tv));
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_DEVICE);

  doc.history->Redo();
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  EXPECT_EQ(view->GetSelectedItem(), Root(project.dvd));

  // The last device gives the selection to its previous sibling.
  Select(Root(project.escient));
  // At this point the order is System, Home, [DVD], Music. Music has no next sibling, so the
  // selection falls back to [DVD] before it.
  view->OnCommand(ID_EDIT_CUT);
  EXPECT_EQ(view->GetSelectedItem(), Root(project.dvd));
  EXPECT_EQ(tree.Dump(), Rebuilt());
}

TEST_F(TreeFixture, UndoOfAPageMovePutsThePageBackUnderItsDevice) {
  CPageElement* menu = project.tvPages[1];
  // The null stands for "no page before it", so Menu becomes the first page of the DVD device,
  // directly behind the keys item. The raw pointer is kept because the history takes ownership in
  // the next step, while the hint and the broadcast still need the command.
  auto* command = new CPageMoveCommand(menu, nullptr, project.tv, project.dvd);
  ASSERT_TRUE(doc.history->ExecuteCommand(std::unique_ptr<CCommand>(command), true));
  doc.UpdateAllViewsAndProperties(nullptr, command->GetHint(), command);
  EXPECT_EQ(ChildTexts(project.dvd),
            (std::vector<std::string>{"DVD Keys", "Menu", "Play", "[Setup]"}));
  EXPECT_EQ(ChildTexts(project.tv), (std::vector<std::string>{"TV Keys", "Main", "Numbers"}));
  // The selection follows the moved page to its new device, and after Undo back to the old one.
  EXPECT_EQ(view->GetSelectedElement(), menu);
  doc.history->Undo();
  EXPECT_EQ(tree.Dump(), kProjectTree);
  EXPECT_EQ(view->GetSelectedItem(), PageItem(menu));
  EXPECT_EQ(tree.GetParent(view->GetSelectedItem()), Root(project.tv));
}

// Every command the tree follows, executed by someone else, undone and
// redone: the tree always equals a fresh build.
struct ForeignCase {
  const char* name;
  // A factory rather than a finished command, because the devices and pages it refers to exist
  // only once the fixture's SetUp has built the project. It returns a raw pointer whose ownership
  // passes to the history in the test.
  std::function<CCommand*(Project&, CDataManager&)> make;
};

class ForeignCommands : public TreeFixture, public ::testing::WithParamInterface<ForeignCase> {};

// Runs one command as if another view had issued it and compares three states: after execution
// with a fresh build, after Undo with the starting tree, and after Redo with the first result
// again.
TEST_P(ForeignCommands, TreeEqualsAFreshBuildAfterExecuteUndoAndRedo) {
  CCommand* command = GetParam().make(project, doc.m);
  ASSERT_TRUE(doc.history->ExecuteCommand(std::unique_ptr<CCommand>(command), true));
  doc.UpdateAllViewsAndProperties(nullptr, command->GetHint(), command);
  std::string after = tree.Dump();
  EXPECT_EQ(after, Rebuilt());
  // Guards against an empty pass: a command that changed nothing would also equal a fresh build,
  // so the dump must differ from the starting tree.
  EXPECT_NE(after, kProjectTree);
  doc.history->Undo();
  EXPECT_EQ(tree.Dump(), kProjectTree);
  doc.history->Redo();
  EXPECT_EQ(tree.Dump(), after);
  // Item 0 would mean that nothing is selected. Whatever the command removed or moved, the tree
  // must still have a selection at the end.
  EXPECT_NE(view->GetSelectedItem(), 0u);
}

// The rows carry no expected tree, since the fresh build supplies it. A new command the tree
// follows needs one row here, chosen so that running it alters the dump; otherwise the inequality
// check fails.
INSTANTIATE_TEST_SUITE_P(
    Hints, ForeignCommands,
    ::testing::Values(
        ForeignCase{"DeviceCut",
                    [](Project& p, CDataManager& m) { return new CDeviceCutCommand(p.tv, &m); }},
        ForeignCase{
            "DeviceDelete",
            [](Project& p, CDataManager& m) { return new CDeviceDeleteCommand(p.dvd, &m); }},
        ForeignCase{"DeviceInsert",
                    [](Project& p, CDataManager& m) {
                      return new CDeviceInsertCommand(m.CreateDevice(true), p.tv, &m);
                    }},
        ForeignCase{"DevicePasteFirst",
                    [](Project&, CDataManager& m) {
                      // The null says that no device comes before the new one, so it goes to the
                      // front of the ordinary devices. The same convention appears below for
                      // reordering a device to the front and for pasting a page as the first one
                      // of the home device.
                      return new CDevicePasteCommand(m.CreateDevice(true), nullptr, &m);
                    }},
        ForeignCase{"DeviceReorderDown",
                    [](Project& p, CDataManager& m) {
                      return new CDeviceReorderCommand(p.tv, p.escient, &m);
                    }},
        ForeignCase{"DeviceReorderUp",
                    [](Project& p, CDataManager& m) {
                      return new CDeviceReorderCommand(p.escient, nullptr, &m);
                    }},
        ForeignCase{
            "DeviceLabel",
            [](Project& p, CDataManager&) { return new CDeviceLabelCommand(p.tv, "Telly"); }},
        ForeignCase{"DeviceVisibility",
                    [](Project& p, CDataManager&) { return new CDeviceVisibilityCommand(p.tv); }},
        ForeignCase{
            "PageCut",
            [](Project& p, CDataManager&) { return new CPageCutCommand(p.tvPages[1], p.tv); }},
        ForeignCase{
            "PageDelete",
            [](Project& p, CDataManager&) { return new CPageDeleteCommand(p.tvPages[2], p.tv); }},
        ForeignCase{"PageInsert",
                    [](Project& p, CDataManager& m) {
                      return new CPageInsertCommand(m.CreatePage(), p.tvPages[0], p.tv);
                    }},
        ForeignCase{"PagePasteIntoHome",
                    [](Project& p, CDataManager& m) {
                      return new CPagePasteCommand(m.CreatePage(), nullptr, p.home);
                    }},
        ForeignCase{"PageLabel",
                    [](Project& p, CDataManager&) {
                      return new CPageLabelCommand(p.dvdPages[1], p.dvd, "Options");
                    }},
        ForeignCase{"PageMoveToHome",
                    [](Project& p, CDataManager&) {
                      return new CPageMoveCommand(p.tvPages[0], p.homePages[0], p.tv, p.home);
                    }},
        ForeignCase{"PageReorder",
                    [](Project& p, CDataManager&) {
                      return new CPageReorderCommand(p.tvPages[0], p.tvPages[2], p.tv);
                    }},
        ForeignCase{"PageVisibility",
                    [](Project& p, CDataManager&) {
                      return new CPageVisibilityCommand(p.homePages[1], p.home);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// The same command id hides and shows, so running it twice must return to the start. The image,
// the brackets, the selection kind and the check mark all have to follow; a stale selection kind
// would leave the commands and menus working from the old state.
TEST_F(TreeFixture, HideAndShowChangeImageTextAndSelectedKind) {
  Select(Root(project.tv));
  ASSERT_TRUE(view->OnCommand(ID_HIDE_DEVICE));
  EXPECT_EQ(tree.GetItemText(Root(project.tv)), "[TV]");
  EXPECT_EQ(tree.GetItemImage(Root(project.tv)), 3);
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_DEVICE_HIDDEN);
  EXPECT_TRUE(view->GetCommandUi(ID_HIDE_DEVICE).checked);
  ASSERT_TRUE(view->OnCommand(ID_HIDE_DEVICE));
  EXPECT_EQ(tree.GetItemText(Root(project.tv)), "TV");
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_DEVICE);

  Select(PageItem(project.homePages[0]));
  ASSERT_TRUE(view->OnCommand(ID_HIDE_PAGE));
  EXPECT_EQ(tree.GetItemText(PageItem(project.homePages[0])), "[Welcome]");
  EXPECT_EQ(tree.GetItemImage(PageItem(project.homePages[0])), 5);
  // A hidden home page keeps a kind of its own, so it remains distinguishable from an ordinary
  // hidden page although both show image 5.
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_HOME_PAGE_HIDDEN);
  doc.history->Undo();
  EXPECT_EQ(tree.GetItemImage(PageItem(project.homePages[0])), 6);
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_HOME_PAGE);
}

TEST_F(TreeFixture, AMergedDocumentIsBuiltAgain) {
  Select(PageItem(project.tvPages[1]));
  CDeviceElement* merged = AddDevice(doc.m, "Merged");
  AddPage(doc.m, merged, "From file");
  doc.UpdateAllViewsAndProperties(nullptr, HINT_DOCUMENT_REBUILT, static_cast<void*>(nullptr));
  // The merged device was appended to the model directly, so it appears last. The number after
  // each text is the image: 2 for a normal device, 8 for its keys item and 4 for a normal page, as
  // in the kind table.
  EXPECT_EQ(tree.Dump(),
            std::string(kProjectTree) + "Merged #2\n  Merged Keys #8\n  From file #4\n");
  // A rebuild does not keep the old selection. The page Menu was selected before, and afterwards
  // it is the system device, as when a project is opened.
  EXPECT_EQ(view->GetSelectedElement(), project.system);
}

TEST_F(TreeFixture, UpdatesThatAreNotTheTreesChangeNothing) {
  // Both hints go out without a command, so the tree must tell from the hint alone that they are
  // not its business.
  view->OnDocumentUpdate(nullptr, HINT_DEVICE_DATABASE_SETTINGS, nullptr);  // database settings
  view->OnDocumentUpdate(nullptr, HINT_GRID_SETTINGS, nullptr);             // grid settings
  EXPECT_EQ(tree.Dump(), kProjectTree);
  // The tree's own broadcast is ignored: the cut device stays in the tree
  // though the model lost it.
  CDeviceLabelCommand label(project.tv, "Other");
  view->OnDocumentUpdate(view.get(), label.GetHint(), &label);
  EXPECT_EQ(tree.Dump(), kProjectTree);
}

TEST_F(TreeFixture, CommandsOnAPageLeaveTheTreeAndItsDrawingAlone) {
  Select(PageItem(project.tvPages[1]));
  CButtonElement* button = doc.m.CreateButton();
  project.tvPages[1]->AddItem(button);
  // Building the tree may already have counted batches, so the counter is reset and what follows
  // measures the broadcasts alone.
  tree.batches = 0;
  // A button cut on the canvas, undone and redone: each broadcast reaches
  // the tree, which has nothing to change and so draws nothing again.
  auto* cut = new CButtonCutCommand(button, project.tvPages[1]);
  ASSERT_TRUE(doc.history->ExecuteCommand(std::unique_ptr<CCommand>(cut), true));
  doc.UpdateAllViewsAndProperties(nullptr, cut->GetHint(), cut);
  doc.history->Undo();
  doc.history->Redo();
  // Three broadcasts: the one sent by hand, one from Undo and one from Redo. This shows that the
  // zero batches checked next mean the tree had nothing to do, and not that no update arrived.
  EXPECT_EQ(doc.broadcasts.size(), 3u);
  EXPECT_EQ(tree.batches, 0);
  EXPECT_EQ(tree.Dump(), kProjectTree);
  EXPECT_EQ(view->GetSelectedElement(), project.tvPages[1]);
  // A page's new label is the tree's: one batch rewrites the item.
  auto* label = new CPageLabelCommand(project.tvPages[0], project.tv, "Start");
  ASSERT_TRUE(doc.history->ExecuteCommand(std::unique_ptr<CCommand>(label), true));
  doc.UpdateAllViewsAndProperties(nullptr, label->GetHint(), label);
  EXPECT_EQ(tree.batches, 1);
  EXPECT_EQ(tree.GetItemText(PageItem(project.tvPages[0])), "Start");
}

// ---------------------------------------------------------------- placement

struct InsertCase {
  // One row: which item is selected, which insert command runs, and the order expected afterwards.
  // The selection is a function because tree items exist only after SetUp.
  const char* name;
  std::function<TreeItem(TreeFixture&)> select;
  int command;
  // Expected texts of the roots, or of the children of `owner`.
  std::vector<std::string> expected;
  // Returns the device whose children are compared. When it is null the top-level items are
  // compared instead, which is how the rows that insert devices work.
  std::function<CDeviceElement*(Project&)> owner;
};

// Rows receive the fixture as a TreeFixture and cast it back to this class to call the three
// helpers. The cast is valid because the test passes its own object, so a row containing it must
// not be used with another fixture.
class Placement : public TreeFixture, public ::testing::WithParamInterface<InsertCase> {
 public:
  TreeItem RootOf(CDeviceElement* d) { return Root(d); }
  TreeItem KeysOf(CDeviceElement* d) { return Keys(d); }
  TreeItem PageOf(CPageElement* p) { return PageItem(p); }
};

TEST_P(Placement, NewElementsGoWhereTheSelectionSays) {
  const InsertCase& c = GetParam();
  Select(c.select(*this));
  ASSERT_TRUE(view->OnCommand(c.command));
  if (c.owner)
    EXPECT_EQ(ChildTexts(c.owner(project)), c.expected);
  else
    EXPECT_EQ(RootTexts(), c.expected);
  // The new element is selected and the tree equals a fresh build.
  EXPECT_EQ(tree.GetItemText(view->GetSelectedItem()).rfind("New", 0), 0u);
  EXPECT_EQ(tree.Dump(), Rebuilt());
  doc.history->Undo();
  EXPECT_EQ(tree.Dump(), kProjectTree);
}

// The order when the selection lies on the system or home device or on something below them. The
// new device cannot go directly after such a selection, because System and Home keep the first two
// places, so it becomes the first of the ordinary devices.
const std::vector<std::string> kDeviceFirst = {"System", "Home",  "New Device",
                                               "TV",     "[DVD]", "Music"};

// For a new device, a selected page or keys item counts as its device: with a page of TV selected
// the device lands after TV. For a new page the item itself matters: a device puts the page last,
// its keys item puts it first, and a page puts it directly after itself.
INSTANTIATE_TEST_SUITE_P(
    Selections, Placement,
    ::testing::Values(
        InsertCase{"SystemDevice", [](TreeFixture& f) { return f.tree.GetFirstChild(0); },
                   ID_INSERT_DEVICE, kDeviceFirst, nullptr},
        InsertCase{"SystemPage",
                   [](TreeFixture& f) { return f.tree.GetLastChild(f.tree.GetFirstChild(0)); },
                   ID_INSERT_DEVICE, kDeviceFirst, nullptr},
        InsertCase{"SystemKeys",
                   [](TreeFixture& f) { return f.tree.GetFirstChild(f.tree.GetFirstChild(0)); },
                   ID_INSERT_DEVICE, kDeviceFirst, nullptr},
        InsertCase{"HomeDevice",
                   [](TreeFixture& f) { return f.tree.GetNextSibling(f.tree.GetFirstChild(0)); },
                   ID_INSERT_DEVICE, kDeviceFirst, nullptr},
        InsertCase{"DeviceTV",
                   [](TreeFixture& f) { return static_cast<Placement&>(f).RootOf(f.project.tv); },
                   ID_INSERT_DEVICE,
                   {"System", "Home", "TV", "New Device", "[DVD]", "Music"},
                   nullptr},
        InsertCase{
            "PageOfTV",
            [](TreeFixture& f) { return static_cast<Placement&>(f).PageOf(f.project.tvPages[1]); },
            ID_INSERT_DEVICE,
            {"System", "Home", "TV", "New Device", "[DVD]", "Music"},
            nullptr},
        InsertCase{"KeysOfDVD",
                   [](TreeFixture& f) { return static_cast<Placement&>(f).KeysOf(f.project.dvd); },
                   ID_INSERT_DEVICE,
                   {"System", "Home", "TV", "[DVD]", "New Device", "Music"},
                   nullptr},
        InsertCase{
            "EscientDevice",
            [](TreeFixture& f) { return static_cast<Placement&>(f).RootOf(f.project.escient); },
            ID_INSERT_DEVICE,
            {"System", "Home", "TV", "[DVD]", "Music", "New Device"},
            nullptr},
        InsertCase{"HomePage",
                   [](TreeFixture& f) {
                     // The second home page is used here, and the new device still goes to the
                     // front: the position inside the home device has no influence.
                     return static_cast<Placement&>(f).PageOf(f.project.homePages[1]);
                   },
                   ID_INSERT_DEVICE, kDeviceFirst, nullptr},
        InsertCase{"PageLastForDevice",
                   [](TreeFixture& f) { return static_cast<Placement&>(f).RootOf(f.project.tv); },
                   ID_INSERT_PAGE,
                   {"TV Keys", "Main", "Menu", "Numbers", "New Page"},
                   [](Project& p) { return p.tv; }},
        InsertCase{"PageFirstForKeys",
                   [](TreeFixture& f) { return static_cast<Placement&>(f).KeysOf(f.project.tv); },
                   ID_INSERT_PAGE,
                   {"TV Keys", "New Page", "Main", "Menu", "Numbers"},
                   [](Project& p) { return p.tv; }},
        InsertCase{
            "PageAfterSelectedPage",
            [](TreeFixture& f) { return static_cast<Placement&>(f).PageOf(f.project.tvPages[0]); },
            ID_INSERT_PAGE,
            {"TV Keys", "Main", "New Page", "Menu", "Numbers"},
            [](Project& p) { return p.tv; }},
        InsertCase{"HomePageLast",
                   [](TreeFixture& f) { return static_cast<Placement&>(f).RootOf(f.project.home); },
                   ID_INSERT_PAGE,
                   {"Home Keys", "Welcome", "Rooms", "New Page"},
                   [](Project& p) { return p.home; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeFixture, BrandDevicesAreCopiesOfTheSystemConfigurationsTemplates) {
  // Without a system configuration nothing is inserted.
  Select(Root(project.tv));
  // The document has no system configuration yet, so the command has no template to copy. The
  // result is read from the history, which must stay empty.
  view->OnCommand(ID_INSERT_LUTRON);
  EXPECT_EQ(doc.history->GetCount(), 0);
  CDataManager system;
  CDeviceElement* model = AddDevice(system, "Lights");
  AddPage(system, model, "Scenes");
  AddPage(system, model, "Rooms");
  model->SetDeviceType(DEVICETYPE_LUTRON);
  // The document gets a plain pointer to a local object, so the templates can be used up to the
  // end of this test body.
  doc.system = &system;
  ASSERT_TRUE(view->OnCommand(ID_INSERT_LUTRON));
  EXPECT_EQ(RootTexts(),
            (std::vector<std::string>{"System", "Home", "TV", "Lights", "[DVD]", "Music"}));
  EXPECT_EQ(view->GetSelectionKind(), TREEKIND_LUTRON_DEVICE);
  CDeviceElement* copy = static_cast<CDeviceElement*>(view->GetSelectedElement());
  // The inserted device must be a separate element owned by this document's manager. Inserting the
  // template itself would tie the project to the system configuration's data.
  EXPECT_NE(copy, model);
  EXPECT_EQ(copy->GetDataManager(), &doc.m);
  EXPECT_EQ(ChildTexts(copy), (std::vector<std::string>{"Lights Keys", "Scenes", "Rooms"}));
  EXPECT_EQ(view->GetItemKind(tree.GetLastChild(Root(copy))), TREEKIND_LUTRON_PAGE);
  // Types the system configuration lacks insert nothing.
  view->OnCommand(ID_INSERT_WMCE);
  // The count is still 1, from the Lutron device inserted above; the WMCE command found no
  // template and added no step.
  EXPECT_EQ(doc.history->GetCount(), 1);
  doc.history->Undo();
  EXPECT_EQ(tree.Dump(), kProjectTree);
  // The history belongs to the fixture and outlives the local system configuration, so it is
  // emptied while both still exist.
  doc.history->Clear();
}

TEST_F(TreeFixture, InsertWithNothingSelectedLogsInvalidSelectionAndInsertsNothing) {
  modeltest::LogCapture log;
  tree.ClearSelection();
  // The selection was cleared on the tree itself, so the view is told by hand. Without this call
  // it would go on working with the kind it remembered.
  view->OnSelectionChanged();
  ASSERT_EQ(view->GetSelectionKind(), TREEKIND_NONE);
  view->OnCommand(ID_INSERT_DEVICE);
  EXPECT_EQ(tree.Dump(), kProjectTree);
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_EQ(log.Count("Invalid Selection"), 1);
}

TEST_F(TreeFixture, PagesNeverGoIntoTheSystemOrBrandDevices) {
  for (TreeItem item : {Root(project.system), Keys(project.system), PageItem(project.systemPage),
                        Root(project.escient), Keys(project.escient)}) {
    Select(item);
    // The enable state and the command are checked separately: a command that is shown as disabled
    // must also refuse when it is called directly, return false and leave no step in the history.
    EXPECT_FALSE(view->GetCommandUi(ID_INSERT_PAGE).enabled) << tree.GetItemText(item);
    EXPECT_FALSE(view->OnCommand(ID_INSERT_PAGE));
  }
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_EQ(tree.Dump(), kProjectTree);
}

// System and Home have fixed places and are not counted as neighbours. TV is therefore the first
// device that can move, although it is third in the tree, and Music is the last.
TEST_F(TreeFixture, MoveUpAndDownFollowTheCountedNeighbours) {
  Select(Root(project.tv));
  EXPECT_FALSE(view->GetCommandUi(ID_MOVE_UP).enabled) << "first counted device";
  EXPECT_TRUE(view->GetCommandUi(ID_MOVE_DOWN).enabled);
  Select(Root(project.dvd));
  ASSERT_TRUE(view->OnCommand(ID_MOVE_UP));
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "TV", "Music"}));
  EXPECT_EQ(view->GetSelectedItem(), Root(project.dvd));
  ASSERT_TRUE(view->OnCommand(ID_MOVE_DOWN));
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "TV", "[DVD]", "Music"}));
  Select(Root(project.escient));
  EXPECT_FALSE(view->GetCommandUi(ID_MOVE_DOWN).enabled) << "last counted device";
  EXPECT_FALSE(view->OnCommand(ID_MOVE_DOWN));
  // Pages: the second page moves first, the last cannot move down.
  Select(PageItem(project.tvPages[1]));
  // The keys item is not a page to move past. Menu, the second page, goes up one place to become
  // the first and stays behind "TV Keys"; after that it cannot move up any further.
  ASSERT_TRUE(view->OnCommand(ID_MOVE_UP));
  EXPECT_EQ(ChildTexts(project.tv),
            (std::vector<std::string>{"TV Keys", "Menu", "Main", "Numbers"}));
  EXPECT_FALSE(view->GetCommandUi(ID_MOVE_UP).enabled);
  Select(PageItem(project.tvPages[2]));
  EXPECT_FALSE(view->GetCommandUi(ID_MOVE_DOWN).enabled);
  EXPECT_EQ(tree.Dump(), Rebuilt());
}

TEST_F(TreeFixture, TheHomeDevicesOnlyPageCanBeNeitherCutDeletedNorDragged) {
  Select(PageItem(project.homePages[1]));
  EXPECT_TRUE(view->GetCommandUi(ID_EDIT_CUT).enabled);
  // The project starts with two home pages, so this deletion is allowed and leaves one. From here
  // on the home device must keep what it has.
  ASSERT_TRUE(view->OnCommand(ID_EDIT_DELETE));
  ASSERT_EQ(project.home->GetPageCount(false), 1);
  Select(PageItem(project.homePages[0]));
  EXPECT_FALSE(view->GetCommandUi(ID_EDIT_CUT).enabled);
  EXPECT_FALSE(view->GetCommandUi(ID_EDIT_DELETE).enabled);
  EXPECT_FALSE(view->OnCommand(ID_EDIT_CUT));
  EXPECT_FALSE(view->OnCommand(ID_EDIT_DELETE));
  // A drag could move the page away, so the last home page gives no payload at all, even though
  // Copy remains enabled for it.
  EXPECT_EQ(view->MakeDragPayload(tagKeyModifiers{}), nullptr);
  EXPECT_TRUE(view->GetCommandUi(ID_EDIT_COPY).enabled);
  EXPECT_EQ(project.home->GetPageCount(false), 1);
}

// ---------------------------------------------------------------- enable table

struct EnableCase {
  // The enabled and disabled lists name selected commands; an id in neither list is not checked.
  // The checked list is complete for the two hide commands: an id missing from it must be
  // unchecked.
  const char* name;
  std::function<TreeItem(TreeFixture&)> select;
  std::vector<int> enabled;
  std::vector<int> disabled;
  std::vector<int> checked;
};

// Plays the same part as the placement fixture: the macros below cast the TreeFixture they receive
// back to this class, so the selectors they produce belong to this suite alone.
class EnableTable : public TreeFixture, public ::testing::WithParamInterface<EnableCase> {
 public:
  TreeItem RootOf(CDeviceElement* d) { return Root(d); }
  TreeItem KeysOf(CDeviceElement* d) { return Keys(d); }
  TreeItem PageOf(CPageElement* p) { return PageItem(p); }
};

TEST_P(EnableTable, CommandsAreEnabledByTheSelectedKind) {
  const EnableCase& c = GetParam();
  // A page on the clipboard, so Paste follows the selection.
  clipboard.Copy(project.tvPages[0]);
  Select(c.select(*this));
  for (int id : c.enabled) EXPECT_TRUE(view->GetCommandUi(id).enabled) << c.name << " " << id;
  for (int id : c.disabled) EXPECT_FALSE(view->GetCommandUi(id).enabled) << c.name << " " << id;
  // Both hide commands are examined for each row, so a check mark on the wrong one fails as well.
  // A hidden device must check the device command and leave the page command unchecked.
  for (int id : {ID_HIDE_DEVICE, ID_HIDE_PAGE}) {
    bool want = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
    EXPECT_EQ(view->GetCommandUi(id).checked, want) << c.name << " " << id;
  }
}

// Each macro makes a selector from a member of the project. The argument is pasted as written, so
// an indexed one such as tvPages[1] works too. They are undefined again right after the table.
#define ROOT(x) [](TreeFixture& f) { return static_cast<EnableTable&>(f).RootOf(f.project.x); }
#define KEYS(x) [](TreeFixture& f) { return static_cast<EnableTable&>(f).KeysOf(f.project.x); }
#define PAGE(x) [](TreeFixture& f) { return static_cast<EnableTable&>(f).PageOf(f.project.x); }

// Some results follow from the position and not from the kind. TV is the first movable device, so
// Move Up is disabled for it; [DVD] stands in the middle and has both; Music is last and lacks
// Move Down. [Setup] is the last page of DVD and lacks Move Down for the same reason.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EnableTable,
    ::testing::Values(
        EnableCase{"SystemDevice",
                   ROOT(system),
                   {ID_INSERT_DEVICE, ID_INSERT_ESCIENT, ID_PROPERTIES_WINDOW},
                   {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_DELETE, ID_EDIT_PASTE, ID_INSERT_PAGE,
                    ID_HIDE_DEVICE, ID_MOVE_UP, ID_MOVE_DOWN, ID_DEVICE_SETTINGS, ID_SIMULATOR},
                   {}},
        EnableCase{
            "HomeDevice",
            ROOT(home),
            {ID_EDIT_PASTE, ID_INSERT_PAGE, ID_DEVICE_SETTINGS, ID_SHOW_ALL_PAGES},
            {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_DELETE, ID_HIDE_DEVICE, ID_MOVE_UP, ID_MOVE_DOWN},
            {}},
        EnableCase{"NormalDevice",
                   ROOT(tv),
                   {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_DELETE, ID_EDIT_PASTE, ID_INSERT_PAGE,
                    ID_HIDE_DEVICE, ID_MOVE_DOWN, ID_DEVICE_SETTINGS, ID_EDIT_ACTIONS},
                   {ID_HIDE_PAGE, ID_MOVE_UP, ID_SHOW_PAGE},
                   {}},
        EnableCase{"HiddenDevice",
                   ROOT(dvd),
                   {ID_EDIT_CUT, ID_HIDE_DEVICE, ID_MOVE_UP, ID_MOVE_DOWN},
                   {ID_HIDE_PAGE},
                   {ID_HIDE_DEVICE}},
        EnableCase{"NormalKeys",
                   KEYS(tv),
                   {ID_EDIT_PASTE, ID_INSERT_PAGE},
                   {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_DELETE, ID_HIDE_DEVICE},
                   {}},
        EnableCase{"SystemKeys",
                   KEYS(system),
                   {ID_INSERT_DEVICE},
                   {ID_EDIT_PASTE, ID_INSERT_PAGE, ID_EDIT_COPY},
                   {}},
        EnableCase{"Page",
                   PAGE(tvPages[1]),
                   {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_DELETE, ID_EDIT_PASTE, ID_INSERT_PAGE,
                    ID_HIDE_PAGE, ID_MOVE_UP, ID_MOVE_DOWN, ID_SHOW_PAGE},
                   {ID_HIDE_DEVICE, ID_DEVICE_SETTINGS, ID_SHOW_ALL_PAGES},
                   {}},
        EnableCase{"HiddenPage",
                   PAGE(dvdPages[1]),
                   {ID_HIDE_PAGE, ID_MOVE_UP},
                   {ID_MOVE_DOWN},
                   {ID_HIDE_PAGE}},
        EnableCase{"HomePage",
                   PAGE(homePages[0]),
                   {ID_EDIT_CUT, ID_EDIT_DELETE, ID_HIDE_PAGE, ID_MOVE_DOWN},
                   {ID_MOVE_UP},
                   {}},
        EnableCase{"SystemPage",
                   PAGE(systemPage),
                   {ID_SHOW_PAGE, ID_INSERT_DEVICE},
                   {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_DELETE, ID_EDIT_PASTE, ID_INSERT_PAGE,
                    ID_HIDE_PAGE},
                   {}},
        EnableCase{
            "EscientDevice",
            ROOT(escient),
            {ID_EDIT_COPY, ID_EDIT_CUT, ID_MOVE_UP},
            {ID_EDIT_PASTE, ID_INSERT_PAGE, ID_HIDE_DEVICE, ID_MOVE_DOWN, ID_DEVICE_SETTINGS},
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

#undef ROOT
#undef KEYS
#undef PAGE

// Only a remote model with a picture (the TX1400) can be simulated.
TEST_F(TreeFixture, TheSimulatorIsOfferedForAModelWithAPictureOnly) {
  Select(Root(project.tv));
  EXPECT_FALSE(view->GetCommandUi(ID_SIMULATOR).enabled) << "a model without a picture";
  doc.productCode = 1400;
  // The selection is unchanged and no update is sent, so the view has to read the product code
  // each time it is asked for the command's state.
  EXPECT_TRUE(view->GetCommandUi(ID_SIMULATOR).enabled);
}

TEST_F(TreeFixture, ContextMenusFollowTheKind) {
  struct Row {
    int kind, subMenu, defaultCommand;
  };
  // Kinds can share a menu: the normal and the hidden device (3 and 4) both use 3, a page and a
  // hidden home page (6 and 9) both use 4. Items with children default to expanding, pages to
  // being shown.
  for (Row r :
       {Row{1, 0, ID_EXPAND_TOGGLE}, Row{2, 2, ID_EXPAND_TOGGLE}, Row{3, 3, ID_EXPAND_TOGGLE},
        Row{4, 3, ID_EXPAND_TOGGLE}, Row{6, 4, ID_SHOW_PAGE}, Row{9, 4, ID_SHOW_PAGE},
        Row{12, 1, ID_SHOW_PAGE}, Row{14, 5, ID_EXPAND_TOGGLE}, Row{15, 5, ID_EXPAND_TOGGLE},
        Row{16, 6, ID_SHOW_PAGE}, Row{17, 8, ID_SHOW_PAGE}, Row{18, 9, ID_EXPAND_TOGGLE},
        Row{19, 11, ID_EXPAND_TOGGLE}, Row{20, 10, ID_SHOW_PAGE}, Row{21, 12, ID_SHOW_PAGE}}) {
    tagTreeContextMenu menu = view->GetContextMenu(r.kind);
    EXPECT_EQ(menu.subMenu, r.subMenu) << r.kind;
    EXPECT_EQ(menu.defaultCommand, r.defaultCommand) << r.kind;
    // The default command has to be one of the menu's own entries, otherwise there would be
    // nothing in the menu to mark as default.
    EXPECT_NE(std::find(menu.commands.begin(), menu.commands.end(), r.defaultCommand),
              menu.commands.end())
        << r.kind;
  }
  // The keys item (13) and an empty selection (0) have no context menu, which is reported as -1
  // because 0 is a real menu, the system device's.
  EXPECT_EQ(view->GetContextMenu(13).subMenu, -1);
  EXPECT_EQ(view->GetContextMenu(0).subMenu, -1);
  // The expand item names what it will do.
  Select(Root(project.tv));
  // The tree is collapsed first so that the starting state is known. The text names the coming
  // action and not the present state: a collapsed item offers Expand, and after the command has
  // run it offers Collapse.
  tree.Collapse(Root(project.tv));
  EXPECT_EQ(view->GetCommandUi(ID_EXPAND_TOGGLE).textId, IDS_TREE_EXPAND);
  view->OnCommand(ID_EXPAND_TOGGLE);
  EXPECT_TRUE(tree.IsExpanded(Root(project.tv)));
  EXPECT_EQ(view->GetCommandUi(ID_EXPAND_TOGGLE).textId, IDS_TREE_COLLAPSE);
}

// ---------------------------------------------------------------- drops

CDragPayload Payload(int code, std::vector<CDataElement*> elements) {
  // Builds payloads by hand, including combinations that a drag from the tree would not produce,
  // such as a device under a page code.
  return CDragPayload{code, std::move(elements)};
}

// CanDrop is asked about one payload and one point per row and nothing is dropped, so all rows
// work on the same unchanged project. The second project supplies elements with the same names but
// another owner.
TEST_F(TreeFixture, DropDecisions) {
  FakeDocument other;
  Project far;
  far.Build(other.m);
  struct Row {
    const char* name;
    int code;
    CDataElement* dragged;
    std::function<TreeItem()> target;
    bool accepted;
  };
  // The dragged element is the tree's selection (the drag started there).
  Select(PageItem(project.tvPages[1]));
  // Main rules in the table: a page goes onto pages, devices and keys items, but not onto itself
  // or into the system or a brand device; a device goes onto devices only. An element of another
  // project can be copied in but not moved, and the drag code must match the element's type.
  std::vector<Row> rows = {
      {"page onto itself", DRAG_MOVE_PAGES, project.tvPages[1],
       [&] { return PageItem(project.tvPages[1]); }, false},
      {"page copy onto itself", DRAG_COPY_PAGES, project.tvPages[1],
       [&] { return PageItem(project.tvPages[1]); }, false},
      {"page onto another page", DRAG_MOVE_PAGES, project.tvPages[1],
       [&] { return PageItem(project.dvdPages[0]); }, true},
      {"page onto a device", DRAG_MOVE_PAGES, project.tvPages[1], [&] { return Root(project.dvd); },
       true},
      {"page onto keys item", DRAG_MOVE_PAGES, project.tvPages[1], [&] { return Keys(project.tv); },
       true},
      {"page onto home", DRAG_MOVE_PAGES, project.tvPages[1], [&] { return Root(project.home); },
       true},
      {"page onto system device", DRAG_MOVE_PAGES, project.tvPages[1],
       [&] { return Root(project.system); }, false},
      {"page onto system page", DRAG_COPY_PAGES, project.tvPages[1],
       [&] { return PageItem(project.systemPage); }, false},
      {"page onto Escient device", DRAG_MOVE_PAGES, project.tvPages[1],
       [&] { return Root(project.escient); }, false},
      {"page onto Escient page", DRAG_COPY_PAGES, project.tvPages[1],
       [&] { return tree.GetLastChild(Root(project.escient)); }, false},
      {"foreign page move", DRAG_MOVE_PAGES, far.tvPages[0], [&] { return Root(project.tv); },
       false},
      {"foreign page copy", DRAG_COPY_PAGES, far.tvPages[0], [&] { return Root(project.tv); },
       true},
      {"device onto a device", DRAG_MOVE_DEVICE, project.dvd, [&] { return Root(project.tv); },
       true},
      {"device onto the system device", DRAG_MOVE_DEVICE, project.dvd,
       [&] { return Root(project.system); }, true},
      {"device onto a page", DRAG_MOVE_DEVICE, project.dvd,
       [&] { return PageItem(project.tvPages[0]); }, false},
      {"device onto a keys item", DRAG_MOVE_DEVICE, project.dvd, [&] { return Keys(project.tv); },
       false},
      {"foreign device move", DRAG_MOVE_DEVICE, far.tv, [&] { return Root(project.tv); }, false},
      {"foreign device copy", DRAG_COPY_DEVICE, far.tv, [&] { return Root(project.tv); }, true},
      {"device as page code", DRAG_MOVE_PAGES, project.dvd, [&] { return Root(project.tv); },
       false},
      {"page as device code", DRAG_MOVE_DEVICE, project.tvPages[0],
       [&] { return Root(project.dvd); }, false},
      {"other code", DRAG_MOVE_BUTTON, project.tvPages[0], [&] { return Root(project.dvd); },
       false},
      {"nothing under the point", DRAG_MOVE_PAGES, project.tvPages[0], [] { return TreeItem(0); },
       false},
  };
  for (const Row& r : rows) {
    TreeItem target = r.target();
    // A target of 0 stands for empty space, so a y far below the last row is used and the view
    // finds no item there.
    int y = target ? tree.RowOf(target) : 999;
    EXPECT_EQ(view->CanDrop(Payload(r.code, {r.dragged}), 0, y), r.accepted) << r.name;
  }
  // Two elements are refused.
  EXPECT_FALSE(view->CanDrop(Payload(DRAG_MOVE_PAGES, {project.tvPages[0], project.tvPages[2]}), 0,
                             tree.RowOf(Root(project.dvd))));
}

TEST_F(TreeFixture, DroppingAPageOnAnotherDeviceMovesItFirstAndUndoBringsItBack) {
  Select(PageItem(project.tvPages[1]));
  std::unique_ptr<CDragPayload> payload = view->MakeDragPayload(tagKeyModifiers{});
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->code, DRAG_MOVE_PAGES);
  int y = tree.RowOf(Root(project.dvd));
  // The drag-over step chooses the target by setting the drop highlight, and DoDrop depends on it.
  // The order is therefore payload, drag over, drop; a successful drop clears the highlight again.
  view->DoDragOver(0, y);
  EXPECT_EQ(tree.GetDropHighlight(), Root(project.dvd));
  ASSERT_TRUE(view->CanDrop(*payload, 0, y));
  ASSERT_TRUE(view->DoDrop(*payload, 0, y));
  EXPECT_EQ(tree.GetDropHighlight(), 0u);
  EXPECT_EQ(ChildTexts(project.dvd),
            (std::vector<std::string>{"DVD Keys", "Menu", "Play", "[Setup]"}));
  // The hint shows which command was chosen: a drop on another device is a move, while the drop
  // within one device further down is a reorder.
  EXPECT_EQ(doc.broadcasts.back().hint, HINT_PAGE_MOVED);
  EXPECT_EQ(tree.Dump(), Rebuilt());
  doc.history->Undo();
  EXPECT_EQ(tree.Dump(), kProjectTree);
  // Onto a page of the same device: right after it (a reorder).
  Select(PageItem(project.tvPages[0]));
  payload = view->MakeDragPayload(tagKeyModifiers{});
  view->DoDragOver(0, tree.RowOf(PageItem(project.tvPages[2])));
  // The point (0, 0) is not where the page lands. The highlight set by the drag-over decides, so
  // Main goes behind Numbers, giving Menu, Numbers, Main.
  ASSERT_TRUE(view->DoDrop(*payload, 0, 0));
  EXPECT_EQ(doc.broadcasts.back().hint, HINT_PAGE_REORDERED);
  EXPECT_EQ(ChildTexts(project.tv),
            (std::vector<std::string>{"TV Keys", "Menu", "Numbers", "Main"}));
}

TEST_F(TreeFixture, ADropWithoutHighlightOrOfTheWrongTypeFailsAndChangesNothing) {
  Select(Root(project.dvd));
  // Without a drop-highlighted item.
  EXPECT_FALSE(view->DoDrop(Payload(DRAG_MOVE_DEVICE, {project.dvd}), 0, 0));
  // A device under the page code, a page under the device code.
  view->DoDragOver(0, tree.RowOf(Root(project.tv)));
  EXPECT_FALSE(view->DoDrop(Payload(DRAG_MOVE_PAGES, {project.dvd}), 0, 0));
  // The target is highlighted anew before each attempt, so that the refusal comes from the
  // payload's type or code and not from a missing highlight as in the first case.
  view->DoDragOver(0, tree.RowOf(Root(project.tv)));
  EXPECT_FALSE(view->DoDrop(Payload(DRAG_COPY_DEVICE, {project.tvPages[0]}), 0, 0));
  view->DoDragOver(0, tree.RowOf(Root(project.tv)));
  EXPECT_FALSE(view->DoDrop(Payload(DRAG_GALLERY_BUTTON, {project.tvPages[0]}), 0, 0));
  EXPECT_EQ(doc.history->GetCount(), 0);
  EXPECT_EQ(tree.Dump(), kProjectTree);
}

TEST_F(TreeFixture, DevicesDroppedOnTheSystemOrHomeDeviceGoFirst) {
  Select(Root(project.escient));
  auto payload = view->MakeDragPayload(tagKeyModifiers{});
  ASSERT_NE(payload, nullptr);
  view->DoDragOver(0, tree.RowOf(Root(project.system)));
  ASSERT_TRUE(view->DoDrop(*payload, 0, 0));
  // Music was last and is dropped on System. It cannot go before or between the two fixed devices,
  // so it lands directly after Home.
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "Music", "TV", "[DVD]"}));
  EXPECT_EQ(view->GetSelectedItem(), Root(project.escient));
  // The system device gives no drag payload.
  Select(Root(project.system));
  // Without a payload no drag starts. The system device, the home device and the system page are
  // fixed in place, so all three give null.
  EXPECT_EQ(view->MakeDragPayload(tagKeyModifiers{}), nullptr);
  Select(Root(project.home));
  EXPECT_EQ(view->MakeDragPayload(tagKeyModifiers{}), nullptr);
  Select(PageItem(project.systemPage));
  EXPECT_EQ(view->MakeDragPayload(tagKeyModifiers{}), nullptr);
}

TEST_F(TreeFixture, CtrlDraggingADeviceIntoAnotherProjectCopiesItThere) {
  // The other project window with its own tree.
  FakeDocument otherDoc;
  Project otherProject;
  otherProject.Build(otherDoc.m);
  FakeTree otherTree;
  FakeHooks otherHooks;
  // This view refers to the tree and hooks declared above it, so those must live longer; as locals
  // declared earlier they do.
  CDeviceView otherView(&otherTree, &otherHooks);
  otherView.OnInitialUpdate(&otherDoc);

  Select(Root(project.tv));
  tagKeyModifiers ctrl;
  ctrl.control = true;
  auto copy = view->MakeDragPayload(ctrl);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->code, DRAG_COPY_DEVICE);
  auto move = view->MakeDragPayload(tagKeyModifiers{});
  int y = otherTree.RowOf(otherView.FindDeviceItem(otherProject.dvd));
  // The modifier is read when the payload is made, not when it is dropped. Without Ctrl the
  // payload is a move, which another project refuses because the device belongs to the first one.
  EXPECT_FALSE(otherView.CanDrop(*move, 0, y)) << "a plain drag into another project";
  ASSERT_TRUE(otherView.CanDrop(*copy, 0, y));
  otherView.DoDragOver(0, y);
  ASSERT_TRUE(otherView.DoDrop(*copy, 0, y));
  EXPECT_EQ(otherHooks.activated, 1);
  std::vector<std::string> roots;
  for (TreeItem r : otherTree.Roots()) roots.push_back(otherTree.GetItemText(r));
  // The copy keeps its name, so "TV" appears twice: the other project's own one and the copy,
  // directly behind [DVD] where it was dropped.
  EXPECT_EQ(roots, (std::vector<std::string>{"System", "Home", "TV", "[DVD]", "TV", "Music"}));
  // System and Home are not counted here: TV, [DVD] and Music make three, and the copy makes four
  // although the tree shows six top-level items.
  EXPECT_EQ(otherDoc.m.GetDeviceCountEx(false), 4);
  EXPECT_EQ(otherView.GetSelectionKind(), TREEKIND_DEVICE);
  // The source is unchanged.
  EXPECT_EQ(tree.Dump(), kProjectTree);
  otherView.Detach();
}

// ---------------------------------------------------------------- database

#if KP_TREE_HAS_DATABASE
CIrAction* IrAction(CDataManager& m, const std::string& name, const std::string& function,
                    const std::string& code, tagIrDuration duration = {}) {
  CIrAction* a = m.CreateIrAction();
  a->SetName(name);
  a->SetFunction(function);
  // The prefix "P:" selects a protected code and is removed before storing, so "P:PROT1" stores
  // "PROT1". Other text must parse as a plain IR code.
  if (code.rfind("P:", 0) == 0) {
    a->SetProtected(true);
    a->SetProtectedCode(code.substr(2));
  } else {
    CBasicIrCode c;
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value; after a
    // parse failure the action is still returned.
    EXPECT_TRUE(c.FromString(code));
    a->SetIrCode(c);
  }
  a->SetDuration(duration);
  return a;
}

// Builds a device whose keys, page buttons and grouped button cover the naming rules, then checks
// the finished record. The expected order is that of the walk: keys first, then the page's items
// in the order they were added, with a group's items at the group's place.
TEST(DeviceDbRecord, OneFunctionPerNameFromKeysThenPagesThenItems) {
  CDataManager m;
  CDeviceElement* device = AddDevice(m, "TV");
  device->SetDatabaseBrand("Veltrin");
  device->SetDatabaseDeviceType("TV");
  device->SetDatabaseModel("X1");
  CBasicIrCode plain;
  ASSERT_TRUE(plain.FromString("00 0F 6A 03 65 A6"));
  // The device brings several keys with it, but just the first gets actions below. The expected
  // lists hold a single entry for the keys, so a key without an IR action must add nothing.
  ASSERT_GT(device->GetKeyCount(), 1);
  // A hard key: its display name, even though the action has a name; the
  // IR action after a delay still counts.
  CKeyElement* key = device->GetKey(0);
  ASSERT_EQ(key->GetKeyKind(), KEY_HARDKEY);
  // The delay is put first on purpose for the rule tested: the search must step over actions that
  // are not IR and take the first IR action it meets.
  key->GetActionList()->AddAction(m.CreateDelayAction());
  key->GetActionList()->AddAction(
      IrAction(m, "Power", "", "P:PROT1", tagIrDuration{IRDURATION_DURATION, 250}));
  // A second IR action on the same key. The first one, with the protected code, has already
  // supplied the key's function, so "Ignored" must not appear in the record.
  key->GetActionList()->AddAction(IrAction(m, "Ignored", "", "00 0F 6A 03 65 A6"));
  CPageElement* page = AddPage(m, device, "Main");
  // Adds one button to the page per call, so the calls below fix the order of the expected lists.
  // A null action leaves the button without IR.
  auto button = [&](const std::string& label, CIrAction* action) {
    CButtonElement* b = m.CreateButton();
    b->SetLabel(label);
    if (action) b->GetActionList()->AddAction(action);
    page->AddItem(b);
    return b;
  };
  // The next three buttons walk down the naming order. The action's name "Volume" wins over the
  // label "New"; without a name the function "Mute" is used; with name, function and label all
  // empty the result is "Unknown". The grouped button further down shows the label being used when
  // the action has neither name nor function.
  button("New",
         IrAction(m, "Volume", "", "00 0F 6A 03 65 A6", tagIrDuration{IRDURATION_NRREPEATS, 3}));
  button("New", IrAction(m, "", "Mute", "00 0F 6A 03 65 A6"));
  button("", IrAction(m, "", "", "00 0F 6A 03 65 A6"));
  // Same name as the one before: the first wins.
  button("Volume", IrAction(m, "", "", "P:OTHER"));
  button("No IR", nullptr);
  // Inside a group, in the group's order.
  CGroupElement* group = m.CreateGroup();
  // The action has no name or function, so the button's label "Grouped" becomes the function name.
  // The group must be opened for this button to be found at all.
  CButtonElement* inGroup = m.CreateButton();
  inGroup->SetLabel("Grouped");
  inGroup->GetActionList()->AddAction(IrAction(m, "", "", "00 0F 6A 03 65 A6"));
  group->AddItem(inGroup);
  page->AddItem(group);

  irdb::CDbDeviceDetails record;
  BuildDeviceDetails(device, record);
  EXPECT_EQ(record.BrandName, "Veltrin");
  EXPECT_EQ(record.TypeName, "TV");
  EXPECT_EQ(record.ModelName, "X1");
  // Five entries from one key, five buttons on the page and one in the group: the second "Volume"
  // is dropped as a duplicate and "No IR" has nothing to record.
  std::vector<std::string> names = {key->GetHardKeyName(), "Volume", "Mute", "Unknown", "Grouped"};
  EXPECT_EQ(record.FunctionNames, names);
  // The four lists run in parallel, so index 0 describes the hard key in each of them. "PROT1"
  // stands there without its prefix, and "OTHER" is absent because its button lost to the earlier
  // "Volume".
  EXPECT_EQ(record.IRCodes, (std::vector<std::string>{"PROT1", plain.ToString(), plain.ToString(),
                                                      plain.ToString(), plain.ToString()}));
  // "0" marks the protected code and "1" the plain codes.
  EXPECT_EQ(record.IsZMTCodes, (std::vector<std::string>{"0", "1", "1", "1", "1"}));
  // A duration of 250 is written as a number, a repeat count of 3 gives an empty text because it
  // is no duration, and an action left at its default gives "0".
  EXPECT_EQ(record.Durations, (std::vector<std::string>{"250", "", "0", "0", "0"}));
}

#endif

}  // namespace
