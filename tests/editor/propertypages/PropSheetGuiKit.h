// The properties window tests drive the running editor (see EditorGuiKit.h):
// each test opens a project of its own (written by the program's save) and
// works with the pointer and the keyboard only through the real device tree,
// page canvas and properties window, reading what they show.
// A test program that includes this defines its tests and calls
// editorgui::Main from its own main.
#pragma once

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "EditorGuiKit.h"
#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/MainFrame.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "propertypages/PropSheetMgr.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"

namespace editorgui {

// ---------------------------------------------------------------- input

// A command of the main window's menu bar, chosen with its keys: Alt and
// the menu's letter, then the item's letter (and Return where two items
// share the letter).
inline void MenuCommand(int menuLetter, std::vector<int> itemKeys) {
  CMainFrame* frame = g_app->GetMainFrame();
  WhenMenuOpens(frame, std::move(itemKeys));
  Key(menuLetter, wxMOD_ALT);
  Pump();
}

// ------------------------------------------------------------ the project

inline CMainFrame* Frame() { return g_app->GetMainFrame(); }

// A control of the shown sheet by its name.
template <class T = wxWindow>
T* SheetControl(const std::string& name) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  if (!sheet) return nullptr;
  return dynamic_cast<T*>(wxWindow::FindWindowByName(name, sheet));
}

// A row's check box in a list with check boxes, where the list hit-tests
// it; the row is scrolled into view with the wheel first.
inline void ClickListCheck(wxListCtrl* list, int row) {
  ASSERT_NE(list, nullptr);
  MoveTo(list, Centre(list));  // its window active and laid out first
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(row, rect, wxLIST_RECT_BOUNDS));
  auto inView = [&] { return rect.y >= 0 && rect.GetBottom() <= list->GetClientSize().y; };
  if (!inView()) {
    // Brought into view from the keyboard: a visible row clicked, then the
    // arrow keys.
    const long top = list->GetTopItem();
    wxRect first;
    ASSERT_TRUE(list->GetItemRect(top, first, wxLIST_RECT_LABEL));
    ClickAt(list, first.GetPosition() + wxPoint(first.width / 2, first.height / 2));
    for (long at = top; at != row && !inView(); at += row > at ? 1 : -1) {
      wxUIActionSimulator().Char(row > at ? WXK_DOWN : WXK_UP);
      Pump(50ms);
      list->GetItemRect(row, rect, wxLIST_RECT_BOUNDS);
    }
    ASSERT_TRUE(inView()) << "row " << row << " out of view";
  }
  // The box is drawn first in the row, a small margin from its left edge.
  const wxSize box = wxRendererNative::Get().GetCheckBoxSize(list);
  ClickAt(list, {rect.x + 5 + box.x / 2, rect.y + rect.height / 2});
}

// A picture of the shown sheet into the artifacts folder.
inline void Screenshot(const std::string& name) {
  CPropertiesSheetDialog* d = ShownSheet();
  ASSERT_NE(d, nullptr);
  d->Refresh();
  d->Update();
  Pump(100ms);
  const wxSize size = d->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxMemoryDC memory(bitmap);
    wxClientDC client(d);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
  }
  fs::create_directories(g_artifacts);
  EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((g_artifacts / name).string(), wxBITMAP_TYPE_PNG));
}

// The element a tree item stands for.
inline CDataElement* TreeElement(CDeviceTreeWindow* tree, wxTreeItemId id) {
  return tree->GetAdapter().GetItemData(CWxTreeAdapter::ToItem(id));
}

inline wxTreeItemId FindTreeItem(CDeviceTreeWindow* tree, wxTreeItemId from,
                                 const CDataElement* element) {
  if (!from.IsOk()) return {};
  if (from != tree->GetRootItem() && TreeElement(tree, from) == element) return from;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(from, cookie); c.IsOk();
       c = tree->GetNextChild(from, cookie))
    if (wxTreeItemId f = FindTreeItem(tree, c, element); f.IsOk()) return f;
  return {};
}

// Selects by real input and reads back what the project window shows.
class EditorGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_app, nullptr);
    ASSERT_NE(Frame(), nullptr);
    dir = g_root / "projects" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { CloseProject(); }

  // Writes a project through the program's own save (a new project with
  // what `build` adds: a device "TV" with page "Main", a button "Play" and
  // a panel, unless `build` does otherwise) and opens it as a dropped file
  // or a file named on the command line opens.
  void OpenProject(const std::function<void(CDataManager&)>& build = {}) {
    const fs::path file = dir / "project.jvf";
    {
      CEditorDoc made(*g_app);
      ASSERT_TRUE(made.OnNewDocument());
      CDataManager& m = *made.GetDataManager();
      CDeviceElement* device = m.CreateDevice(false);
      device->SetLabel("TV");
      m.AppendDevice(device);
      CPageElement* page = m.CreatePage();
      page->SetLabel("Main");
      device->AddPage(page);
      CButtonElement* button = m.CreateButton();
      button->SetLabel("Play");
      button->SetPosition(tagPosition{10, 20});
      button->SetDimension(tagDimension{60, 40});
      page->AddItem(button);
      CPanelElement* panel = m.CreatePanel();
      panel->SetLabel("Panel");
      panel->SetPosition(tagPosition{300, 300});
      panel->SetDimension(tagDimension{100, 50});
      page->AddItem(panel);
      if (build) build(m);
      ASSERT_EQ(made.DoSave(file.string()), 0) << made.GetErrorText();
    }
    const std::size_t before = Frame()->GetChildFrames().size();
    doc = g_app->OpenDocumentFile(file.string());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Frame()->GetChildFrames().size(), before + 1);
    for (CChildFrame* c : Frame()->GetChildFrames())
      if (c->GetDocument() == doc) child = c;
    ASSERT_NE(child, nullptr);
    ASSERT_NE(Tree(), nullptr);
    ASSERT_NE(Canvas(), nullptr);
    Pump(300ms);
    CDataManager& m = Model();
    system = m.GetSystemDevicePtr();
    for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
      if (m.GetDeviceAt(d, false)->GetLabel() == "TV") device = m.GetDeviceAt(d, false);
    ASSERT_NE(device, nullptr);
    page = device->GetPage(0, false);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < page->GetItemCount(false); ++i) {
      if (auto* b = dynamic_cast<CButtonElement*>(page->GetItem(i, false))) button = b;
      if (auto* p = dynamic_cast<CPanelElement*>(page->GetItem(i, false))) panel = p;
    }
    // The whole device tree in view, from the View menu.
    ClickAt(Tree(), {4, 4});
    MenuCommand('V', {'e'});
  }

  // Closes the project from its key; nothing is saved.
  void CloseProject() {
    if (!child) return;
    const std::size_t before = Frame()->GetChildFrames().size();
    ClickAt(Tree(), {4, 4});
    // The question to save a changed project (the click above may have
    // committed a pending edit) is answered No on the screen.
    const bool asks = doc && doc->IsModified();
    const std::size_t asked = BoxMark();
    if (asks) Answer(onscreen::Mnemonic('N'));
    Key('W', wxMOD_CONTROL);
    if (!PumpUntil([&] { return Frame()->GetChildFrames().size() < before; }, 5s)) {
      ADD_FAILURE() << "Ctrl+W did not close the project";
      child->CloseNow();
      Pump();
    }
    if (asks) {
      EXPECT_TRUE(WaitForBoxes(asked, 1)) << "the question to save did not show";
    }
    child = nullptr;
    doc = nullptr;
  }

  CDeviceTreeWindow* Tree() const {
    return dynamic_cast<CDeviceTreeWindow*>(child->GetDeviceTreePane());
  }
  CPageView* Canvas() const { return dynamic_cast<CPageView*>(child->GetCanvasPane()); }
  CDataManager& Model() const { return *doc->GetDataManager(); }
  int HistoryCount() const { return doc->GetCommandHistory()->GetCount(); }

  // ---- the tree ----
  wxPoint TreePoint(const CDataElement* element) {
    wxTreeItemId item = FindTreeItem(Tree(), Tree()->GetRootItem(), element);
    EXPECT_TRUE(item.IsOk()) << "no tree item";
    wxRect rect;
    EXPECT_TRUE(Tree()->GetBoundingRect(item, rect, true)) << "tree item out of view";
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
  }
  void ClickInTree(const CDataElement* element) { ClickAt(Tree(), TreePoint(element)); }
  // A page opens on the canvas with a double-click on its tree item.
  void OpenOnCanvas(CPageElement* shown) {
    DoubleClickAt(Tree(), TreePoint(shown));
    ASSERT_TRUE(PumpUntil([&] { return Canvas()->IsPageShown(shown); }, 5s));
  }

  // ---- the canvas ----
  // The client point of a pixel of a shown page.
  wxPoint PagePoint(CPageElement* shown, tagPosition pixel) {
    CPageWidget* w = Canvas()->GetPageWidget(Canvas()->FindPageIndex(shown));
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    const tagCanvasRect inner = w->GetFrameRect();
    const float f = Canvas()->GetZoomFactor();
    const canvas::tagCanvasPoint c = Canvas()->LogicalToClient(
        {inner.x + static_cast<int>(pixel.x * f), inner.y + static_cast<int>(pixel.y * f)});
    return {c.x, c.y};
  }
  // The client point of an element's widget centre.
  wxPoint WidgetPoint(CDataElement* element) {
    CPageWidget* shown = Canvas()->GetCurrentPageWidget();
    EXPECT_NE(shown, nullptr);
    if (!shown) return {};
    CWidget* widget = shown->FindWidget(element);
    EXPECT_NE(widget, nullptr);
    if (!widget) return {};
    const tagCanvasRect w = widget->GetRect();
    const canvas::tagCanvasRect r = Canvas()->LogicalRectToClient({w.x, w.y, w.width, w.height});
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void ClickOnCanvas(CDataElement* element) { ClickAt(Canvas(), WidgetPoint(element)); }

  // ---- the properties window ----
  // Shown or hidden with the View menu's command.
  void ToggleProperties() { MenuCommand('V', {'p'}); }
  void ShowProperties() {
    if (CPropSheetMgr::GetInstance()->IsVisible() && ShownSheet()) return;
    ToggleProperties();
    ASSERT_TRUE(PumpUntil([] { return ShownSheet() != nullptr; }, 5s));
  }
  // Waits for the window to show a sheet kind.
  bool Shows(int sheetKind) {
    return PumpUntil([sheetKind] { return ShownSheetKind() == sheetKind; }, 5s);
  }
  // Undo and Redo from their keys, with the keyboard in the project window:
  // a click on the element first (a device or page in the tree, an item on
  // the canvas), so the selection stays.
  void UndoKey(CDataElement* focusOn) { EditKey(focusOn, 'Z'); }
  void RedoKey(CDataElement* focusOn) { EditKey(focusOn, 'Y'); }
  void EditKey(CDataElement* focusOn, int letter) {
    if (dynamic_cast<CDeviceElement*>(focusOn) || dynamic_cast<CPageElement*>(focusOn))
      ClickInTree(focusOn);
    else
      ClickOnCanvas(focusOn);
    const int before = HistoryCount();
    const int done = doc->GetCommandHistory()->GetDoneCount();
    Key(letter, wxMOD_CONTROL);
    PumpUntil([&] { return doc->GetCommandHistory()->GetDoneCount() != done; }, 3s);
    EXPECT_EQ(HistoryCount(), before);
    EXPECT_NE(doc->GetCommandHistory()->GetDoneCount(), done) << "Ctrl+" << char(letter);
    Pump();
  }

  fs::path dir;
  CChildFrame* child = nullptr;
  CEditorDoc* doc = nullptr;
  CDeviceElement* system = nullptr;
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CButtonElement* button = nullptr;
  CPanelElement* panel = nullptr;
};

}  // namespace editorgui
