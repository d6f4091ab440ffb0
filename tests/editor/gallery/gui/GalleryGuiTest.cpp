// The gallery window as a user runs it in the editor, on a virtual display:
// Tools > Gallery opens the browser on the stored page and category, a new
// category, an import of image files, drags between categories, both pages
// as screenshots, and the editor closed with the browser open.
//
// One application object lives for the whole program; the tests run in
// their order and build on each other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "GuiPump.h"
#include "ScreenGrab.h"
#include "editor/framework/shell/ShellTestHost.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/tools/ImageGen.h"
#include "gallery/tools/OdbcSandbox.h"
#include "gallery/ui/GalleryDialogs.h"
#include "gallery/ui/GalleryWindow.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/ImageStatic.h"
#include "linkwell/Conversions.h"
#include "packrune/Packrune.h"
#include "services/CommandIds.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "editor/model/files/FilesTestUtil.h"
#include "editor/services/dnd/DirectDropTarget.h"
#ifdef KP_WITH_VIEWS
#include "framework/shell/ui/EditorViews.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace gallery;

namespace {

fs::path g_root, g_program, g_work, g_config;
CEditorApp* g_app = nullptr;
shelltest::CScriptedPrompt g_prompt;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using guitest::PumpUntil;
using guitest::Pump;

// The Tools menu's Gallery item as the menu bar shows it.
wxMenuItem* GalleryMenuItem() {
  return g_app->GetMainFrame()->GetMenuBar()->FindItem(CommandToMenuId(ID_GALLERY_WINDOW));
}

// Chooses the menu item the way the menu does: only when it is enabled.
bool ChooseGalleryMenu() {
  CMainFrame* frame = g_app->GetMainFrame();
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  wxMenuItem* item = GalleryMenuItem();
  if (!item || !item->IsEnabled()) return false;
  wxCommandEvent event(wxEVT_MENU, CommandToMenuId(ID_GALLERY_WINDOW));
  event.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(event);
  Pump();
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  return true;
}

bool GalleryMenuChecked() {
  g_app->GetMainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  return GalleryMenuItem()->IsChecked();
}

void Click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
  Pump();
}

// The dialogs of the window, answered by the test (the file chooser and
// the input box are the toolkit's own).
class CScriptedGalleryDialogs : public IGalleryDialogs {
 public:
  bool AskText(wxWindow*, const std::string&, std::string& text) override {
    if (names.empty()) return false;
    text = names.front();
    names.pop_front();
    return true;
  }
  bool ChooseImageFiles(wxWindow*, std::vector<std::string>& paths) override {
    paths = files;
    return !files.empty();
  }
  CButtonElement* ChooseButton(wxWindow*) override { return nullptr; }
  bool AskYes(wxWindow*, const std::string& text) override {
    shown.push_back(text);
    return yes;
  }
  void ShowMessage(wxWindow*, const std::string& text, bool error) override {
    shown.push_back((error ? "error: " : "info: ") + text);
  }
  std::deque<std::string> names;
  std::vector<std::string> files;
  std::vector<std::string> shown;
  bool yes = true;
};
std::shared_ptr<CScriptedGalleryDialogs> g_dialogs;

using dndtest::CDirectDropTarget;

// For its lifetime, every drag moves over a window to a point and drops.
class CScriptedDrag {
 public:
  // beforeDrop runs while the pointer is over the target, before the drop.
  CScriptedDrag(IEditorDropTarget* target, wxPoint at, std::function<void()> beforeDrop = {}) {
    SetEditorDragLoop([this, target, at, beforeDrop](wxDropSource& source, int) -> wxDragResult {
      CDirectDropTarget drop(target, source.GetDataObject());
      ++runs;
      wxDragResult over = drop.OnEnter(at.x, at.y, wxDragMove);
      over = drop.OnDragOver(at.x, at.y, wxDragMove);
      acceptedOver = over != wxDragNone;
      if (beforeDrop) {
        beforeDrop();
        over = drop.OnDragOver(at.x, at.y, wxDragMove);
        acceptedAtDrop = over != wxDragNone;
      }
      if (!drop.OnDrop(at.x, at.y)) return wxDragNone;
      return drop.OnData(at.x, at.y, wxDragMove);
    });
  }
  ~CScriptedDrag() { SetEditorDragLoop(nullptr); }
  int runs = 0;
  bool acceptedOver = false;
  bool acceptedAtDrop = false;
};

// The Shift key held on the keyboard (the server's key state, which the
// drop reads), for the life of the object.
class CHeldShift {
 public:
  CHeldShift() {
    m_sim.KeyDown(WXK_SHIFT);
    Pump();
  }
  ~CHeldShift() {
    m_sim.KeyUp(WXK_SHIFT);
    Pump();
  }

 private:
  wxUIActionSimulator m_sim;
};

// Presses on a list item with the modifier keys and moves past the drag
// threshold, as the mouse does.
void DragListItem(CGalleryListBox* list, int item, bool shift, bool alt = false) {
  list->ScrollToRow(static_cast<size_t>(item));
  Pump();
  wxRect rect = list->GetItemRect(static_cast<size_t>(item));
  ASSERT_FALSE(rect.IsEmpty());
  wxPoint start = rect.GetPosition() + wxPoint(20, rect.height / 2);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(start);
  down.m_leftDown = true;
  down.SetShiftDown(shift);
  down.SetAltDown(alt);
  down.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(down);
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition(start + wxPoint(40, 30));
  move.m_leftDown = true;
  move.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(move);
  Pump();
}

wxPoint ItemPoint(wxTreeCtrl* tree, const wxTreeItemId& item) {
  wxRect r;
  EXPECT_TRUE(tree->GetBoundingRect(item, r, true));
  return r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
}

void Screenshot(wxWindow* window, const std::string& name) {
  window->Raise();
  // The display shows the window once the toolkit has drawn all of it.
  for (int i = 0; i < 5; ++i) {
    window->Refresh();
    window->Update();
    Pump();
  }
  const wxRect rect = window->GetScreenRect();
  ASSERT_GT(rect.width, 100);
  // What the display shows, read from the X server.
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(GrabScreen(rect.x, rect.y, rect.width, rect.height, rgb));
  wxImage shot(rect.width, rect.height);
  std::copy(rgb.begin(), rgb.end(), shot.GetData());
  fs::create_directories(g_root / "artifacts");
  const fs::path file = g_root / "artifacts" / name;
  ASSERT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
  wxImage image(file.string(), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  bool varied = false;
  for (int y = 0; y < image.GetHeight() && !varied; y += 5)
    for (int x = 0; x < image.GetWidth() && !varied; x += 5)
      varied = image.GetRed(x, y) != image.GetRed(0, 0) || image.GetBlue(x, y) != image.GetBlue(0, 0);
  EXPECT_TRUE(varied);
}

CGalleryManager* Manager() { return CGalleryManager::GetInstance(false, 1s); }

// ------------------------------------------------------------------ tests

TEST(GalleryWindow, ToolsGalleryOpensTheBrowserOnTheStoredPageAndCategory) {
  ASSERT_TRUE(PumpUntil([] { return !g_app->GetLoaders().IsGalleryLoaderRunning(); }));
  ASSERT_EQ(g_app->GetFolders().workingFolder, g_work);
  CGalleryManager* m = Manager();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->IsInitialized());
  const auto& buttonCats = m->GetButtonManager()->GetCategories();
  ASSERT_FALSE(buttonCats.empty());
  const std::string stored = buttonCats.back()->GetName();
  // Stored in other letter case: the match ignores it.
  std::string upper = stored;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CEditorRegistry::SetRegistryValue("Gallery last selected tab", 1);
  CEditorRegistry::SetRegistryText("Gallery last selected category", upper);

  EXPECT_FALSE(GalleryMenuChecked());
  ASSERT_TRUE(ChooseGalleryMenu());
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->IsShown());
  EXPECT_TRUE(m->IsWindowOpen());
  EXPECT_TRUE(GalleryMenuChecked());
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageCount(), 2u);
  EXPECT_EQ(sheet->GetBookCtrl()->GetCurrentPage(), sheet->GetButtonPage());
  EXPECT_EQ(sheet->GetButtonPage()->GetTree()->GetSelectedText(), stored);
  EXPECT_EQ(sheet->GetButtonPage()->GetList()->GetItemCount(),
            m->GetButtonManager()->GetButtonsOfCategory(buttonCats.back()->GetId()).size());
  Screenshot(sheet, "gallery-buttons-page.png");

  // The menu closes it; position and page are kept.
  ASSERT_TRUE(ChooseGalleryMenu());
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  EXPECT_FALSE(GalleryMenuChecked());
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Gallery last selected tab"), 1u);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Gallery last selected category"), stored);
}

TEST(GalleryWindow, ANewCategoryAndAnImportOfImageFiles) {
  CEditorRegistry::SetRegistryValue("Gallery last selected tab", 0);
  CEditorRegistry::SetRegistryText("Gallery last selected category", "no such category");
  ASSERT_TRUE(ChooseGalleryMenu());
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  CGalBitmapPropPage* page = sheet->GetBitmapPage();
  ASSERT_EQ(sheet->GetBookCtrl()->GetCurrentPage(), page);
  // A category that is gone: " All", with every image listed.
  EXPECT_EQ(page->GetTree()->GetSelectedText(), ALL_CATEGORIES);
  const std::size_t all = Manager()->GetBitmapManager()->GetBitmaps().GetSize();
  EXPECT_EQ(page->GetList()->GetItemCount(), all);

  g_dialogs->names = {"  Holiday pictures! "};
  Click(page->FindWindow(IDC_GALLERY_NEW_CATEGORY));
  EXPECT_EQ(page->GetTree()->GetSelectedText(), "Holiday pictures");
  EXPECT_TRUE(Manager()->GetBitmapManager()->CategoryExists("Holiday pictures"));
  EXPECT_EQ(page->GetList()->GetItemCount(), 0u);
  // The same name again selects the existing one with a message.
  g_dialogs->names = {"holiday pictures"};
  const std::size_t items = page->GetTree()->GetTopItems().size();
  Click(page->FindWindow(IDC_GALLERY_NEW_CATEGORY));
  EXPECT_EQ(page->GetTree()->GetTopItems().size(), items);
  ASSERT_FALSE(g_dialogs->shown.empty());
  EXPECT_EQ(g_dialogs->shown.back().rfind("error: ", 0), 0u);

  // Two images and a GIF: the GIF is not copied and is named, the others
  // join the category.
  const fs::path pictures = g_root / "pictures";
  fs::create_directories(pictures);
  auto png = galgen::MakePng(30, 20, [](int x, int y) {
    return galgen::Rgba{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 12), 60, 255};
  });
  auto bmp = galgen::MakeBmp(16, 12, [](int x, int y) {
    return galgen::Rgba{20, static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 20), 255};
  });
  auto write = [](const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                             static_cast<std::streamsize>(b.size()));
  };
  write(pictures / "Sun.PNG", png);
  write(pictures / "beach.bmp", bmp);
  write(pictures / "wave.gif", {'G', 'I', 'F', '8', '9', 'a'});
  g_dialogs->files = {(pictures / "Sun.PNG").string(), (pictures / "wave.gif").string(),
                      (pictures / "beach.bmp").string()};
  g_dialogs->shown.clear();
  const std::string logBefore = ReadAll(g_work / "Message.log");
  Click(page->FindWindow(IDC_GALLERY_IMPORT));
  ASSERT_EQ(page->GetList()->GetItemCount(), 2u);
  const auto& listed = page->GetList()->GetItems();
  EXPECT_EQ(listed[0].text.substr(listed[0].text.size() - 4), ".png");
  EXPECT_EQ(listed[1].text.substr(listed[1].text.size() - 4), ".bmp");
  for (const auto& i : listed) EXPECT_TRUE(fs::exists(g_work / "Gallery" / "Bitmaps" / i.text));
  // The last one is selected and shown.
  EXPECT_EQ(page->GetList()->GetSelection(), 1);
  ASSERT_NE(page->GetPreview()->GetImage(), nullptr);
  const std::string log = ReadAll(g_work / "Message.log").substr(logBefore.size());
  std::size_t copies = 0;
  for (std::size_t at = log.find("Copy file failed on import."); at != std::string::npos;
       at = log.find("Copy file failed on import.", at + 1))
    ++copies;
  EXPECT_EQ(copies, 1u);
  ASSERT_EQ(g_dialogs->shown.size(), 1u);
  EXPECT_EQ(g_dialogs->shown[0].rfind("info: ", 0), 0u);
  EXPECT_NE(g_dialogs->shown[0].find("wave.gif"), std::string::npos);
  Screenshot(sheet, "gallery-bitmaps-page.png");
}

TEST(GalleryWindow, AShiftDragMovesAnImageToAnotherCategoryAndARefusedOneKeepsIt) {
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  CGalBitmapPropPage* page = sheet->GetBitmapPage();
  CCategoriesTreeCtrl* tree = page->GetTree();
  ASSERT_EQ(tree->GetSelectedText(), "Holiday pictures");
  const long source = tree->GetSelectedCategory();
  ASSERT_EQ(page->GetList()->GetItemCount(), 2u);
  const long movedId = page->GetList()->GetItems()[0].id;
  const std::string movedFile = page->GetList()->GetItems()[0].text;
  const std::vector<std::uint8_t> bytes =
      Manager()->GetBitmapManager()->GetBitmap(movedId)->GetBytes();
  // Another category of the tree.
  wxTreeItemId target;
  for (const wxTreeItemId& i : tree->GetTopItems())
    if (tree->GetItemCategory(i) != CATEGORY_ALL && tree->GetItemCategory(i) != source) target = i;
  ASSERT_TRUE(target.IsOk());
  const long targetId = tree->GetItemCategory(target);
  const std::size_t targetCount =
      Manager()->GetBitmapManager()->GetBitmapsOfCategory(targetId).size();

  // Onto its own category: refused, nothing moves.
  {
    CScriptedDrag drag(tree, ItemPoint(tree, tree->GetSelection()));
    DragListItem(page->GetList(), 0, true);
    EXPECT_EQ(drag.runs, 1);
  }
  EXPECT_EQ(page->GetList()->GetItemCount(), 2u);
  EXPECT_NE(Manager()->GetBitmapManager()->GetBitmap(movedId), nullptr);
  EXPECT_TRUE(fs::exists(g_work / "Gallery" / "Bitmaps" / movedFile));

  // Onto another category with Shift: a move.
  {
    CScriptedDrag drag(tree, ItemPoint(tree, target));
    DragListItem(page->GetList(), 0, true);
    EXPECT_EQ(drag.runs, 1);
    EXPECT_TRUE(drag.acceptedOver);
  }
  Pump();
  EXPECT_EQ(Manager()->GetBitmapManager()->GetBitmap(movedId), nullptr);
  EXPECT_FALSE(fs::exists(g_work / "Gallery" / "Bitmaps" / movedFile));
  const auto& inTarget = Manager()->GetBitmapManager()->GetBitmapsOfCategory(targetId);
  ASSERT_EQ(inTarget.size(), targetCount + 1);
  EXPECT_EQ(inTarget.back()->GetBytes(), bytes);
  // The target category shows, with the moved image last and selected.
  EXPECT_EQ(tree->GetSelectedCategory(), targetId);
  EXPECT_EQ(page->GetList()->GetItemCount(), targetCount + 1);
  EXPECT_EQ(page->GetList()->GetSelection(), static_cast<int>(targetCount));
  EXPECT_EQ(tree->GetHighlightedCount(), 0);
  EXPECT_EQ(Manager()->GetBitmapManager()->GetBitmapsOfCategory(source).size(), 1u);
}

#ifdef KP_WITH_VIEWS
// A project window with the program's views, its home page on the canvas.
struct tagCanvasProject {
  CEditorDoc* doc = nullptr;
  CPageView* canvas = nullptr;
  CPageElement* page = nullptr;
};
tagCanvasProject g_project;
// The gallery button dropped onto the page and the page item it became.
long g_droppedButtonId = -1;
int g_droppedIndex = -1;

wxPoint CanvasPoint(tagPosition pagePixel) {
  CPageView* view = g_project.canvas;
  const tagCanvasRect inner = view->GetPageWidget(0)->GetFrameRect();
  const float f = view->GetZoomFactor();
  const canvas::tagCanvasPoint c = view->LogicalToClient(
      {inner.x + static_cast<int>(pagePixel.x * f), inner.y + static_cast<int>(pagePixel.y * f)});
  return {c.x, c.y};
}

void CanvasMouse(wxEventType type, wxPoint at, bool down, bool control = false) {
  wxMouseEvent e(type);
  e.m_x = at.x;
  e.m_y = at.y;
  e.m_leftDown = down;
  e.m_controlDown = control;
  e.SetEventObject(g_project.canvas);
  g_project.canvas->GetEventHandler()->ProcessEvent(e);
}

std::vector<std::uint8_t> BytesOf(CImageSource* image) {
  return image ? image->GetBytes() : std::vector<std::uint8_t>();
}

void MainMenu(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  g_app->GetMainFrame()->ProcessWindowEvent(event);
  Pump();
}

TEST(GalleryWindow, AGalleryButtonDroppedOnThePageBecomesAButtonWithItsLook) {
  RegisterEditorViews();
  g_project.doc = g_app->NewDocumentWithDCT(1400);
  ASSERT_NE(g_project.doc, nullptr);
  CChildFrame* child = g_app->GetMainFrame()->FindChildFrame(g_project.doc);
  ASSERT_NE(child, nullptr);
  child->Activate();
  Pump();
  g_project.canvas = dynamic_cast<CPageView*>(child->GetCanvasPane());
  ASSERT_NE(g_project.canvas, nullptr);
  g_project.page = g_project.doc->GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_NE(g_project.page, nullptr);
  GetEditorServices()->ShowPage(g_project.doc, g_project.page);
  Pump();
  ASSERT_EQ(g_project.canvas->GetPageCount(), 1);

  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  sheet->GetBookCtrl()->SetSelection(1);
  CGalButtonPropPage* buttons = sheet->GetButtonPage();
  buttons->GetTree()->SelectItem(buttons->GetTree()->GetTopItems()[0]);
  Pump();
  ASSERT_GE(buttons->GetList()->GetItemCount(), 2u);
  CGalleryButton* source =
      Manager()->GetButtonManager()->FindButton(buttons->GetList()->GetItems()[0].id);
  ASSERT_NE(source, nullptr);

  const int before = g_project.page->GetItemCount(false);
  {
    CScriptedDrag drag(g_project.canvas, CanvasPoint({30, 30}));
    DragListItem(buttons->GetList(), 0, false);
    EXPECT_EQ(drag.runs, 1);
  }
  Pump();
  ASSERT_EQ(g_project.page->GetItemCount(false), before + 1);
  auto* made = dynamic_cast<CButtonElement*>(g_project.page->GetItem(before, false));
  ASSERT_NE(made, nullptr);
  g_droppedButtonId = buttons->GetList()->GetItems()[0].id;
  g_droppedIndex = before;
  EXPECT_EQ(made->GetLabel(), source->GetLabel());
  EXPECT_EQ(BytesOf(made->GetImageSource()), BytesOf(source->GetImageSource()));
  EXPECT_EQ(BytesOf(made->GetImagePressedSource()), BytesOf(source->GetImagePressedSource()));
  // The gallery keeps its button: a copy went to the page.
  EXPECT_EQ(Manager()->GetButtonManager()->FindButton(buttons->GetList()->GetItems()[0].id), source);
  // The browser moves aside so that the page shows.
  sheet->Move(1280 - sheet->GetSize().x, 1024 - sheet->GetSize().y);
  Screenshot(g_app->GetMainFrame(), "gallery-button-on-the-page.png");
}

TEST(GalleryWindow, AShiftDragOntoAPageButtonGivesItTheLookAndUndoRestoresIt) {
  ASSERT_NE(g_project.page, nullptr);
  CGalButtonPropPage* buttons = GetGalleryBrowser()->GetButtonPage();
  const int last = g_project.page->GetItemCount(false) - 1;
  auto* target = dynamic_cast<CButtonElement*>(g_project.page->GetItem(last, false));
  ASSERT_NE(target, nullptr);
  const std::string oldLabel = target->GetLabel();
  const auto oldImage = BytesOf(target->GetImageSource());
  CGalleryButton* look =
      Manager()->GetButtonManager()->FindButton(buttons->GetList()->GetItems()[1].id);
  ASSERT_NE(look, nullptr);
  ASSERT_NE(BytesOf(look->GetImageSource()), oldImage);
  const tagPosition at = target->GetPosition();
  {
    CHeldShift shift;
    CScriptedDrag drag(g_project.canvas, CanvasPoint({at.x + 5, at.y + 5}));
    DragListItem(buttons->GetList(), 1, true);
    EXPECT_EQ(drag.runs, 1);
  }
  Pump();
  // The look, not the text: the label stays.
  EXPECT_EQ(g_project.page->GetItemCount(false), last + 1);
  EXPECT_EQ(target->GetLabel(), oldLabel);
  EXPECT_EQ(BytesOf(target->GetImageSource()), BytesOf(look->GetImageSource()));
  EXPECT_EQ(BytesOf(target->GetImagePressedSource()), BytesOf(look->GetImagePressedSource()));
  g_project.canvas->SetFocus();
  Pump();
  MainMenu(wxID_UNDO);
  EXPECT_EQ(target->GetLabel(), oldLabel);
  EXPECT_EQ(BytesOf(target->GetImageSource()), oldImage);
}

// The keys held at the drop decide what a gallery button does on a page
// button; a new button never lands on one, hiding it.
TEST(GalleryWindow, TheKeysHeldAtTheDropDecideAndNoNewButtonHidesAPageButton) {
  ASSERT_NE(g_project.page, nullptr);
  CGalButtonPropPage* buttons = GetGalleryBrowser()->GetButtonPage();
  const int count = g_project.page->GetItemCount(false);
  auto* target = dynamic_cast<CButtonElement*>(g_project.page->GetItem(count - 1, false));
  ASSERT_NE(target, nullptr);
  const std::string label = target->GetLabel();
  const auto lookBefore = BytesOf(target->GetImageSource());
  // A gallery button whose look the target has not.
  int lookItem = -1;
  CGalleryButton* look = nullptr;
  for (std::size_t i = 0; i < buttons->GetList()->GetItemCount() && !look; ++i) {
    CGalleryButton* b =
        Manager()->GetButtonManager()->FindButton(buttons->GetList()->GetItems()[i].id);
    if (b && BytesOf(b->GetImageSource()) != lookBefore) {
      look = b;
      lookItem = static_cast<int>(i);
    }
  }
  ASSERT_NE(look, nullptr);
  const tagPosition at = target->GetPosition();
  const wxPoint onTarget = CanvasPoint({at.x + 5, at.y + 5});

  // Pressed without Shift, dropped without it onto the button: refused.
  {
    CScriptedDrag drag(g_project.canvas, onTarget);
    DragListItem(buttons->GetList(), lookItem, false);
    EXPECT_EQ(drag.runs, 1);
    EXPECT_FALSE(drag.acceptedOver);
  }
  Pump();
  EXPECT_EQ(g_project.page->GetItemCount(false), count) << "no button on top of the button";
  EXPECT_EQ(BytesOf(target->GetImageSource()), lookBefore);

  // Pressed without Shift, Shift pressed while over the button: the look.
  {
    std::unique_ptr<CHeldShift> shift;
    CScriptedDrag drag(g_project.canvas, onTarget,
                       [&] { shift = std::make_unique<CHeldShift>(); });
    DragListItem(buttons->GetList(), lookItem, false);
    EXPECT_EQ(drag.runs, 1);
    EXPECT_TRUE(drag.acceptedAtDrop);
  }
  Pump();
  EXPECT_EQ(g_project.page->GetItemCount(false), count);
  EXPECT_EQ(target->GetLabel(), label);
  EXPECT_EQ(BytesOf(target->GetImageSource()), BytesOf(look->GetImageSource()));

  // Pressed with Shift, released before the drop on an empty place: a new
  // button there.
  {
    auto shift = std::make_unique<CHeldShift>();
    CScriptedDrag drag(g_project.canvas, CanvasPoint({400, 300}), [&] { shift.reset(); });
    DragListItem(buttons->GetList(), lookItem, true);
    EXPECT_EQ(drag.runs, 1);
  }
  Pump();
  ASSERT_EQ(g_project.page->GetItemCount(false), count + 1);
  auto* made = dynamic_cast<CButtonElement*>(g_project.page->GetItem(count, false));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetLabel(), look->GetLabel());
  // Back to the page as it was for the tests after this one.
  g_project.canvas->SetFocus();
  Pump();
  MainMenu(wxID_UNDO);
  MainMenu(wxID_UNDO);
  EXPECT_EQ(g_project.page->GetItemCount(false), count);
  EXPECT_EQ(BytesOf(target->GetImageSource()), lookBefore);
}

TEST(GalleryWindow, ACtrlDragOfAPageButtonOntoAButtonCategoryAddsIt) {
  ASSERT_NE(g_project.page, nullptr);
  CGalButtonPropPage* buttons = GetGalleryBrowser()->GetButtonPage();
  CCategoriesTreeCtrl* tree = buttons->GetTree();
  const std::vector<wxTreeItemId> items = tree->GetTopItems();
  ASSERT_GE(items.size(), 2u);
  const wxTreeItemId category = items[1];
  const long categoryId = tree->GetItemCategory(category);
  const std::size_t count = Manager()->GetButtonManager()->GetButtonsOfCategory(categoryId).size();
  const int last = g_project.page->GetItemCount(false) - 1;
  auto* dragged = dynamic_cast<CButtonElement*>(g_project.page->GetItem(last, false));
  ASSERT_NE(dragged, nullptr);
  dragged->SetLabel("From the page");
  const tagPosition at = dragged->GetPosition();
  const wxPoint press = CanvasPoint({at.x + 6, at.y + 6});
  // Select it with a plain click, then press with Ctrl and pull it away.
  CanvasMouse(wxEVT_LEFT_DOWN, press, true);
  CanvasMouse(wxEVT_LEFT_UP, press, false);
  Pump();
  {
    CScriptedDrag drag(tree, ItemPoint(tree, category));
    CanvasMouse(wxEVT_LEFT_DOWN, press, true, true);
    CanvasMouse(wxEVT_MOTION, press + wxPoint(25, 25), true, true);
    Pump();
    EXPECT_EQ(drag.runs, 1);
    EXPECT_TRUE(drag.acceptedOver);
  }
  CanvasMouse(wxEVT_LEFT_UP, press + wxPoint(25, 25), false);
  Pump();
  const auto& now = Manager()->GetButtonManager()->GetButtonsOfCategory(categoryId);
  ASSERT_EQ(now.size(), count + 1);
  EXPECT_EQ(now.back()->GetLabel(), "From the page");
  // The category shows with the new button last and selected.
  EXPECT_EQ(tree->GetSelectedCategory(), categoryId);
  EXPECT_EQ(buttons->GetList()->GetSelection(), static_cast<int>(count));
  // The page keeps its button.
  EXPECT_EQ(g_project.page->GetItemCount(false), last + 1);
}

#ifdef BINFORGE_LIB
// The configuration of a saved project compiled by the binary compiler.
std::string CompileProject(const fs::path& project, const std::string& name) {
  const fs::path folder = g_root / ("compile-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  ZOvZip zip;
  std::string comment;
  EXPECT_TRUE(zip.Unzip(project, folder, comment));
  std::string error;
  EXPECT_TRUE(linkwell::ConvertXmlToBinary((folder / "PanelCraft.xml").string(),
                                           (folder / "default.bin").string(), "TX1400", error))
      << error;
  return ReadAll(folder / "default.bin");
}

TEST(GalleryWindow, TheDroppedButtonSavesReopensAndCompilesLikeOneMadeByTheModel) {
  ASSERT_NE(g_project.doc, nullptr);
  ASSERT_GE(g_droppedIndex, 0);
  CGalleryButton* source = Manager()->GetButtonManager()->FindButton(g_droppedButtonId);
  ASSERT_NE(source, nullptr);
  g_app->GetMainFrame()->FindChildFrame(g_project.doc)->Activate();
  Pump();
  g_prompt.files = {(g_root / "dropped").string()};
  MainMenu(wxID_SAVEAS);
  const fs::path saved = g_root / "dropped.jvf";
  ASSERT_TRUE(fs::exists(saved));
  CEditorDoc reopened(*g_app);
  ASSERT_TRUE(reopened.OnOpenDocument(saved.string()));
  EXPECT_EQ(filestest::Dump(*reopened.GetDataManager()),
            filestest::Dump(*g_project.doc->GetDataManager()));

  // The same project, its button given the gallery button's look by the
  // model itself (place and text stay the button's).
  CEditorDoc byModel(*g_app);
  ASSERT_TRUE(byModel.OnOpenDocument(saved.string()));
  CPageElement* page = byModel.GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  auto* button = dynamic_cast<CButtonElement*>(page->GetItem(g_droppedIndex, false));
  ASSERT_NE(button, nullptr);
  const tagPosition at = button->GetPosition();
  const std::string label = button->GetLabel();
  button->CopyFrom(*source);
  button->SetPosition(at);
  button->SetLabel(label);
  g_prompt.files = {(g_root / "by-model").string()};
  byModel.SetModifiedFlag(true);
  ASSERT_EQ(byModel.SaveFile(true), 0);
  ASSERT_TRUE(fs::exists(g_root / "by-model.jvf"));

  const std::string dropped = CompileProject(saved, "dropped");
  const std::string model = CompileProject(g_root / "by-model.jvf", "by-model");
  ASSERT_FALSE(dropped.empty());
  EXPECT_TRUE(dropped == model) << "the compiled configurations differ";
}
#endif
#endif

// Delete pressed in a window, as the keyboard sends it.
void PressDelete(wxWindow* window) {
  for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
    wxKeyEvent key(type);
    key.m_keyCode = WXK_DELETE;
    key.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(key);
    // The tree acts on the key-down already.
    if (dynamic_cast<CGalleryListBox*>(window)) break;
  }
  Pump();
}

TEST(GalleryWindow, DeletingTheLastImageOrTheLastCategoryLeavesNothingStaleShown) {
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  sheet->GetBookCtrl()->SetSelection(0);
  CGalBitmapPropPage* page = sheet->GetBitmapPage();
  CCategoriesTreeCtrl* tree = page->GetTree();
  // The last category of the tree: it has no next sibling.
  g_dialogs->names = {"Zz last"};
  Click(page->FindWindow(IDC_GALLERY_NEW_CATEGORY));
  ASSERT_EQ(tree->GetSelectedText(), "Zz last");
  ASSERT_EQ(tree->GetTopItems().back(), tree->GetSelection());
  g_dialogs->files = {(g_root / "pictures" / "beach.bmp").string()};
  Click(page->FindWindow(IDC_GALLERY_IMPORT));
  ASSERT_EQ(page->GetList()->GetItemCount(), 1u);
  ASSERT_NE(page->GetPreview()->GetImage(), nullptr);
  const std::string file = page->GetList()->GetItems()[0].text;

  // The only image goes: the list empties and the preview lets go of it.
  g_dialogs->yes = true;
  PressDelete(page->GetList());
  EXPECT_EQ(page->GetList()->GetItemCount(), 0u);
  EXPECT_EQ(page->GetPreview()->GetImage(), nullptr);
  EXPECT_FALSE(fs::exists(g_work / "Gallery" / "Bitmaps" / file));
  page->GetPreview()->Refresh();
  page->GetPreview()->Update();
  Pump();

  // Again an image shown, then its category deleted from the tree.
  Click(page->FindWindow(IDC_GALLERY_IMPORT));
  ASSERT_EQ(page->GetList()->GetItemCount(), 1u);
  ASSERT_NE(page->GetPreview()->GetImage(), nullptr);
  const long doomed = tree->GetSelectedCategory();
  tree->SetFocus();
  PressDelete(tree);
  EXPECT_FALSE(tree->FindCategoryId(doomed).IsOk());
  EXPECT_FALSE(Manager()->GetBitmapManager()->CategoryExists("Zz last"));
  // The category before it shows, with its own images only.
  const long shown = tree->GetSelectedCategory();
  ASSERT_NE(shown, doomed);
  EXPECT_EQ(page->GetList()->GetItemCount(),
            shown == CATEGORY_ALL ? Manager()->GetBitmapManager()->GetBitmaps().GetSize()
                                  : Manager()->GetBitmapManager()->GetBitmapsOfCategory(shown).size());
  for (const auto& item : page->GetList()->GetItems())
    EXPECT_NE(Manager()->GetBitmapManager()->GetBitmap(item.id), nullptr);
  EXPECT_EQ(page->GetPreview()->GetImage(), nullptr);
  page->GetList()->Refresh();
  page->GetList()->Update();
  Pump();
  // A declined question deletes nothing.
  g_dialogs->yes = false;
  const std::size_t categories = tree->GetTopItems().size();
  PressDelete(tree);
  EXPECT_EQ(tree->GetTopItems().size(), categories);
  g_dialogs->yes = true;
}

TEST(GalleryWindow, AnAltDragMovesTheDefaultButtonAndItStaysTheDefault) {
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  sheet->GetBookCtrl()->SetSelection(1);
  CGalButtonPropPage* page = sheet->GetButtonPage();
  CCategoriesTreeCtrl* tree = page->GetTree();
  CGalleryButtonManager* buttons = Manager()->GetButtonManager();
  const std::vector<wxTreeItemId> items = tree->GetTopItems();
  ASSERT_GE(items.size(), 3u);
  // The first button of a category becomes the default.
  tree->SelectItem(items[1]);
  Pump();
  ASSERT_GE(page->GetList()->GetItemCount(), 1u);
  page->GetList()->SetSelection(0);
  Click(page->GetSetDefaultButton());
  const long oldId = page->GetList()->GetItems()[0].id;
  ASSERT_EQ(buttons->GetDefaultButtonId(), oldId);
  const std::string label = buttons->FindButton(oldId)->GetLabel();
  const long targetId = tree->GetItemCategory(items[2]);
  {
    CScriptedDrag drag(tree, ItemPoint(tree, items[2]));
    DragListItem(page->GetList(), 0, false, true);
    EXPECT_EQ(drag.runs, 1);
  }
  Pump();
  EXPECT_EQ(buttons->FindButton(oldId), nullptr);
  const long newDefault = buttons->GetDefaultButtonId();
  ASSERT_NE(newDefault, oldId);
  ASSERT_NE(buttons->FindButton(newDefault), nullptr);
  EXPECT_EQ(buttons->FindButton(newDefault)->GetCategoryId(), targetId);
  EXPECT_EQ(buttons->FindButton(newDefault)->GetLabel(), label);
  EXPECT_NE(page->GetDefaultPreview()->GetImage(), nullptr);
  EXPECT_EQ(page->GetDefaultPreview()->GetCaption(), label);
}

TEST(GalleryWindow, ThePickerClosesTheBrowserAndGivesTheChosenImage) {
  ASSERT_NE(GetGalleryBrowser(), nullptr);
  CGalleryManager* m = Manager();
  const std::string name = m->GetBitmapManager()->GetBitmaps().GetAt(0)->GetFileName();
  bool seen = false;
  // The modal picker runs its own loop: the test acts from inside it.
  wxTheApp->CallAfter([&] {
    seen = true;
    CGalleryPropSheet* sheet = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* s = dynamic_cast<CGalleryPropSheet*>(w); s && s->IsModal()) sheet = s;
    ASSERT_NE(sheet, nullptr);
    // A failed check must not leave the picker waiting for a user.
    struct tagEndPicker {
      CGalleryPropSheet* sheet;
      ~tagEndPicker() {
        if (sheet->IsModal()) sheet->EndModal(wxID_CANCEL);
      }
    } endPicker{sheet};
    EXPECT_TRUE(sheet->IsPicker());
    EXPECT_EQ(sheet->GetBookCtrl()->GetPageCount(), 1u);
    CGalBitmapPropPage* page = sheet->GetBitmapPage();
    // A category renamed in place: Enter ends the rename, not the picker.
    CCategoriesTreeCtrl* tree = page->GetTree();
    const wxTreeItemId renamed = tree->GetTopItems()[1];
    const long renamedId = tree->GetItemCategory(renamed);
    tree->SelectItem(renamed);
    tree->EditLabel(renamed);
    wxTextCtrl* edit = tree->GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->SetValue("Road signs!");
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(enter);
    Pump();
    EXPECT_TRUE(sheet->IsModal());
    EXPECT_EQ(tree->GetEditControl(), nullptr);
    EXPECT_EQ(codepage::FromWx(tree->GetItemText(renamed)).bytes, "Road signs");
    bool stored = false;
    for (const auto& c : m->GetBitmapManager()->GetCategories())
      stored = stored || (c->GetId() == renamedId && c->GetName() == "Road signs");
    EXPECT_TRUE(stored);
    // " All" is never renamed.
    tree->EditLabel(tree->GetTopItems()[0]);
    EXPECT_EQ(tree->GetEditControl(), nullptr);
    page->GetTree()->SelectItem(page->GetTree()->GetTopItems()[0]);
    const int row = page->GetList()->FindId(m->GetBitmapManager()->GetBitmaps().GetAt(0)->GetId());
    page->GetList()->SetSelection(row);
    page->ShowListSelection();
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    sheet->GetEventHandler()->ProcessEvent(ok);
  });
  EXPECT_EQ(m->Show(true), 1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  EXPECT_FALSE(m->IsWindowOpen());
  ASSERT_NE(m->GetSelectedBitmap(), nullptr);
  EXPECT_EQ(m->GetSelectedBitmap()->GetFileName(), name);
  Pump();
}

TEST(GalleryWindow, TheEditorClosesWithTheBrowserOpen) {
  // A place stored on a display that is gone: the window comes back onto
  // the screen.
  CEditorRegistry::SetRegistryValue("Gallery last left position", 5000);
  CEditorRegistry::SetRegistryValue("Gallery last top position", static_cast<std::uint32_t>(-3000));
  ASSERT_TRUE(ChooseGalleryMenu());
  ASSERT_NE(GetGalleryBrowser(), nullptr);
  const wxRect screen(0, 0, 1280, 1024);
  EXPECT_TRUE(screen.Contains(GetGalleryBrowser()->GetScreenRect().GetTopLeft()));
  CMainFrame* frame = g_app->GetMainFrame();
  g_prompt.answers.clear();
  for (CChildFrame* c : frame->GetChildFrames())
    if (c->GetDocument()->IsModified()) g_prompt.answers.push_back(IShellPrompt::ANSWER_NO);
  frame->Close();
  ASSERT_TRUE(PumpUntil([] { return g_app->GetMainFrame() == nullptr; }));
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  EXPECT_EQ(CGalleryManager::GetInstance(false, 0ms), nullptr);
  Pump();
  for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<CGalleryPropSheet*>(w), nullptr);
}

// ------------------------------------------------------------------ set-up

void PrepareFolders() {
  const char* home = std::getenv("KP_TEST_HOME");
  g_root = fs::path(home ? home : "/tmp/kp-gallery-gui");
  for (const char* sub : {"program", "data", "config", "odbc", "artifacts", "pictures"})
    fs::remove_all(g_root / sub);
  g_program = g_root / "program";
  g_config = g_root / "config";
  g_work = g_root / "data" / "Veltrin" / "Veltrin Kelvora Plus";
  ::setenv("XDG_CONFIG_HOME", g_config.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  ::setenv("HOME", g_root.c_str(), 1);
  ::unsetenv("KP_WORKING_FOLDER");
  fs::copy(KP_STAGED_PROGRAM_FOLDER, g_program, fs::copy_options::recursive);
  // Installed read-only: the user's data go to the working folder.
  ::chmod(g_program.c_str(), 0555);
  ::setenv("KP_PROGRAM_FOLDER", g_program.c_str(), 1);
  galgen::SetUpPrivateOdbc(g_root / "odbc", g_work);
#ifdef BINFORGE_LIB
  linkwell::SetConversionLibraryPath(linkwell::enumConversionLibrary::BinForge, BINFORGE_LIB);
#endif
  fs::copy_file(g_program / "SystemPage.cfg", g_root / "start.jvf",
                fs::copy_options::overwrite_existing);
}

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(&FailOnAssert);
  PrepareFolders();
  std::string start = (g_root / "start.jvf").string();
  char name[] = "kelvora-plus";
  char splash[] = "--no-splash";
  std::vector<char> file(start.begin(), start.end());
  file.push_back('\0');
  char* args[] = {name, splash, file.data(), nullptr};
  int count = 3;

  g_app = new CEditorApp();
  g_app->SetPrompt(&g_prompt);
  wxApp::SetInstance(g_app);
  if (!wxEntryStart(count, args)) {
    std::fprintf(stderr, "cannot start the windowing toolkit\n");
    return 1;
  }
  wxGUIEventLoop loop;
  wxEventLoopBase::SetActive(&loop);
  int result = 1;
  if (!g_app->CallOnInit()) {
    std::fprintf(stderr, "the editor did not start: %s\n", g_app->GetStartError().c_str());
  } else {
    // The editor's own dialogs are the toolkit's choosers: the test
    // answers in their place.
    g_dialogs = std::make_shared<CScriptedGalleryDialogs>();
    SetGalleryDialogs(g_dialogs);
    result = RUN_ALL_TESTS();
  }
  if (g_app->GetMainFrame()) {
    g_app->GetMainFrame()->Destroy();
    g_app->OnExit();
  } else {
    g_app->OnExit();
  }
  wxTheApp->ProcessPendingEvents();
  wxEventLoopBase::SetActive(nullptr);
  SetGalleryDialogs(nullptr);
  ::chmod(g_program.c_str(), 0755);
  wxEntryCleanup();
  return result;
}
