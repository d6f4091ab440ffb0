// The device tree window on a real display (xvfb-run): the project's tree
// as the control shows it, commands through menu events and the keyboard,
// a page dragged onto another device through the editor's drag and drop,
// the selection events of the tree's own selections, and a screenshot.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "TreeTestUtil.h"
#include "views/devicetree/DeviceTreePane.h"
#include "views/devicetree/DeviceTreeWindow.h"

using namespace treetest;

namespace {

// A failed wx assertion fails the test instead of opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "wx assertion " << cond.ToStdString() << " in " << func.ToStdString() << " ("
                << file.ToStdString() << ":" << line << "): " << msg.ToStdString();
}

// One wx application for the whole program.
class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wxSetAssertHandler(&FailOnAssert);
    static int argc = 1;
    static char name[] = "test_devicetree_gui";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
    wxTheApp->OnInit();
    wxImage::AddHandler(new wxPNGHandler);
  }
  void TearDown() override {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

void Pump(int milliseconds = 30) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

// A project window: a menu bar with the commands (and their accelerators)
// and the tree pane. Commands reach the tree as they do in the editor's
// frame: the frame handles Undo and Redo and hands the rest to the view.
class TestFrame : public wxFrame {
 public:
  explicit TestFrame(FakeDocument& doc, const wxString& title = "TX1400 - Test")
      : wxFrame(nullptr, wxID_ANY, title, wxPoint(10, 10), wxSize(320, 460)), m_doc(doc) {
    auto* bar = new wxMenuBar;
    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
    edit->Append(wxID_REDO, "&Redo\tCtrl+Y");
    edit->Append(wxID_CUT, "Cu&t\tCtrl+X");
    edit->Append(TreeCommandToWxId(ID_MOVE_UP), "Move &Up\tCtrl+U");
    edit->AppendCheckItem(TreeCommandToWxId(ID_HIDE_DEVICE), "&Hide Device\tCtrl+H");
    bar->Append(edit, "&Edit");
    SetMenuBar(bar);
    tree = dynamic_cast<CDeviceTreeWindow*>(CreateDeviceTreePane(this, &doc));
    Bind(wxEVT_MENU, &TestFrame::OnMenu, this);
  }
  // A menu command by its tree command id.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, TreeCommandToWxId(id));
    event.SetEventObject(this);
    ProcessWindowEvent(event);
  }

  CDeviceTreeWindow* tree = nullptr;

 private:
  void OnMenu(wxCommandEvent& event) {
    if (event.GetId() == wxID_UNDO) {
      m_doc.history->Undo();
    } else if (event.GetId() == wxID_REDO) {
      m_doc.history->Redo();
    } else if (!m_forwarding) {
      m_forwarding = true;
      tree->ProcessWindowEvent(event);
      m_forwarding = false;
    } else {
      event.Skip();
    }
  }
  FakeDocument& m_doc;
  bool m_forwarding = false;
};

// A drop target whose data come straight from the drag source: the
// toolkit's transfer needs a pointer moving across windows.
class DirectDropTarget : public CEditorOleDropTarget {
 public:
  explicit DirectDropTarget(IEditorDropTarget* target) : CEditorOleDropTarget(target) {}
  wxDataObject* source = nullptr;

 protected:
  bool FetchData() override {
    auto* from = dynamic_cast<wxCustomDataObject*>(source);
    auto* to = dynamic_cast<wxCustomDataObject*>(GetDataObject());
    if (!from || !to) return false;
    to->SetData(from->GetSize(), from->GetData());
    return true;
  }
};

// Answers the device model dialog: fills its three fields and closes it
// with `answer`.
class FillModelDialog : public wxExpectModalBase<wxDialog, FillModelDialog> {
 public:
  FillModelDialog(std::vector<wxString> values, int answer)
      : m_values(std::move(values)), m_answer(answer) {}

 protected:
  int OnInvoked(wxDialog* dialog) const override {
    if (dynamic_cast<wxMessageDialog*>(dialog)) return wxID_NONE;
    std::size_t i = 0;
    for (wxWindow* child : dialog->GetChildren())
      if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && i < m_values.size())
        field->ChangeValue(m_values[i++]);
    EXPECT_EQ(i, m_values.size()) << "the dialog's text fields";
    return m_answer;
  }

 private:
  std::vector<wxString> m_values;
  int m_answer;
};

// Keeps the text of a message box and closes it.
class KeepMessage : public wxExpectModalBase<wxMessageDialog, KeepMessage> {
 public:
  explicit KeepMessage(wxString* text) : m_text(text) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *m_text = dialog->GetMessage();
    return wxID_OK;
  }

 private:
  wxString* m_text;
};

class TreeWindow : public ::testing::Test {
 public:
  void SetUp() override {
    project.Build(doc.m);
    frame = new TestFrame(doc);
    frame->Show();
    frame->Raise();
    Pump(100);
    tree = frame->tree;
    ASSERT_NE(tree, nullptr);
  }
  void TearDown() override {
    SetEditorDragLoop(nullptr);
    frame->Destroy();
    for (int i = 0; i < 20 && !wxTopLevelWindows.empty(); ++i) {
      wxTheApp->ProcessIdle();
      Pump(10);
    }
  }

  CDeviceView& View() { return tree->GetView(); }
  CWxTreeAdapter& Adapter() { return tree->GetAdapter(); }
  TreeItem Root(CDeviceElement* d) { return View().FindDeviceItem(d); }
  TreeItem PageItem(CPageElement* p) { return View().FindPageItem(p, Root(p->GetParentDevice())); }
  // The tree as the control holds it, in the same form as kProjectTree.
  std::string Dump() {
    std::string out;
    auto level = [&](auto& self, TreeItem parent, int depth) -> void {
      for (TreeItem c = Adapter().GetFirstChild(parent); c; c = Adapter().GetNextSibling(c)) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + Adapter().GetItemText(c) +
               " #" + std::to_string(Adapter().GetItemImage(c)) + "\n";
        self(self, c, depth + 1);
      }
    };
    level(level, 0, 0);
    return out;
  }
  std::vector<std::string> RootTexts() {
    std::vector<std::string> out;
    for (TreeItem r = Adapter().GetFirstChild(0); r; r = Adapter().GetNextSibling(r))
      out.push_back(Adapter().GetItemText(r));
    return out;
  }
  std::vector<std::string> ChildTexts(CDeviceElement* d) {
    std::vector<std::string> out;
    for (TreeItem c = Adapter().GetFirstChild(Root(d)); c; c = Adapter().GetNextSibling(c))
      out.push_back(Adapter().GetItemText(c));
    return out;
  }
  wxPoint Centre(TreeItem item) {
    wxRect rect;
    EXPECT_TRUE(tree->GetBoundingRect(CWxTreeAdapter::ToId(item), rect, true));
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }

  RecordingServices services;
  ServicesScope scope{&services};
  FakeDocument doc;
  Project project;
  TestFrame* frame = nullptr;
  CDeviceTreeWindow* tree = nullptr;
};

TEST_F(TreeWindow, AProjectOpensWithItsTreeInOrderAndIsPhotographed) {
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(View().GetSelectedItem(), Adapter().GetFirstChild(0));
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_SYSTEM_DEVICE);
  ASSERT_NE(tree->GetImageList(), nullptr);
  EXPECT_EQ(tree->GetImageList()->GetImageCount(), TREE_IMAGE_COUNT);

  View().ExpandAllItems();
  View().SelectItem(PageItem(project.tvPages[1]));
  tree->SetFocus();
  Pump(200);
  tree->Update();
  // The screen as the X server shows it, cut to the tree.
  wxRect rect = tree->GetScreenRect();
  ASSERT_GT(rect.width, 50);
  ASSERT_GT(rect.height, 100);
  wxBitmap shot(rect.width, rect.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    ASSERT_TRUE(memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y));
  }
  wxImage image = shot.ConvertToImage();
  // Not a blank picture: the icons and texts give many colours.
  std::set<unsigned long> colours;
  for (int y = 0; y < image.GetHeight(); y += 2)
    for (int x = 0; x < image.GetWidth(); x += 2)
      colours.insert((static_cast<unsigned long>(image.GetRed(x, y)) << 16) |
                     (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
  EXPECT_GT(colours.size(), 8u);
  const char* home = std::getenv("KP_TEST_HOME");
  std::filesystem::path dir = std::filesystem::path(home ? home : ".") / "artifacts";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(image.SaveFile(wxString((dir / "device-tree.png").string()), wxBITMAP_TYPE_PNG));
  EXPECT_GT(std::filesystem::file_size(dir / "device-tree.png"), 500u);
}

TEST_F(TreeWindow, CutUndoRedoMoveUpAndHideThroughMenuCommands) {
  View().SelectItem(Root(project.tv));
  frame->Command(ID_EDIT_CUT);
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  EXPECT_EQ(View().GetSelectedItem(), Root(project.dvd));
  EXPECT_EQ(Adapter().GetSelection(), Root(project.dvd)) << "the control shows the selection";

  frame->Command(ID_EDIT_UNDO);
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(Adapter().GetSelection(), Root(project.tv));
  frame->Command(ID_EDIT_REDO);
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  frame->Command(ID_EDIT_UNDO);

  View().SelectItem(Root(project.escient));
  frame->Command(ID_MOVE_UP);
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "TV", "Music", "[DVD]"}));
  EXPECT_EQ(Adapter().GetSelection(), Root(project.escient));

  View().SelectItem(Root(project.dvd));
  frame->Command(ID_HIDE_DEVICE);
  EXPECT_EQ(Adapter().GetItemText(Root(project.dvd)), "DVD");
  EXPECT_EQ(Adapter().GetItemImage(Root(project.dvd)), 2);
  EXPECT_FALSE(project.dvd->IsHidden());
  // The menu item follows the tree's state through update events.
  wxUpdateUIEvent update(TreeCommandToWxId(ID_HIDE_DEVICE));
  update.SetEventObject(tree);
  tree->ProcessWindowEvent(update);
  EXPECT_TRUE(update.GetSetEnabled() && update.GetEnabled());
  EXPECT_TRUE(update.GetSetChecked() && !update.GetChecked());
  frame->Command(ID_EDIT_UNDO);
  EXPECT_EQ(Adapter().GetItemText(Root(project.dvd)), "[DVD]");
  EXPECT_TRUE(project.dvd->IsHidden());
  EXPECT_EQ(doc.history->GetDoneCount(), 1);  // the move up stays done
}

TEST_F(TreeWindow, KeyboardMovesTheSelectionAndAcceleratorsRunCommands) {
  tree->SetFocus();
  View().SelectItem(Adapter().GetFirstChild(0));
  Pump(100);
  wxUIActionSimulator sim;
  // Down twice: the system device, the home device, then TV (collapsed).
  sim.Char(WXK_DOWN);
  Pump(100);
  sim.Char(WXK_DOWN);
  Pump(150);
  ASSERT_EQ(View().GetSelectedElement(), project.tv) << "the user's selection reached the view";
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_DEVICE);
  EXPECT_GT(services.sheetUpdates, 0);

  sim.Char('x', wxMOD_CONTROL);
  Pump(150);
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"System", "Home", "[DVD]", "Music"}));
  sim.Char('z', wxMOD_CONTROL);
  Pump(150);
  EXPECT_EQ(Dump(), kProjectTree);
  EXPECT_EQ(View().GetSelectedElement(), project.tv);
}

TEST_F(TreeWindow, TheTreesOwnSelectionsAreNotTakenForTheUsers) {
  int before = services.sheetUpdates;
  View().SelectItem(PageItem(project.tvPages[0]));
  Pump(50);
  // One refresh of the properties window: the control's own selection
  // event of that selection is not handled a second time.
  EXPECT_EQ(services.sheetUpdates, before + 1);
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_PAGE);
  // Rebuilding (after a merge) leaves the system device selected.
  View().RebuildTree();
  Pump(50);
  EXPECT_EQ(View().GetSelectedElement(), project.system);
  EXPECT_EQ(Dump(), kProjectTree);
}

TEST_F(TreeWindow, ExpandAllAndCollapseAllArriveAsMenuCommands) {
  // The main frame's Expand All and Collapse All.
  wxCommandEvent expand(wxEVT_MENU, CommandToMenuId(ID_EXPAND_ALL));
  tree->ProcessWindowEvent(expand);
  for (CDeviceElement* d : {project.system, project.home, project.tv, project.dvd})
    EXPECT_TRUE(Adapter().IsExpanded(Root(d)));
  View().SelectItem(PageItem(project.dvdPages[0]));
  int updates = services.sheetUpdates;
  wxCommandEvent collapse(wxEVT_MENU, CommandToMenuId(ID_COLLAPSE_ALL));
  tree->ProcessWindowEvent(collapse);
  EXPECT_FALSE(Adapter().IsExpanded(Root(project.dvd)));
  EXPECT_EQ(View().GetSelectedItem(), Root(project.dvd));
  EXPECT_EQ(Adapter().GetSelection(), Root(project.dvd));
  EXPECT_GT(services.sheetUpdates, updates);
  // The user collapsing the item around the selection by its button.
  wxCommandEvent again(wxEVT_MENU, CommandToMenuId(ID_EXPAND_ALL));
  tree->ProcessWindowEvent(again);
  View().SelectItem(PageItem(project.tvPages[2]));
  tree->Collapse(CWxTreeAdapter::ToId(Root(project.tv)));
  EXPECT_EQ(View().GetSelectedItem(), Root(project.tv));
  EXPECT_EQ(Adapter().GetSelection(), Root(project.tv));
  EXPECT_EQ(View().GetSelectionKind(), TREEKIND_DEVICE);
}

TEST(TreeCommandIds, MapBelowTheToolkitsLimitAndBack) {
  for (int command : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_DELETE, ID_MOVE_UP,
                      ID_INSERT_WMCE, ID_SELECT_NEXT_WRAPPING, ID_EXPAND_TOGGLE, ID_SAVE_TO_MYDB}) {
    int id = TreeCommandToWxId(command);
    EXPECT_GT(id, 0) << command;
    EXPECT_LT(id, 0x7fff) << command;
    EXPECT_EQ(WxIdToTreeCommand(id), command);
  }
  EXPECT_EQ(TreeCommandToWxId(ID_PROPERTIES_WINDOW), 12832);
  EXPECT_EQ(TreeCommandToWxId(ID_EDIT_CUT), wxID_CUT);
  EXPECT_EQ(WxIdToTreeCommand(wxID_OPEN), 0);
}

TEST_F(TreeWindow, ContextMenusCarryTheCommandStates) {
  View().SelectItem(Root(project.tv));
  std::unique_ptr<wxMenu> menu = tree->BuildContextMenu(View().GetSelectionKind());
  ASSERT_NE(menu, nullptr);
  for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE, ID_HIDE_DEVICE, ID_MOVE_DOWN}) {
    wxMenuItem* item = menu->FindItem(TreeCommandToWxId(id));
    ASSERT_NE(item, nullptr) << id;
    EXPECT_TRUE(item->IsEnabled()) << id;
  }
  EXPECT_FALSE(menu->FindItem(TreeCommandToWxId(ID_MOVE_UP))->IsEnabled())
      << "first counted device";
  EXPECT_FALSE(menu->FindItem(TreeCommandToWxId(ID_SIMULATOR))->IsEnabled());
  EXPECT_FALSE(menu->FindItem(TreeCommandToWxId(ID_HIDE_DEVICE))->IsChecked());
  EXPECT_EQ(menu->FindItem(TreeCommandToWxId(ID_EXPAND_TOGGLE))->GetItemLabelText(), "Expand");
  EXPECT_EQ(tree->BuildContextMenu(TREEKIND_KEYS), nullptr);
  // A command chosen in the menu reaches the view.
  wxCommandEvent choose(wxEVT_MENU, TreeCommandToWxId(ID_EXPAND_TOGGLE));
  tree->ProcessWindowEvent(choose);
  EXPECT_TRUE(Adapter().IsExpanded(Root(project.tv)));
}

TEST_F(TreeWindow, DraggingAPageOntoAnotherDeviceMovesItAndUndoBringsItBack) {
  View().ExpandAllItems();
  Pump(50);
  auto* target = new DirectDropTarget(tree);
  tree->SetDropTarget(target);
  TreeItem dvd = Root(project.dvd);
  bool loopRan = false;
  // The toolkit's modal drag loop needs a pointer crossing windows; this
  // loop plays the pointer over the DVD item and drops there, through the
  // tree's own drop target and the private format's token.
  SetEditorDragLoop([&](wxDropSource& source, int) {
    loopRan = true;
    wxPoint at = Centre(dvd);
    target->source = source.GetDataObject();
    if (target->OnEnter(at.x, at.y, wxDragMove) == wxDragNone) return wxDragNone;
    if (target->OnDragOver(at.x, at.y, wxDragMove) == wxDragNone) return wxDragNone;
    if (!target->OnDrop(at.x, at.y)) return wxDragNone;
    return target->OnData(at.x, at.y, wxDragMove);
  });
  // The drag starts as the user starts it: the left button pressed on the
  // "Menu" page and the pointer moved.
  wxUIActionSimulator sim;
  wxPoint from = tree->ClientToScreen(Centre(PageItem(project.tvPages[1])));
  sim.MouseMove(from);
  Pump(80);
  sim.MouseDown();
  Pump(80);
  for (int step = 1; step <= 6; ++step) {
    sim.MouseMove(from + wxPoint(0, step * 6));
    Pump(40);
  }
  sim.MouseUp();
  Pump(150);
  ASSERT_TRUE(loopRan) << "the tree started no drag";
  EXPECT_EQ(ChildTexts(project.dvd),
            (std::vector<std::string>{"DVD Keys", "Menu", "Play", "[Setup]"}));
  EXPECT_EQ(ChildTexts(project.tv), (std::vector<std::string>{"TV Keys", "Main", "Numbers"}));
  EXPECT_EQ(project.tvPages[1]->GetParentDevice(), project.dvd);
  EXPECT_EQ(Adapter().GetDropHighlight(), 0u);

  frame->Command(ID_EDIT_UNDO);
  EXPECT_EQ(ChildTexts(project.tv),
            (std::vector<std::string>{"TV Keys", "Main", "Menu", "Numbers"}));
  EXPECT_EQ(ChildTexts(project.dvd), (std::vector<std::string>{"DVD Keys", "Play", "[Setup]"}));
  EXPECT_EQ(project.tvPages[1]->GetParentDevice(), project.tv);
}

TEST_F(TreeWindow, CtrlDraggingADeviceIntoAnotherProjectWindowCopiesIt) {
  FakeDocument otherDoc;
  Project otherProject;
  otherProject.Build(otherDoc.m);
  auto* other = new TestFrame(otherDoc, "TX1400 - Other");
  other->Move(340, 10);
  other->Show();
  Pump(100);
  auto* target = new DirectDropTarget(other->tree);
  other->tree->SetDropTarget(target);
  TreeItem over = other->tree->GetView().FindDeviceItem(otherProject.tv);
  wxRect rect;
  other->tree->GetBoundingRect(CWxTreeAdapter::ToId(over), rect, true);
  wxPoint at = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  SetEditorDragLoop([&](wxDropSource& source, int) {
    target->source = source.GetDataObject();
    if (target->OnDragOver(at.x, at.y, wxDragCopy) == wxDragNone) return wxDragNone;
    return target->OnData(at.x, at.y, wxDragCopy);
  });
  View().SelectItem(Root(project.dvd));
  // A plain drag into another project is refused.
  wxDragResult refused = tree->BeginDrag(tagKeyModifiers{});
  EXPECT_TRUE(refused != wxDragCopy && refused != wxDragMove) << refused;
  EXPECT_EQ(otherDoc.m.GetDeviceCountEx(false), 3);
  tagKeyModifiers ctrl;
  ctrl.control = true;
  wxDragResult copied = tree->BeginDrag(ctrl);
  EXPECT_TRUE(copied == wxDragCopy || copied == wxDragMove) << copied;
  Pump(50);
  EXPECT_EQ(otherDoc.m.GetDeviceCountEx(false), 4);
  std::vector<std::string> roots;
  for (TreeItem r = other->tree->GetAdapter().GetFirstChild(0); r;
       r = other->tree->GetAdapter().GetNextSibling(r))
    roots.push_back(other->tree->GetAdapter().GetItemText(r));
  EXPECT_EQ(roots, (std::vector<std::string>{"System", "Home", "TV", "[DVD]", "[DVD]", "Music"}));
  EXPECT_EQ(other->tree->GetView().GetSelectionKind(), TREEKIND_DEVICE_HIDDEN);
  EXPECT_EQ(Dump(), kProjectTree) << "the source project is unchanged";
  other->Destroy();
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessIdle();
    Pump(10);
  }
}

// Labels hold code-page bytes; the five that Windows-1252 leaves undefined
// are characters too, and a label holding one still shows whole in the
// control (and reads back byte for byte).
TEST_F(TreeWindow, LabelsWithEveryCodePageByteShowInTheControl) {
  FakeDocument otherDoc;
  Project otherProject;
  otherProject.Build(otherDoc.m);
  const std::string device = "TV \x81\x9D \x80";
  const std::string page = "Men\xFC \x8D\x8F\x90";
  otherProject.tv->SetLabel(device);
  otherProject.tvPages[0]->SetLabel(page);
  auto* other = new TestFrame(otherDoc, "TX1400 - Other");
  other->Show();
  Pump(100);
  CDeviceView& view = other->tree->GetView();
  const TreeItem deviceItem = view.FindDeviceItem(otherProject.tv);
  const TreeItem pageItem = view.FindPageItem(otherProject.tvPages[0], deviceItem);
  ASSERT_TRUE(deviceItem);
  ASSERT_TRUE(pageItem);
  const wxString shownDevice = other->tree->GetItemText(CWxTreeAdapter::ToId(deviceItem));
  const wxString shownPage = other->tree->GetItemText(CWxTreeAdapter::ToId(pageItem));
  EXPECT_EQ(shownDevice, wxString(L"TV \u0081\u009D \u20AC"));
  EXPECT_EQ(shownPage, wxString(L"Men\u00FC \u008D\u008F\u0090"));
  EXPECT_EQ(other->tree->GetAdapter().GetItemText(deviceItem), device);
  EXPECT_EQ(other->tree->GetAdapter().GetItemText(pageItem), page);
  // The device's keys item is named after the device.
  const TreeItem keys = other->tree->GetAdapter().GetFirstChild(deviceItem);
  EXPECT_EQ(other->tree->GetItemText(CWxTreeAdapter::ToId(keys)),
            wxString(L"TV \u0081\u009D \u20AC Keys"));
  other->Destroy();
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessIdle();
    Pump(10);
  }
}

// The device model a user enters is stored as code-page bytes; a character
// the code page cannot hold is refused with a message naming it, and the
// dialog comes back instead of storing a damaged text.
TEST_F(TreeWindow, DeviceModelEntryIsRefusedForCharactersOutsideTheCodePage) {
  View().SelectItem(Root(project.tv));
  wxString refusal, result;
  wxTEST_DIALOG(frame->Command(ID_SAVE_TO_MYDB),
                FillModelDialog({L"Br\u0101nd", "Set-top box", "X1"}, wxID_OK),
                KeepMessage(&refusal),
                FillModelDialog({L"Caf\u00E9 \u0081", L"Set\u2013top box", "X1"}, wxID_OK),
                KeepMessage(&result).Optional());
  EXPECT_TRUE(refusal.Contains(L"\u0101")) << refusal;
  EXPECT_TRUE(refusal.Contains("U+0101")) << refusal;
  EXPECT_EQ(project.tv->GetDatabaseBrand(), "Caf\xE9 \x81");
  EXPECT_EQ(project.tv->GetDatabaseDeviceType(), "Set\x96top box");
  EXPECT_EQ(project.tv->GetDatabaseModel(), "X1");
}

}  // namespace
