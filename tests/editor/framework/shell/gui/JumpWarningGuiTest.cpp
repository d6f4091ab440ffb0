// The jump warning in the running editor, met as the user meets it: the
// program opens a project from its command line (a device "TV" whose page
// "Start" holds a button "Play" that ends with a jump to the page "Volume"),
// then only the pointer and the keyboard work in its windows. The warning
// is a box on the screen, found among the program's windows, read, and
// answered with its keys; it says which action on which button goes and
// what becomes of it, and shows only when the user would lose such an
// action. Undo and redo give back exactly what the other took.
#include <gtest/gtest.h>
#include <wx/treectrl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorGuiKit.h"
#include "OnScreenBox.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/MainFrame.h"
#include "markweave/Markweave.h"
#include "model/datamanager/ProjectFile.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

using namespace editorgui;

namespace {

const char* const kWarning = "Jump or alias actions point at what is about to be removed.";
const char* const kPlayJumps =
    "Button \"Play\" on page \"Start\" of \"TV\": Jump to TV - Volume\n"
    "\n"
    "If you go on, this action is taken out of its action list; Undo puts it back.\n"
    "\n"
    "Do you want to go on?";

fs::path ProjectPath() { return g_root / "projects" / "living-room.jvf"; }

// The project: built through the model and written as the editor writes it.
void WriteProject() {
  CDataManager m;
  m.PostLoad();  // the system and home devices
  CDeviceElement* tv = m.CreateDevice(true);
  tv->SetLabel("TV");
  m.AppendDevice(tv);
  CPageElement* start = m.CreatePage();
  start->SetLabel("Start");
  tv->AddPage(start);
  CPageElement* volume = m.CreatePage();
  volume->SetLabel("Volume");
  tv->AddPage(volume);
  CButtonElement* play = m.CreateButton();
  play->SetLabel("Play");
  play->SetPosition({200, 150});
  play->SetDimension({160, 80});
  start->AddItem(play);
  CDelayAction* delay = m.CreateDelayAction();
  delay->SetDelay(500);
  play->GetActionList()->AddAction(delay);
  CAliasAction* jump = m.CreateAliasAction();
  jump->SetAliasType(ALIAS_JUMP);
  jump->SetPage(volume);
  play->GetActionList()->AddAction(jump);
  CButtonElement* louder = m.CreateButton();
  louder->SetLabel("Louder");
  volume->AddItem(louder);

  CProjectFile file([](int, int& major, int& minor) { major = 4, minor = 1; return true; }, 1400,
                    nullptr);
  std::unique_ptr<CXmlParser> parser = CXmlParserFactory().CreateXmlParser(4, 1);
  std::string error;
  fs::create_directories(ProjectPath().parent_path());
  ASSERT_TRUE(file.Save(m, parser.get(), ProjectPath(), g_root / "staging", nullptr, true, error))
      << error;
}

// ------------------------------------------------------------------ reading

CChildFrame* Child() {
  CMainFrame* frame = g_app->GetMainFrame();
  return frame && !frame->GetChildFrames().empty() ? frame->GetChildFrames()[0] : nullptr;
}
CDataManager* Model() { return Child()->GetDocument()->GetDataManager(); }
CCommandList* History() { return Child()->GetDocument()->GetCommandHistory(); }
CDeviceTreeWindow* Tree() { return dynamic_cast<CDeviceTreeWindow*>(Child()->GetDeviceTreePane()); }
CPageView* Canvas() { return dynamic_cast<CPageView*>(Child()->GetCanvasPane()); }

CDeviceElement* Tv() {
  for (int i = 0; i < Model()->GetDeviceCountEx(false); ++i)
    if (Model()->GetDeviceAt(i, false)->GetLabelText() == "TV") return Model()->GetDeviceAt(i, false);
  return nullptr;
}
// The TV's page of that label, marked deleted or not; none when cut away.
CPageElement* TvPage(const std::string& label) {
  CDeviceElement* tv = Tv();
  for (int i = 0; tv && i < tv->GetPageCount(true); ++i)
    if (tv->GetPage(i, true)->GetLabelText() == label) return tv->GetPage(i, true);
  return nullptr;
}
bool Shows(CPageElement* page) {
  return page && !page->IsDeleted() && Tv() && Tv()->GetPageIndex(page, false) >= 0;
}
bool OnStart(CButtonElement* button) {
  CPageElement* start = TvPage("Start");
  return start && start->GetItemIndex(button, false) >= 0;
}
// The button's actions as the actions page names them.
std::string Actions(CButtonElement* button) {
  std::string out;
  CActionListProperty* list = button->PeekActionList();
  for (int i = 0; list && i < list->GetActionCount(); ++i)
    out += (i ? " | " : "") + list->GetAction(i)->GetDescription();
  return out;
}

wxTreeItemId FindItem(wxTreeCtrl* tree, wxTreeItemId parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
       c = tree->GetNextChild(parent, cookie)) {
    if (tree->GetItemText(c).StartsWith(text)) return c;
    if (wxTreeItemId inner = FindItem(tree, c, text); inner.IsOk()) return inner;
  }
  return {};
}

// The tree item of a page of the TV, its device opened when it is closed.
wxTreeItemId PageItem(const char* label) {
  CDeviceTreeWindow* tree = Tree();
  const wxTreeItemId tv = FindItem(tree, tree->GetRootItem(), "TV");
  if (!tv.IsOk()) return {};
  if (!tree->IsExpanded(tv)) {
    ClickAt(tree, ItemPoint(tree, tv));
    Key(WXK_RIGHT);
    PumpUntil([&] { return tree->IsExpanded(tv); }, 2s);
  }
  return FindItem(tree, tv, label);
}

// The client point of the button's widget on the canvas.
wxPoint WidgetPoint(CDataElement* element) {
  CPageWidget* page = Canvas()->GetCurrentPageWidget();
  CWidget* widget = page ? page->FindWidget(element) : nullptr;
  EXPECT_NE(widget, nullptr);
  if (!widget) return {};
  const tagCanvasRect w = widget->GetRect();
  const canvas::tagCanvasRect r = Canvas()->LogicalRectToClient({w.x, w.y, w.width, w.height});
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// The user's keys, each one waited for: the history's done count moves.
void UndoOrRedo(bool undo) {
  const int done = History()->GetDoneCount();
  ClickAt(Canvas(), {4, 4});
  Key(undo ? 'Z' : 'Y', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return History()->GetDoneCount() == done + (undo ? -1 : 1); }, 5s))
      << (undo ? "undo" : "redo") << " did nothing";
}

// Cuts the page with its key in the tree.
void CutPage(const char* label) {
  const wxTreeItemId item = PageItem(label);
  ASSERT_TRUE(item.IsOk()) << label;
  ClickAt(Tree(), ItemPoint(Tree(), item));
  ASSERT_TRUE(PumpUntil([&] { return Tree()->GetSelection() == item; }, 5s));
  Key('X', wxMOD_CONTROL);
}

// Boxes show on the screen and are answered there; each test reads the
// ones it made.
class JumpWarning : public ::testing::Test {
 protected:
  void SetUp() override {
    mark = BoxMark();
    ASSERT_NE(Child(), nullptr) << "the project did not open";
    ASSERT_TRUE(PumpUntil([] { return Tv() != nullptr; }, 10s));
    play = nullptr;
    if (CPageElement* start = TvPage("Start"))
      play = dynamic_cast<CButtonElement*>(start->GetItem(0, false));
    ASSERT_NE(play, nullptr);
    volume = TvPage("Volume");
    ASSERT_NE(volume, nullptr);
  }
  void TearDown() override { ExpectAllMet(); }
  std::vector<onscreen::tagBoxSeen> Seen() const { return BoxesSince(mark); }
  bool WaitFor(size_t count) const { return WaitForBoxes(mark, count); }
  CButtonElement* play = nullptr;
  CPageElement* volume = nullptr;
  size_t mark = 0;
};

const std::string kList = "Delay 0.50 sec | Jump to TV - Volume";

TEST_F(JumpWarning, NoneForAJumpOnACutButtonAndUndoRedoKeepTheJump) {
  ASSERT_EQ(Actions(play), kList);
  // The page opens on the canvas; a click on the button and its key cut it.
  DoubleClickAt(Tree(), ItemPoint(Tree(), PageItem("Start")));
  ASSERT_TRUE(PumpUntil([] { return Canvas()->IsPageShown(TvPage("Start")); }, 5s));
  ClickAt(Canvas(), WidgetPoint(play));
  Key('X', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !OnStart(play); }, 5s));
  // The only jump to "Volume" is on the cut button: its cut asks nothing.
  CutPage("Volume");
  ASSERT_TRUE(PumpUntil([&] { return !Shows(volume); }, 5s));
  Pump(300ms);
  EXPECT_TRUE(Seen().empty()) << Seen()[0].Whole();
  Shot("jump-01-both-cut");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    UndoOrRedo(true);
    UndoOrRedo(true);
    EXPECT_TRUE(Shows(volume));
    EXPECT_TRUE(OnStart(play));
    EXPECT_EQ(Actions(play), kList);
    UndoOrRedo(false);
    UndoOrRedo(false);
    EXPECT_FALSE(Shows(volume));
    EXPECT_FALSE(OnStart(play));
  }
  UndoOrRedo(true);
  UndoOrRedo(true);
  EXPECT_EQ(Actions(play), kList);
  EXPECT_TRUE(Seen().empty());
  Shot("jump-02-undone");
}

TEST_F(JumpWarning, NamesTheJumpOnTheButtonAndUndoGivesItBack) {
  ASSERT_TRUE(OnStart(play));
  ASSERT_EQ(Actions(play), kList);
  // No: nothing changes.
  Answer(onscreen::Mnemonic('N'));
  CutPage("Volume");
  ASSERT_TRUE(WaitFor(1));
  const onscreen::tagBoxSeen first = Seen()[0];
  EXPECT_EQ(first.kind, onscreen::BoxKind::Warning);
  EXPECT_EQ(first.text, kWarning);
  EXPECT_EQ(first.secondary, kPlayJumps);
  Pump(200ms);
  EXPECT_TRUE(Shows(volume));
  EXPECT_EQ(Actions(play), kList);

  // Yes: the page goes and takes the jump along; undo gives both back.
  Answer(onscreen::Mnemonic('Y'));
  const int done = History()->GetDoneCount();
  CutPage("Volume");
  ASSERT_TRUE(WaitFor(2));
  EXPECT_EQ(Seen()[1].secondary, kPlayJumps);
  ASSERT_TRUE(PumpUntil([&] { return !Shows(volume); }, 5s));
  EXPECT_EQ(History()->GetDoneCount(), done + 1);
  EXPECT_EQ(Actions(play), "Delay 0.50 sec");
  Shot("jump-03-volume-cut");
  UndoOrRedo(true);
  EXPECT_TRUE(Shows(volume));
  EXPECT_EQ(Actions(play), kList);
  // Redo cuts again: the jump is back where the user sees it, so it asks
  // again.
  Answer(onscreen::Mnemonic('Y'));
  UndoOrRedo(false);
  ASSERT_TRUE(WaitFor(3));
  EXPECT_EQ(Seen()[2].secondary, kPlayJumps);
  EXPECT_FALSE(Shows(volume));
  EXPECT_EQ(Actions(play), "Delay 0.50 sec");
  UndoOrRedo(true);
  EXPECT_EQ(Actions(play), kList);
  EXPECT_EQ(Seen().size(), 3u) << "undo asks nothing";

  // The file saved with its key keeps the jump.
  Key('S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return !Child()->GetDocument()->IsModified(); }, 30s));
  CDataManager saved;
  CProjectFile file([](int, int& major, int& minor) { major = 4, minor = 1; return true; }, 1400,
                    nullptr);
  std::string error;
  ASSERT_TRUE(file.Open(saved,
                        [](int major, int minor) {
                          return CXmlParserFactory().CreateXmlParser(major, minor);
                        },
                        ProjectPath(), g_root / "reread", error))
      << error;
  CButtonElement* reread = nullptr;
  for (int i = 0; i < saved.GetDeviceCountEx(false) && !reread; ++i) {
    CDeviceElement* d = saved.GetDeviceAt(i, false);
    for (int p = 0; p < d->GetPageCount(false) && !reread; ++p)
      if (d->GetPage(p, false)->GetLabelText() == "Start")
        reread = dynamic_cast<CButtonElement*>(d->GetPage(p, false)->GetItem(0, false));
  }
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(Actions(reread), kList);
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_jump_warning_gui";
  program.home = "/tmp/kp-jump-warning-gui";
  // The project lies in the test's home, known once the folders are made.
  program.setUp = [&program] {
    program.project = ProjectPath();
    WriteProject();
  };
  return editorgui::Main(argc, argv, program);
}
