// The gallery window as a user runs it in the editor, on a virtual display:
// Tools > Gallery opens the browser on the stored page and category, a new
// category, an import of image files, drags between categories and onto
// the canvas, both pages as screenshots, the picker from the properties
// window, and the editor closed with the browser open.
//
// The editor starts as the installed program does; from there on the tests
// use the pointer and the keyboard only (X input events, so focus,
// activation and hit-testing happen as for a user), the editor's own
// dialogs and what the windows show. They run in their order and build on
// each other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "EditorGuiKit.h"
#include "ScreenGrab.h"
#include "codepage/include/codepage/WxCodePage.h"
#include "dialogs/common/SmallDialogs.h"
#include "editor/model/files/FilesTestUtil.h"
#include "framework/shell/ui/ChildFrame.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/core/GalleryHost.h"
#include "gallery/core/GalleryLeftovers.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/tools/ImageGen.h"
#include "gallery/ui/GalleryWindow.h"
#include "linkwell/Conversions.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/ImageStatic.h"
#include "packrune/Packrune.h"
#include "services/CommandIds.h"
#include "services/dnd/EditorDragDrop.h"
#ifdef KP_WITH_VIEWS
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "propertypages/core/PropertyPage.h"
#include "propertypages/ui/PageWindows.h"
#include "services/PropertyPageKinds.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/PageView.h"
#include "views/devicetree/DeviceTreeWindow.h"
#endif

using namespace editorgui;
using namespace gallery;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CGalleryManager* Manager() { return CGalleryManager::GetInstance(false, 1s); }

// ---------------------------------------------------------------- input

// Gives a top-level window the keyboard (a window manager would on a
// click; the virtual display has none).
void MakeActive(wxTopLevelWindow* window) {
  window->Raise();
  PumpUntil([window] { return window->IsActive(); }, 2s);
  Pump(50ms);
}

// Tools > Gallery from the keyboard, in the main window.
void ChooseToolsGallery() {
  CMainFrame* frame = g_app->GetMainFrame();
  MakeActive(frame);
  WhenMenuOpens(frame, {'g'});  // &Gallery
  Key('T', wxMOD_ALT);
  Pump(300ms);
}

// Edit > Undo from the keyboard, in the main window.
void ChooseEditUndo() {
  CMainFrame* frame = g_app->GetMainFrame();
  MakeActive(frame);
  WhenMenuOpens(frame, {'u'});  // &Undo
  Key('E', wxMOD_ALT);
  Pump(300ms);
}

wxMenuItem* GalleryMenuItem() {
  return g_app->GetMainFrame()->GetMenuBar()->FindItem(CommandToMenuId(ID_GALLERY_WINDOW));
}

// The check mark as the menu shows it when it opens.
bool GalleryMenuChecked() {
  g_app->GetMainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  return GalleryMenuItem()->IsChecked();
}

// A click on a category's folder icon: it selects the category and, unlike
// a click on the text of the selected one, starts no rename.
void ClickCategory(CCategoriesTreeCtrl* tree, const wxTreeItemId& item) {
  wxRect text;
  ASSERT_TRUE(tree->GetBoundingRect(item, text, true));
  ClickAt(tree, {text.x - 10, text.y + text.height / 2});
  ASSERT_TRUE(PumpUntil([&] { return tree->GetSelection() == item; }, 5s));
}

// Where a list row is pressed: left of the middle of its row.
wxPoint RowPoint(CGalleryListBox* list, int row) {
  const wxRect rect = list->GetItemRect(static_cast<size_t>(row));
  EXPECT_FALSE(rect.IsEmpty()) << "row " << row << " is not on the screen";
  return rect.GetPosition() + wxPoint(20, rect.height / 2);
}

void ClickRow(CGalleryListBox* list, int row) {
  ClickAt(list, RowPoint(list, row));
  EXPECT_TRUE(PumpUntil([&] { return list->GetSelection() == row; }, 5s));
}

// Presses or lets go of the modifier keys of a wxMOD_ mask.
void Hold(int keys, bool down) {
  wxUIActionSimulator sim;
  const std::pair<int, int> all[] = {
      {wxMOD_SHIFT, WXK_SHIFT}, {wxMOD_CONTROL, WXK_CONTROL}, {wxMOD_ALT, WXK_ALT}};
  for (const auto& [mod, key] : all)
    if (keys & mod) down ? sim.KeyDown(key) : sim.KeyUp(key);
}

// What a drag showed while it ran.
struct tagDrag {
  bool started = false;
  // The pointer showed that the target would take the drop when it
  // arrived, and right before the button was let go.
  bool acceptedOver = false;
  bool acceptedAtDrop = false;
};

bool DropShownAsAccepted() {
  const CEditorOleDropSource* source = GetActiveEditorDropSource();
  return source && source->GetShownCursor() != 0 && source->GetShownCursor() != DRAG_CURSOR_NO_DROP;
}

// A drag as a person makes it: the keys of `held` pressed first, the button
// pressed on the source and the pointer pulled past the drag rectangle;
// once the drag loop runs, a timer (whose events that loop hands out)
// carries the pointer onto the target, runs `atTarget` there (which may
// press or let go of keys, keeping `held` up to date), moves a little so
// that the target hears the keys as they are, and lets go. A late step
// gives up with Escape, so a lost drop cannot hang the test.
tagDrag DragWithPointer(wxWindow* from, wxPoint fromClient, wxWindow* to, wxPoint toClient,
                        int held = wxMOD_NONE, std::function<void(int&)> atTarget = {}) {
  tagDrag out;
  MoveTo(from, fromClient);
  // A dialog stays above the main window, as a window manager keeps it
  // (the press on the canvas brings the main window forward).
  wxWindow* target = wxGetTopLevelParent(to);
  const bool raiseTarget = target != wxGetTopLevelParent(from) && dynamic_cast<wxDialog*>(target);
  const wxPoint start = from->ClientToScreen(fromClient);
  const wxPoint end = to->ClientToScreen(toClient);
  int step = 0;
  bool letGo = false;
  wxTimer pointer;
  pointer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!GetActiveEditorDropSource()) return;
    out.started = true;
    wxUIActionSimulator sim;
    ++step;
    if (step == 1 && raiseTarget) target->Raise();
    if (step <= 8) {
      sim.MouseMove(start + (end - start) * step / 8);
    } else if (step == 10) {
      sim.MouseMove(end + wxPoint(1, 1));
    } else if (step == 12) {
      out.acceptedOver = DropShownAsAccepted();
      if (atTarget) atTarget(held);
    } else if (step == 14) {
      sim.MouseMove(end);
    } else if (step == 17) {
      out.acceptedAtDrop = DropShownAsAccepted();
      sim.MouseUp();
      letGo = true;
    } else if (step > 80) {
      sim.Char(WXK_ESCAPE);
    }
  });
  pointer.Start(40);
  Hold(held, true);
  Pump(50ms);
  wxUIActionSimulator sim;
  sim.MouseDown();
  Pump(50ms);
  for (int k = 1; k <= 8 && !out.started; ++k) {
    sim.MouseMove(start + wxPoint(5 * k, 4 * k));
    Pump(40ms);
  }
  PumpUntil([&] { return letGo || !out.started; }, 5s);
  pointer.Stop();
  if (!letGo) sim.MouseUp();
  Hold(held, false);
  Pump();
  return out;
}

// ------------------------------------------------------------ dialogs

// What the user meets after a click, in order of its kind: a dialog of
// the program worked by its steps, the file chooser answered with a path
// typed into it, a message box answered with a key.
using Action = std::function<void(wxDialog*)>;
struct tagMeeting {
  std::string title;  // of a dialog
  Action steps;
  std::string path;  // for a file chooser
  bool box = false;
  onscreen::tagBoxKey key;
};

// A dialog met by its title and worked by `steps`.
tagMeeting Dialog(std::string title, Action steps) {
  tagMeeting m;
  m.title = std::move(title);
  m.steps = std::move(steps);
  return m;
}

// Types a name into the editor's one-line input and confirms it.
tagMeeting AnswerName(std::string name) {
  return Dialog("New category", [name](wxDialog* d) {
    auto* input = dynamic_cast<CInputStringDlg*>(d);
    ASSERT_NE(input, nullptr);
    TypeInto(input->GetEdit(), name.c_str());
    ClickOn(d->FindWindow(wxID_OK));
    EXPECT_FALSE(d->IsModal()) << "the name was not taken";
  });
}

// Chooses one file in the toolkit's file chooser by typing its path.
tagMeeting ChooseFile(const fs::path& file) {
  tagMeeting m;
  m.path = file.string();
  return m;
}

// A message box, answered with `key`.
tagMeeting BoxAnswer(onscreen::tagBoxKey key = onscreen::Return()) {
  tagMeeting m;
  m.box = true;
  m.key = key;
  return m;
}

// Clicks a button that opens modal windows and waits until each has been
// met and answered.
void ClickForDialogs(wxWindow* button, std::initializer_list<tagMeeting> meetings) {
  const size_t boxes = BoxMark(), choosers = g_choosers->Seen().size();
  size_t boxCount = 0, chooserCount = 0;
  for (const tagMeeting& m : meetings) {
    if (m.box) {
      Answer(m.key);
      ++boxCount;
    } else if (!m.path.empty()) {
      g_choosers->Then(onscreen::TypePath(m.path));
      ++chooserCount;
    } else {
      Meet(m.title, m.steps);
    }
  }
  ClickOn(button);
  EXPECT_TRUE(g_choosers->WaitFor(choosers + chooserCount)) << "a file chooser did not show";
  EXPECT_TRUE(WaitForBoxes(boxes, boxCount)) << "a message box did not show";
  EXPECT_TRUE(PumpUntil([] { return g_watch->Waiting() == 0; }, 20s)) << "a dialog did not show";
  Pump();
  ExpectAllMet();
}

// ------------------------------------------------------------ reading

void Screenshot(wxWindow* window, const std::string& name) {
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) MakeActive(top);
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
  fs::create_directories(g_artifacts);
  const fs::path file = g_artifacts / name;
  ASSERT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
  wxImage image(file.string(), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  bool varied = false;
  for (int y = 0; y < image.GetHeight() && !varied; y += 5)
    for (int x = 0; x < image.GetWidth() && !varied; x += 5)
      varied =
          image.GetRed(x, y) != image.GetRed(0, 0) || image.GetBlue(x, y) != image.GetBlue(0, 0);
  EXPECT_TRUE(varied);
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

fs::path Pictures() { return g_root / "pictures"; }

// ------------------------------------------------------------------ tests

TEST(GalleryWindow, ToolsGalleryOpensTheBrowserOnTheStoredPageAndCategory) {
  ASSERT_FALSE(g_app->GetLoaders().IsGalleryLoaderRunning());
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
  // Where the user left the window: the lower right of the screen, clear
  // of the page on the canvas.
  CEditorRegistry::SetRegistryValue("Gallery last left position", 1280 - 770);
  CEditorRegistry::SetRegistryValue("Gallery last top position", 1024 - 470);

  EXPECT_FALSE(GalleryMenuChecked());
  ChooseToolsGallery();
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
  ChooseToolsGallery();
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  EXPECT_FALSE(GalleryMenuChecked());
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Gallery last selected tab"), 1u);
  EXPECT_EQ(CEditorRegistry::GetRegistryText("Gallery last selected category"), stored);
  EXPECT_EQ(CEditorRegistry::GetRegistryValue("Gallery last left position"), 1280u - 770u);
}

// The image files the gallery's rows name, lower case.
std::set<std::string> NamedImageFiles(CGalleryManager* m) {
  std::set<std::string> named;
  CRecSetGalBitmaps rows(m->GetConnection()->GetDatabase());
  if (!rows.Open()) {
    ADD_FAILURE() << "the gallery's rows cannot be read";
    return named;
  }
  for (; !rows.IsEOF(); rows.MoveNext()) named.insert(LowerAscii(rows.m_BMP_FILENAME));
  return named;
}

// An import killed midway leaves its unpacked archive and image files that
// no row names (they are committed together with their rows, which never
// came). They go when the gallery next opens, but not while an import runs
// (here another editor's, which holds the import lock): its images have no
// rows yet. Files of other names and every file a row names stay.
TEST(GalleryWindow, WhatAKilledImportLeftGoesWhenTheGalleryNextOpens) {
  CGalleryManager* m = Manager();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(GetGalleryBrowser(), nullptr);
  const fs::path bitmaps = g_work / "Gallery" / "Bitmaps";
  const std::set<std::string> named = NamedImageFiles(m);
  ASSERT_FALSE(named.empty());
  long last = 0;
  for (const std::string& name : named)
    if (IsGalleryImageName(name)) last = std::max(last, std::atol(name.c_str() + 3));
  // As the import names them: the ids after the gallery's own.
  const std::vector<fs::path> leftovers = {bitmaps / ("bmp" + std::to_string(last + 1) + ".png"),
                                           bitmaps / ("bmp" + std::to_string(last + 2) + ".jpg"),
                                           bitmaps / ("bmp" + std::to_string(last + 3) + ".bmp")};
  for (const fs::path& f : leftovers) std::ofstream(f) << "copied, never committed";
  const fs::path other = bitmaps / "notes.txt";
  std::ofstream(other) << "not an image of the gallery";
  const fs::path unpacked = g_work / "Import";
  fs::create_directories(unpacked / "Bitmaps");
  std::ofstream(unpacked / "Gallery.dat") << "unpacked";
  std::ofstream(unpacked / "Bitmaps" / "bmp1.png") << "unpacked";

  // Another editor imports: it holds the import lock while it writes.
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t importer = ::fork();
  ASSERT_GE(importer, 0);
  if (importer == 0) {
    const int fd = ::open(ImportLockFile().c_str(), O_RDWR | O_CREAT, 0600);
    const char held = fd >= 0 && ::flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
    (void)!::write(toParent[1], &held, 1);
    char go = 0;
    (void)!::read(toChild[0], &go, 1);
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(toParent[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  ChooseToolsGallery();
  EXPECT_NE(GetGalleryBrowser(), nullptr);
  for (const fs::path& f : leftovers) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(unpacked / "Gallery.dat"));
  ChooseToolsGallery();
  ASSERT_EQ(GetGalleryBrowser(), nullptr);
  (void)!::write(toChild[1], "x", 1);
  int status = 0;
  ASSERT_EQ(::waitpid(importer, &status, 0), importer);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);

  // No import runs now: the gallery opening clears what was left.
  ChooseToolsGallery();
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  for (const fs::path& f : leftovers) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_FALSE(fs::exists(unpacked));
  EXPECT_TRUE(fs::exists(other));
  for (const std::string& name : named) {
    if (!name.empty()) {
      EXPECT_TRUE(fs::exists(bitmaps / name)) << name;
    }
  }
  EXPECT_EQ(NamedImageFiles(m), named);
  ChooseToolsGallery();
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  fs::remove(other);
}

TEST(GalleryWindow, ANewCategoryAndAnImportOfImageFiles) {
  CEditorRegistry::SetRegistryValue("Gallery last selected tab", 0);
  CEditorRegistry::SetRegistryText("Gallery last selected category", "no such category");
  ChooseToolsGallery();
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  CGalBitmapPropPage* page = sheet->GetBitmapPage();
  ASSERT_EQ(sheet->GetBookCtrl()->GetCurrentPage(), page);
  // A category that is gone: " All", with every image listed.
  EXPECT_EQ(page->GetTree()->GetSelectedText(), ALL_CATEGORIES);
  const std::size_t all = Manager()->GetBitmapManager()->GetBitmaps().GetSize();
  EXPECT_EQ(page->GetList()->GetItemCount(), all);

  // The input refuses the '!'; the page trims the trailing blank.
  ClickForDialogs(page->FindWindow(IDC_GALLERY_NEW_CATEGORY), {AnswerName("Holiday pictures! ")});
  EXPECT_EQ(page->GetTree()->GetSelectedText(), "Holiday pictures");
  EXPECT_TRUE(Manager()->GetBitmapManager()->CategoryExists("Holiday pictures"));
  EXPECT_EQ(page->GetList()->GetItemCount(), 0u);
  // The same name again selects the existing one with an error message.
  const std::size_t items = page->GetTree()->GetTopItems().size();
  const std::size_t messages = BoxMark();
  ClickForDialogs(page->FindWindow(IDC_GALLERY_NEW_CATEGORY),
                  {AnswerName("holiday pictures"), BoxAnswer()});
  EXPECT_EQ(page->GetTree()->GetTopItems().size(), items);
  EXPECT_EQ(page->GetTree()->GetSelectedText(), "Holiday pictures");
  ASSERT_EQ(BoxesSince(messages).size(), 1u);
  EXPECT_EQ(BoxesSince(messages)[0].Whole(), "A category of that name exists already.");
  EXPECT_EQ(BoxesSince(messages)[0].kind, onscreen::BoxKind::Error);

  // Two images and a GIF. The chooser refuses the GIF with a message and
  // stays open; the images, one import each, join the category.
  const fs::path pictures = Pictures();
  fs::create_directories(pictures);
  auto png = galgen::MakePng(30, 20, [](int x, int y) {
    return galgen::Rgba{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 12), 60,
                        255};
  });
  auto bmp = galgen::MakeBmp(16, 12, [](int x, int y) {
    return galgen::Rgba{20, static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 20),
                        255};
  });
  auto write = [](const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write(pictures / "Sun.PNG", png);
  write(pictures / "beach.bmp", bmp);
  write(pictures / "wave.gif", {'G', 'I', 'F', '8', '9', 'a'});
  const std::string logBefore = ReadAll(g_work / "Message.log");
  const std::size_t before = BoxMark();
  ClickForDialogs(
      page->FindWindow(IDC_GALLERY_IMPORT),
      {ChooseFile(pictures / "wave.gif"), BoxAnswer(), ChooseFile(pictures / "Sun.PNG")});
  ASSERT_EQ(BoxesSince(before).size(), 1u) << "the GIF is refused with a message";
  EXPECT_EQ(BoxesSince(before)[0].kind, onscreen::BoxKind::Error);
  ASSERT_EQ(page->GetList()->GetItemCount(), 1u);
  ClickForDialogs(page->FindWindow(IDC_GALLERY_IMPORT), {ChooseFile(pictures / "beach.bmp")});
  ASSERT_EQ(page->GetList()->GetItemCount(), 2u);
  const auto& listed = page->GetList()->GetItems();
  EXPECT_EQ(listed[0].text.substr(listed[0].text.size() - 4), ".png");
  EXPECT_EQ(listed[1].text.substr(listed[1].text.size() - 4), ".bmp");
  for (const auto& i : listed) EXPECT_TRUE(fs::exists(g_work / "Gallery" / "Bitmaps" / i.text));
  // The last one is selected and shown.
  EXPECT_EQ(page->GetList()->GetSelection(), 1);
  ASSERT_NE(page->GetPreview()->GetImage(), nullptr);
  // Nothing of the GIF reached the gallery.
  for (const auto& e : fs::directory_iterator(g_work / "Gallery" / "Bitmaps"))
    EXPECT_NE(e.path().extension(), ".gif") << e.path();
  const std::string log = ReadAll(g_work / "Message.log").substr(logBefore.size());
  EXPECT_EQ(CountOf(log, "Copy file failed on import."), 0u);
  EXPECT_EQ(BoxesSince(before).size(), 1u);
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
    const tagDrag drag = DragWithPointer(page->GetList(), RowPoint(page->GetList(), 0), tree,
                                         ItemPoint(tree, tree->GetSelection()), wxMOD_SHIFT);
    EXPECT_TRUE(drag.started);
    EXPECT_FALSE(drag.acceptedAtDrop);
  }
  EXPECT_EQ(page->GetList()->GetItemCount(), 2u);
  EXPECT_NE(Manager()->GetBitmapManager()->GetBitmap(movedId), nullptr);
  EXPECT_TRUE(fs::exists(g_work / "Gallery" / "Bitmaps" / movedFile));
  EXPECT_EQ(tree->GetHighlightedCount(), 0);

  // Onto another category with Shift: a move.
  {
    const tagDrag drag = DragWithPointer(page->GetList(), RowPoint(page->GetList(), 0), tree,
                                         ItemPoint(tree, target), wxMOD_SHIFT);
    EXPECT_TRUE(drag.started);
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
  CChildFrame* child = nullptr;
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

std::vector<std::uint8_t> BytesOf(CImageSource* image) {
  return image ? image->GetBytes() : std::vector<std::uint8_t>();
}

// The device tree's item of a page (its text is the page's label).
wxTreeItemId PageItem(wxTreeCtrl* tree, CPageElement* page) {
  std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree->GetFirstChild(parent, cookie); i.IsOk();
         i = tree->GetNextChild(parent, cookie)) {
      if (codepage::FromWx(tree->GetItemText(i)).bytes == page->GetLabel()) return i;
      tree->Expand(i);
      if (wxTreeItemId below = find(i); below.IsOk()) return below;
    }
    return wxTreeItemId();
  };
  return find(tree->GetRootItem());
}

TEST(GalleryWindow, AGalleryButtonDroppedOnThePageBecomesAButtonWithItsLook) {
  CMainFrame* frame = g_app->GetMainFrame();
  // A new project from the tool bar; a choice of remote models takes its
  // default.
  ClickTool(frame->GetMainToolBar(), wxID_NEW);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChildFrames().size() == 1; }));
  g_project.child = frame->GetChildFrames()[0];
  g_project.doc = g_project.child->GetDocument();
  g_project.canvas = dynamic_cast<CPageView*>(g_project.child->GetCanvasPane());
  ASSERT_NE(g_project.canvas, nullptr);
  g_project.page = g_project.doc->GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_NE(g_project.page, nullptr);
  // The home page opens on the canvas with a double-click on its tree item.
  if (!g_project.canvas->IsPageShown(g_project.page)) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(g_project.child->GetDeviceTreePane());
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId item = PageItem(tree, g_project.page);
    ASSERT_TRUE(item.IsOk());
    Pump();
    DoubleClickAt(tree, ItemPoint(tree, item));
    ASSERT_TRUE(PumpUntil([] { return g_project.canvas->IsPageShown(g_project.page); }, 5s));
  }
  ASSERT_EQ(g_project.canvas->GetPageCount(), 1);

  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  CGalButtonPropPage* buttons = sheet->GetButtonPage();
  MakeActive(sheet);
  ClickBookTab(sheet->GetBookCtrl(), 1);
  ClickCategory(buttons->GetTree(), buttons->GetTree()->GetTopItems()[0]);
  ASSERT_GE(buttons->GetList()->GetItemCount(), 2u);
  CGalleryButton* source =
      Manager()->GetButtonManager()->FindButton(buttons->GetList()->GetItems()[0].id);
  ASSERT_NE(source, nullptr);

  const int before = g_project.page->GetItemCount(false);
  const tagDrag drag = DragWithPointer(buttons->GetList(), RowPoint(buttons->GetList(), 0),
                                       g_project.canvas, CanvasPoint({30, 30}));
  EXPECT_TRUE(drag.started);
  EXPECT_TRUE(drag.acceptedOver);
  ASSERT_EQ(g_project.page->GetItemCount(false), before + 1);
  auto* made = dynamic_cast<CButtonElement*>(g_project.page->GetItem(before, false));
  ASSERT_NE(made, nullptr);
  g_droppedButtonId = buttons->GetList()->GetItems()[0].id;
  g_droppedIndex = before;
  EXPECT_EQ(made->GetLabel(), source->GetLabel());
  EXPECT_EQ(BytesOf(made->GetImageSource()), BytesOf(source->GetImageSource()));
  EXPECT_EQ(BytesOf(made->GetImagePressedSource()), BytesOf(source->GetImagePressedSource()));
  // The gallery keeps its button: a copy went to the page.
  EXPECT_EQ(Manager()->GetButtonManager()->FindButton(buttons->GetList()->GetItems()[0].id),
            source);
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
  const tagDrag drag =
      DragWithPointer(buttons->GetList(), RowPoint(buttons->GetList(), 1), g_project.canvas,
                      CanvasPoint({at.x + 5, at.y + 5}), wxMOD_SHIFT);
  EXPECT_TRUE(drag.started);
  EXPECT_TRUE(drag.acceptedAtDrop);
  // The look, not the text: the label stays.
  EXPECT_EQ(g_project.page->GetItemCount(false), last + 1);
  EXPECT_EQ(target->GetLabel(), oldLabel);
  EXPECT_EQ(BytesOf(target->GetImageSource()), BytesOf(look->GetImageSource()));
  EXPECT_EQ(BytesOf(target->GetImagePressedSource()), BytesOf(look->GetImagePressedSource()));
  ChooseEditUndo();
  EXPECT_EQ(target->GetLabel(), oldLabel);
  EXPECT_EQ(BytesOf(target->GetImageSource()), oldImage);
}

// The keys held at the drop decide what a gallery button does on a page
// button; a new button never lands on one, hiding it.
TEST(GalleryWindow, TheKeysHeldAtTheDropDecideAndNoNewButtonHidesAPageButton) {
  ASSERT_NE(g_project.page, nullptr);
  CGalButtonPropPage* buttons = GetGalleryBrowser()->GetButtonPage();
  CGalleryListBox* list = buttons->GetList();
  const int count = g_project.page->GetItemCount(false);
  auto* target = dynamic_cast<CButtonElement*>(g_project.page->GetItem(count - 1, false));
  ASSERT_NE(target, nullptr);
  const std::string label = target->GetLabel();
  const auto lookBefore = BytesOf(target->GetImageSource());
  // A gallery button whose look the target has not.
  int lookItem = -1;
  CGalleryButton* look = nullptr;
  for (std::size_t i = 0; i < list->GetItemCount() && !look; ++i) {
    CGalleryButton* b = Manager()->GetButtonManager()->FindButton(list->GetItems()[i].id);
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
    const tagDrag drag =
        DragWithPointer(list, RowPoint(list, lookItem), g_project.canvas, onTarget);
    EXPECT_TRUE(drag.started);
    EXPECT_FALSE(drag.acceptedOver);
    EXPECT_FALSE(drag.acceptedAtDrop);
  }
  EXPECT_EQ(g_project.page->GetItemCount(false), count) << "no button on top of the button";
  EXPECT_EQ(BytesOf(target->GetImageSource()), lookBefore);

  // Pressed without Shift, Shift pressed while over the button: the look.
  {
    const tagDrag drag = DragWithPointer(list, RowPoint(list, lookItem), g_project.canvas, onTarget,
                                         wxMOD_NONE, [](int& held) {
                                           Hold(wxMOD_SHIFT, true);
                                           held |= wxMOD_SHIFT;
                                         });
    EXPECT_TRUE(drag.started);
    EXPECT_TRUE(drag.acceptedAtDrop);
  }
  EXPECT_EQ(g_project.page->GetItemCount(false), count);
  EXPECT_EQ(target->GetLabel(), label);
  EXPECT_EQ(BytesOf(target->GetImageSource()), BytesOf(look->GetImageSource()));

  // Pressed with Shift, let go of before the drop on an empty place: a new
  // button there.
  {
    const tagDrag drag = DragWithPointer(list, RowPoint(list, lookItem), g_project.canvas,
                                         CanvasPoint({400, 300}), wxMOD_SHIFT, [](int& held) {
                                           Hold(wxMOD_SHIFT, false);
                                           held &= ~wxMOD_SHIFT;
                                         });
    EXPECT_TRUE(drag.started);
    EXPECT_TRUE(drag.acceptedAtDrop);
  }
  ASSERT_EQ(g_project.page->GetItemCount(false), count + 1);
  auto* made = dynamic_cast<CButtonElement*>(g_project.page->GetItem(count, false));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetLabel(), look->GetLabel());
  // Back to the page as it was for the tests after this one.
  ChooseEditUndo();
  ChooseEditUndo();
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
  // Ctrl let go of once the drag runs, and Ctrl held until the drop: the
  // toolkit ends a drag with Ctrl held only in a copy, which the category
  // must take as well.
  for (const bool heldToTheDrop : {false, true}) {
    SCOPED_TRACE(heldToTheDrop ? "Ctrl held to the drop" : "Ctrl let go during the drag");
    // Select it with a plain click, then press with Ctrl and pull it away.
    ClickAt(g_project.canvas, press);
    const tagDrag drag =
        heldToTheDrop
            ? DragWithPointer(g_project.canvas, press, tree, ItemPoint(tree, category),
                              wxMOD_CONTROL, [](int&) {})
            : DragWithPointer(g_project.canvas, press, tree, ItemPoint(tree, category),
                              wxMOD_CONTROL, [](int& held) {
                                Hold(wxMOD_CONTROL, false);
                                held &= ~wxMOD_CONTROL;
                              });
    EXPECT_TRUE(drag.started);
    EXPECT_TRUE(drag.acceptedOver);
    EXPECT_TRUE(drag.acceptedAtDrop);
    const std::size_t added = heldToTheDrop ? 2 : 1;
    const auto& now = Manager()->GetButtonManager()->GetButtonsOfCategory(categoryId);
    ASSERT_EQ(now.size(), count + added);
    EXPECT_EQ(now.back()->GetLabel(), "From the page");
    // The category shows with the new button last and selected.
    EXPECT_EQ(tree->GetSelectedCategory(), categoryId);
    EXPECT_EQ(buttons->GetList()->GetSelection(), static_cast<int>(count + added - 1));
    // The page keeps its button.
    EXPECT_EQ(g_project.page->GetItemCount(false), last + 1);
  }
}

#ifdef KP_HAVE_BINFORGE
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
  // Save As from its key, the name typed into the file chooser.
  MakeActive(g_app->GetMainFrame());
  const size_t choosers = g_choosers->Seen().size();
  g_choosers->Then(onscreen::TypePath((g_root / "dropped").string()));
  Key('S', wxMOD_CONTROL | wxMOD_SHIFT);
  ASSERT_TRUE(g_choosers->WaitFor(choosers + 1)) << "no file chooser was answered";
  EXPECT_TRUE(g_choosers->Seen().back().save);
  const fs::path saved = g_root / "dropped.jvf";
  ASSERT_TRUE(PumpUntil([&] { return g_project.doc->GetPathName() == saved.string(); }, 20s))
      << g_project.doc->GetPathName();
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
  const fs::path byModelFile = g_root / "by-model.jvf";
  ASSERT_EQ(byModel.DoSave(byModelFile.string()), 0);
  ASSERT_TRUE(fs::exists(byModelFile));

  const std::string dropped = CompileProject(saved, "dropped");
  const std::string model = CompileProject(byModelFile, "by-model");
  ASSERT_FALSE(dropped.empty());
  EXPECT_TRUE(dropped == model) << "the compiled configurations differ";
}
#endif
#endif

TEST(GalleryWindow, DeletingTheLastImageOrTheLastCategoryLeavesNothingStaleShown) {
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  MakeActive(sheet);
  ClickBookTab(sheet->GetBookCtrl(), 0);
  CGalBitmapPropPage* page = sheet->GetBitmapPage();
  CCategoriesTreeCtrl* tree = page->GetTree();
  // The last category of the tree: it has no next sibling.
  ClickForDialogs(page->FindWindow(IDC_GALLERY_NEW_CATEGORY), {AnswerName("Zz last")});
  ASSERT_EQ(tree->GetSelectedText(), "Zz last");
  ASSERT_EQ(tree->GetTopItems().back(), tree->GetSelection());
  ClickForDialogs(page->FindWindow(IDC_GALLERY_IMPORT), {ChooseFile(Pictures() / "beach.bmp")});
  ASSERT_EQ(page->GetList()->GetItemCount(), 1u);
  ASSERT_NE(page->GetPreview()->GetImage(), nullptr);
  const std::string file = page->GetList()->GetItems()[0].text;

  // The only image goes: the list empties and the preview lets go of it.
  std::size_t asked = BoxMark();
  Answer(onscreen::Mnemonic('Y'));
  ClickRow(page->GetList(), 0);
  Key(WXK_DELETE);
  EXPECT_TRUE(WaitForBoxes(asked, 1)) << "the delete asks first";
  EXPECT_EQ(BoxesSince(asked).size(), 1u) << "the delete asks first";
  EXPECT_EQ(page->GetList()->GetItemCount(), 0u);
  EXPECT_EQ(page->GetPreview()->GetImage(), nullptr);
  EXPECT_FALSE(fs::exists(g_work / "Gallery" / "Bitmaps" / file));
  page->GetPreview()->Refresh();
  page->GetPreview()->Update();
  Pump();

  // Again an image shown, then its category deleted from the tree.
  ClickForDialogs(page->FindWindow(IDC_GALLERY_IMPORT), {ChooseFile(Pictures() / "beach.bmp")});
  ASSERT_EQ(page->GetList()->GetItemCount(), 1u);
  ASSERT_NE(page->GetPreview()->GetImage(), nullptr);
  const long doomed = tree->GetSelectedCategory();
  ClickCategory(tree, tree->GetSelection());
  asked = BoxMark();
  Answer(onscreen::Mnemonic('Y'));
  Key(WXK_DELETE);
  EXPECT_TRUE(WaitForBoxes(asked, 1)) << "the delete asks first";
  EXPECT_EQ(BoxesSince(asked).size(), 1u) << "the delete asks first";
  EXPECT_FALSE(tree->FindCategoryId(doomed).IsOk());
  EXPECT_FALSE(Manager()->GetBitmapManager()->CategoryExists("Zz last"));
  // The category before it shows, with its own images only.
  const long shown = tree->GetSelectedCategory();
  ASSERT_NE(shown, doomed);
  EXPECT_EQ(page->GetList()->GetItemCount(),
            shown == CATEGORY_ALL
                ? Manager()->GetBitmapManager()->GetBitmaps().GetSize()
                : Manager()->GetBitmapManager()->GetBitmapsOfCategory(shown).size());
  for (const auto& item : page->GetList()->GetItems())
    EXPECT_NE(Manager()->GetBitmapManager()->GetBitmap(item.id), nullptr);
  EXPECT_EQ(page->GetPreview()->GetImage(), nullptr);
  page->GetList()->Refresh();
  page->GetList()->Update();
  Pump();
  // A declined question deletes nothing.
  const std::size_t categories = tree->GetTopItems().size();
  ClickCategory(tree, tree->GetSelection());
  asked = BoxMark();
  Answer(onscreen::Mnemonic('N'));
  Key(WXK_DELETE);
  EXPECT_TRUE(WaitForBoxes(asked, 1)) << "the delete asks first";
  EXPECT_EQ(tree->GetTopItems().size(), categories);
  EXPECT_EQ(tree->GetSelectedCategory(), shown);
}

TEST(GalleryWindow, AnAltDragMovesTheDefaultButtonAndItStaysTheDefault) {
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  MakeActive(sheet);
  ClickBookTab(sheet->GetBookCtrl(), 1);
  CGalButtonPropPage* page = sheet->GetButtonPage();
  CCategoriesTreeCtrl* tree = page->GetTree();
  CGalleryButtonManager* buttons = Manager()->GetButtonManager();
  const std::vector<wxTreeItemId> items = tree->GetTopItems();
  ASSERT_GE(items.size(), 3u);
  // The first button of a category becomes the default.
  // "Set as default" waits for a button: a click on one is enough.
  ClickCategory(tree, items[1]);
  EXPECT_FALSE(page->GetSetDefaultButton()->IsEnabled());
  ASSERT_GE(page->GetList()->GetItemCount(), 1u);
  ClickRow(page->GetList(), 0);
  ASSERT_TRUE(page->GetSetDefaultButton()->IsEnabled());
  ClickOn(page->GetSetDefaultButton());
  const long oldId = page->GetList()->GetItems()[0].id;
  ASSERT_EQ(buttons->GetDefaultButtonId(), oldId);
  const std::string label = buttons->FindButton(oldId)->GetLabel();
  const long targetId = tree->GetItemCategory(items[2]);
  const tagDrag drag = DragWithPointer(page->GetList(), RowPoint(page->GetList(), 0), tree,
                                       ItemPoint(tree, items[2]), wxMOD_ALT);
  EXPECT_TRUE(drag.started);
  EXPECT_TRUE(drag.acceptedOver);
  EXPECT_EQ(buttons->FindButton(oldId), nullptr);
  const long newDefault = buttons->GetDefaultButtonId();
  ASSERT_NE(newDefault, oldId);
  ASSERT_NE(buttons->FindButton(newDefault), nullptr);
  EXPECT_EQ(buttons->FindButton(newDefault)->GetCategoryId(), targetId);
  EXPECT_EQ(buttons->FindButton(newDefault)->GetLabel(), label);
  EXPECT_NE(page->GetDefaultPreview()->GetImage(), nullptr);
  EXPECT_EQ(page->GetDefaultPreview()->GetCaption(), label);
}

#ifdef KP_WITH_VIEWS
// The properties window's page control by name.
template <class T = wxWindow>
T* SheetControl(const char* name) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  if (!sheet) return nullptr;
  wxWindow* page = sheet->FindPageWindow(sheet->GetSheet().GetActivePageKind());
  return page ? dynamic_cast<T*>(wxWindow::FindWindowByName(name, page)) : nullptr;
}

wxNotebook* SheetBook(CPropertiesSheetDialog* sheet) {
  for (wxWindow* w : sheet->GetChildren())
    if (auto* book = dynamic_cast<wxNotebook*>(w)) return book;
  return nullptr;
}

void ClickSheetTab(int pageKind) {
  CPropertiesSheetDialog* sheet = ShownSheet();
  ASSERT_NE(sheet, nullptr);
  wxNotebook* book = SheetBook(sheet);
  ASSERT_NE(book, nullptr);
  for (int i = 0; i < sheet->GetSheet().GetPageCount(); ++i)
    if (sheet->GetSheet().GetPage(i)->GetPageKind() == pageKind) {
      ClickBookTab(book, i);
      ASSERT_TRUE(PumpUntil([&] { return sheet->GetSheet().GetActivePageKind() == pageKind; }, 5s));
      return;
    }
  FAIL() << "no tab of page kind " << pageKind;
}

TEST(GalleryWindow, ThePickerClosesTheBrowserAndGivesTheChosenImage) {
  ASSERT_NE(GetGalleryBrowser(), nullptr);
  ASSERT_NE(g_project.page, nullptr);
  CGalleryManager* m = Manager();
  CGalleryBitmap* first = m->GetBitmapManager()->GetBitmaps().GetAt(0);
  const std::string name = first->GetFileName();
  const long firstId = first->GetId();
  const std::vector<std::uint8_t> firstBytes = first->GetBytes();
  auto* button = dynamic_cast<CButtonElement*>(g_project.page->GetItem(g_droppedIndex, false));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(BytesOf(button->GetImageSource()), firstBytes);

  // The button clicked on the canvas, the properties window on it, its
  // Appearance page.
  const tagPosition at = button->GetPosition();
  ClickAt(g_project.canvas, CanvasPoint({at.x + 6, at.y + 6}));
  if (!PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 2s)) {
    Key(WXK_F7);
    ASSERT_TRUE(PumpUntil([] { return ShownSheetKind() == SHEET_BUTTON; }, 5s)) << ShownSheetKind();
  }
  ClickSheetTab(PAGEKIND_APPEARANCE);
  auto* gallery = SheetControl<wxButton>(pagectl::GALLERY_RELEASED);
  ASSERT_NE(gallery, nullptr);
  ASSERT_TRUE(gallery->IsEnabled());

  bool seen = false;
  ClickForDialogs(
      gallery, {Dialog("Gallery", [&](wxDialog* d) {
        seen = true;
        auto* sheet = dynamic_cast<CGalleryPropSheet*>(d);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->IsPicker());
        EXPECT_EQ(GetGalleryBrowser(), nullptr) << "the picker closes the browser";
        EXPECT_EQ(sheet->GetBookCtrl()->GetPageCount(), 1u);
        CGalBitmapPropPage* page = sheet->GetBitmapPage();
        // A category renamed in place: Enter ends the rename, not the picker.
        CCategoriesTreeCtrl* tree = page->GetTree();
        const wxTreeItemId renamed = tree->GetTopItems()[1];
        const long renamedId = tree->GetItemCategory(renamed);
        // Selected first, then a click on its text starts the rename.
        ClickCategory(tree, renamed);
        Pump(600ms);
        ClickAt(tree, ItemPoint(tree, renamed));
        ASSERT_TRUE(PumpUntil([&] { return tree->GetEditControl() != nullptr; }, 5s));
        Key('A', wxMOD_CONTROL);
        Type("Road signs!");
        Key(WXK_RETURN);
        EXPECT_TRUE(sheet->IsModal());
        EXPECT_TRUE(PumpUntil([&] { return tree->GetEditControl() == nullptr; }, 5s));
        EXPECT_TRUE(PumpUntil(
            [&] { return codepage::FromWx(tree->GetItemText(renamed)).bytes == "Road signs"; }, 5s))
            << tree->GetItemText(renamed);
        bool stored = false;
        for (const auto& c : m->GetBitmapManager()->GetCategories())
          stored = stored || (c->GetId() == renamedId && c->GetName() == "Road signs");
        EXPECT_TRUE(stored);
        // " All" is never renamed.
        ClickCategory(tree, tree->GetTopItems()[0]);
        Pump(600ms);
        ClickAt(tree, ItemPoint(tree, tree->GetTopItems()[0]));
        Pump(1500ms);
        EXPECT_EQ(tree->GetEditControl(), nullptr);
        // The first image chosen with a click, then OK.
        const int row = page->GetList()->FindId(firstId);
        ASSERT_GE(row, 0);
        ClickRow(page->GetList(), row);
        ClickOn(sheet->FindWindow(wxID_OK));
        EXPECT_TRUE(PumpUntil([&] { return !sheet->IsModal(); }, 5s));
      })});
  EXPECT_TRUE(seen);
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  EXPECT_FALSE(m->IsWindowOpen());
  ASSERT_NE(m->GetSelectedBitmap(), nullptr);
  EXPECT_EQ(m->GetSelectedBitmap()->GetFileName(), name);
  // The button wears the chosen image.
  EXPECT_TRUE(PumpUntil([&] { return BytesOf(button->GetImageSource()) == firstBytes; }, 5s));
  Pump();
}
#endif

TEST(GalleryWindow, TheEditorClosesWithTheBrowserOpen) {
  // A place stored on a display that is gone: the window comes back onto
  // the screen.
  CEditorRegistry::SetRegistryValue("Gallery last left position", 5000);
  CEditorRegistry::SetRegistryValue("Gallery last top position", static_cast<std::uint32_t>(-3000));
  if (!GetGalleryBrowser()) ChooseToolsGallery();
  ASSERT_NE(GetGalleryBrowser(), nullptr);
  const wxRect screen(0, 0, 1280, 1024);
  EXPECT_TRUE(screen.Contains(GetGalleryBrowser()->GetScreenRect().GetTopLeft()));
  // Exit from its key; changed projects are not saved.
  // Each changed project asks, and is answered No.
  const size_t asked = BoxMark();
  size_t changed = 0;
  for (CChildFrame* child : g_app->GetMainFrame()->GetChildFrames())
    if (child->GetDocument()->IsModified()) {
      Answer(onscreen::Mnemonic('N'));
      ++changed;
    }
  MakeActive(g_app->GetMainFrame());
  Key('Q', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return g_app->GetMainFrame() == nullptr; }, 30s));
  EXPECT_TRUE(WaitForBoxes(asked, changed));
  EXPECT_EQ(BoxesSince(asked).size(), changed);
  EXPECT_EQ(GetGalleryBrowser(), nullptr);
  EXPECT_EQ(CGalleryManager::GetInstance(false, 0ms), nullptr);
  Pump();
  for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<CGalleryPropSheet*>(w), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  tagProgram program;
  program.name = "test_gallery_gui";
  program.home = "/tmp/kp-gallery-gui";
  program.setUp = [] { fs::remove_all(Pictures()); };
  return editorgui::Main(argc, argv, program);
}
