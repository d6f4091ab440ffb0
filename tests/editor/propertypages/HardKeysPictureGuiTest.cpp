// The hard-keys page's picture of the remote in the real properties window,
// at the normal system font and at a large one: every key is a picture on
// the remote's drawing, chosen by a real click of the pointer; keys lie on
// the picture and never overlap, and the page's texts keep the room they
// need beside it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ModalDriver.h"
#include "PropTestKit.h"
#include "WxTestApp.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "misc/HardKeyTable.h"
#include "misc/RemoteSkin.h"
#include "misc/controls/PortControls.h"
#include "misc/controls/RemoteArt.h"
#include "model/datamodel/KeyElement.h"
#include "propertypages/core/HardKeysPage.h"
#include "propertypages/ui/ActionPageWindows.h"
#include "propertypages/ui/SheetWindow.h"

using namespace proptest;
namespace fs = std::filesystem;

namespace {

using wxtest::g_wxReady;

// The test runs outside an event loop: each round yields to the toolkit,
// which reads the X input events and paints.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
void Pump(std::chrono::milliseconds time = std::chrono::milliseconds(200)) {
  PumpUntil([] { return false; }, time);
}

const auto* g_env = ::testing::AddGlobalTestEnvironment(
    new wxtest::WxEnvironment("editor_hardkeys_picture_gui_test"));

class KeyDocument : public Document {
 public:
  int GetProductCode() const override { return 1400; }
};

// The toolkit's font setting, reached through the toolkit the class library
// has loaded (the test builds without its headers).
template <class F>
F Gtk(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
std::string ToolkitFont() {
  auto settings = Gtk<void* (*)()>("gtk_settings_get_default");
  auto get = Gtk<void (*)(void*, const char*, ...)>("g_object_get");
  auto release = Gtk<void (*)(void*)>("g_free");
  if (!settings || !get || !release) return {};
  char* font = nullptr;
  get(settings(), "gtk-font-name", &font, nullptr);
  std::string name = font ? font : "";
  release(font);
  return name;
}
bool SetToolkitFont(const std::string& name) {
  auto settings = Gtk<void* (*)()>("gtk_settings_get_default");
  auto set = Gtk<void (*)(void*, const char*, ...)>("g_object_set");
  if (!settings || !set) return false;
  set(settings(), "gtk-font-name", name.empty() ? nullptr : name.c_str(), nullptr);
  return true;
}

std::vector<tagHardKeyInfo> Table() {
  CHardKeyTable table;
  table.BuildHardKeyTable(1400);
  std::vector<const tagHardKeyInfo*> records;
  table.GetHardKeyInfo(records);
  std::vector<tagHardKeyInfo> out;
  for (const tagHardKeyInfo* r : records) out.push_back(*r);
  return out;
}

// The system font for one run: empty keeps the toolkit's own.
class HardKeysPictureGuiTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no display";
    const char* home = std::getenv("KP_TEST_HOME");
    dir = fs::path(home ? home : "/tmp") / "hardkeys_picture_gui";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CEditorRegistry::SetRegistryFile(dir / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    registry::CRegistry(dir / "registry.ini").CreateKey(CEditorRegistry::GetSettingsKey());
    // The device has every key of the remote.
    for (const tagHardKeyInfo& info : Table()) {
      CKeyElement* k = doc.m.CreateKey();
      k->SetKeyId(info.key);
      k->SetKeyKind(info.doubleClick ? KEY_FIRMKEY : KEY_HARDKEY);
      k->SetPunchThrough(false);
      ASSERT_TRUE(doc.device->AppendKey(k));
    }
    normalCharHeight = CharHeight();
    if (*GetParam()) {
      // As a user's desktop setting does: the toolkit's font for every
      // window made from now on.
      savedFont = ToolkitFont();
      ASSERT_TRUE(SetToolkitFont(GetParam()));
      Pump();
    }
    mgr = CPropSheetMgr::GetInstance();
    mgr->SetMessageSink(&messages);
    frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(0, 0), wxSize(300, 200));
    RegisterPropertySheetWindows(frame);
    ASSERT_TRUE(mgr->CreateSheets());
    frame->Show();
    mgr->Show(true);
    mgr->SetActiveView(&tree, IPropertySelectionView::VIEWKIND_TREE);
    tree.Select(1, doc.device);
    mgr->UpdatePropertySheet();
    mgr->SetActivePage(PAGEKIND_HARD_KEYS);
    sheet = dynamic_cast<wxWindow*>(mgr->GetCurrentSheet()->GetWindow());
    ASSERT_NE(sheet, nullptr);
    sheet->Move(0, 0);
    sheet->Raise();
    ASSERT_TRUE(PumpUntil([this] { return sheet->IsShownOnScreen(); }));
    Pump();
    page = dynamic_cast<CHardKeysPropPage*>(mgr->GetCurrentSheet()->GetActivePage());
    ASSERT_NE(page, nullptr);
    picture = wxWindow::FindWindowByName(actionctl::REMOTE_PICTURE, sheet);
    ASSERT_NE(picture, nullptr);
  }
  void TearDown() override {
    if (!g_wxReady) return;
    if (frame) frame->Destroy();
    wxtest::Flush();
    CPropSheetMgr::SetSheetWindowFactory(nullptr);
    CPropSheetMgr::DestroyInstance();
    if (*GetParam()) SetToolkitFont(savedFont);
    Pump();
    fs::remove_all(dir);
  }

  // The height of a line of text in a new window, in the font it gets.
  static int CharHeight() {
    auto* probe = new wxFrame(nullptr, wxID_ANY, "probe");
    auto* text = new wxStaticText(probe, wxID_ANY, "Volume Up");
    const int height = text->GetBestSize().y;
    probe->Destroy();
    return height;
  }
  CHardKeyStatic* KeyWindow(int key) {
    return dynamic_cast<CHardKeyStatic*>(
        wxWindow::FindWindowByName(std::string(actionctl::KEY) + std::to_string(key), sheet));
  }
  static wxRect ScreenRect(wxWindow* w) { return wxRect(w->GetScreenPosition(), w->GetSize()); }

  void ClickCentreOf(wxWindow* w) {
    const wxRect r = ScreenRect(w);
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    Pump(std::chrono::milliseconds(50));
    sim.MouseClick();
  }

  // What the properties window shows, into the artifacts folder.
  void SavePicture(const std::string& name) {
    sheet->Refresh();
    sheet->Update();
    Pump();
    const wxSize size = sheet->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC client(sheet);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const char* home = std::getenv("KP_TEST_HOME");
    const fs::path out = fs::path(home ? home : ".") / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((out / name).string(), wxBITMAP_TYPE_PNG));
  }

  fs::path dir;
  KeyDocument doc;
  CPropSheetMgr* mgr = nullptr;
  Messages messages;
  View tree{IPropertySelectionView::VIEWKIND_TREE, &doc};
  wxFrame* frame = nullptr;
  wxWindow* sheet = nullptr;
  wxWindow* picture = nullptr;
  CHardKeysPropPage* page = nullptr;
  int normalCharHeight = 0;
  std::string savedFont;
};

TEST_P(HardKeysPictureGuiTest, KeysSitOnTheRemotesPictureWithoutOverlapping) {
  if (*GetParam()) {
    // The large font did reach the windows.
    ASSERT_GT(CharHeight(), normalCharHeight * 3 / 2);
  }
  const std::vector<tagHardKeyInfo> table = Table();
  const wxSize pictureSize = picture->GetClientSize();
  EXPECT_NEAR(pictureSize.y, pictureSize.x * double(HARDKEY_PICTURE_HEIGHT) / HARDKEY_PICTURE_WIDTH,
              1.0);
  const double factor = double(pictureSize.x) / HARDKEY_PICTURE_WIDTH;
  const tagHardKeyPicture layout = LayOutHardKeyPicture(table, pictureSize.x);
  const wxRect whole = ScreenRect(picture);
  std::vector<wxRect> keys;
  for (std::size_t i = 0; i < table.size(); ++i) {
    CHardKeyStatic* key = KeyWindow(table[i].key);
    ASSERT_NE(key, nullptr) << table[i].key;
    EXPECT_EQ(key->GetId(), table[i].controlId);
    EXPECT_EQ(key->GetParent(), picture);
    EXPECT_TRUE(key->IsShownOnScreen());
    // Its name shows when the pointer rests on it.
    EXPECT_TRUE(
        key->GetToolTipText().StartsWith(wxString::FromUTF8(HardKeyDisplayName(table[i].key))))
        << table[i].key;
    // On the key's own place of the remote's drawing: the table's corner,
    // scaled to the picture.
    const tagPictureRect& r = layout.keys[i];
    EXPECT_EQ(key->GetPosition(),
              wxPoint(int(std::lround(table[i].x * factor)), int(std::lround(table[i].y * factor))))
        << table[i].key;
    EXPECT_EQ(key->GetSize(), wxSize(r.width, r.height)) << table[i].key;
    const wxRect rect = ScreenRect(key);
    EXPECT_TRUE(whole.Contains(rect)) << table[i].key;
    EXPECT_GE(std::min(rect.width, rect.height), 8) << table[i].key;
    for (std::size_t j = 0; j < keys.size(); ++j)
      EXPECT_FALSE(rect.Intersects(keys[j])) << table[i].key << " and " << table[j].key;
    keys.push_back(rect);
  }

  SavePicture(*GetParam() ? "hard_keys_page_large_font.png" : "hard_keys_page.png");

  // The texts beside the picture keep the room they need: none is cut,
  // none lies over the picture or another.
  std::vector<wxWindow*> texts;
  for (wxWindow* w : picture->GetParent()->GetChildren())
    if (w != picture && w->IsShown() &&
        (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w) ||
         dynamic_cast<wxButton*>(w)))
      texts.push_back(w);
  ASSERT_GE(texts.size(), 3u);  // the label's caption and button, punch-through
  const wxRect pageRect = ScreenRect(picture->GetParent());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const wxRect r = ScreenRect(texts[i]);
    const wxString what = texts[i]->GetLabel();
    EXPECT_GE(r.width, texts[i]->GetBestSize().x) << what;
    EXPECT_GE(r.height, texts[i]->GetBestSize().y) << what;
    EXPECT_TRUE(pageRect.Contains(r)) << what;
    EXPECT_FALSE(r.Intersects(whole)) << what;
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(r.Intersects(ScreenRect(texts[j]))) << what << " and " << texts[j]->GetLabel();
  }
}

TEST_P(HardKeysPictureGuiTest, AClickOnEachKeysPictureChoosesThatKey) {
  const std::vector<tagHardKeyInfo> table = Table();
  // The page opens on the table's first key.
  EXPECT_EQ(page->GetSelectedKeyId(), HK_PAGEUP);
  // Each key in turn, from the last so that every click changes the key.
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    const int id = it->key;
    CHardKeyStatic* key = KeyWindow(id);
    ASSERT_NE(key, nullptr) << id;
    ClickCentreOf(key);
    ASSERT_TRUE(PumpUntil([&] { return page->GetSelectedKeyId() == id; }, std::chrono::seconds(5)))
        << "key " << id << " (" << HardKeyDisplayName(id) << ") was not chosen; page shows "
        << page->GetSelectedKeyId();
    // Only the chosen key shows its selected picture.
    for (const tagHardKeyInfo& other : table)
      EXPECT_EQ(KeyWindow(other.key)->IsSelected(), other.key == id) << id << " " << other.key;
    // A firm key's label can be edited, a hard key's cannot.
    EXPECT_EQ(page->CanEditLabel(), it->doubleClick) << id;
  }
}

TEST_P(HardKeysPictureGuiTest, ADoubleClickOnAFirmKeyOpensItsLabelKeyboardAndOnAHardKeyNothing) {
  CModalDriver driver;
  int labelDialogs = 0;
  driver.action = [&](wxDialog* d) {
    labelDialogs += dynamic_cast<CLabelDlg*>(d) != nullptr;
    d->EndModal(wxID_CANCEL);
  };
  auto doubleClick = [&](int id) {
    CHardKeyStatic* key = KeyWindow(id);
    ASSERT_NE(key, nullptr) << id;
    const wxRect r = ScreenRect(key);
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    Pump(std::chrono::milliseconds(50));
    sim.MouseDblClick();
    Pump(std::chrono::milliseconds(500));
    EXPECT_EQ(page->GetSelectedKeyId(), id);
  };
  doubleClick(HK_MUTE);
  EXPECT_EQ(driver.shown, 0);
  doubleClick(HK_FIRM2);
  EXPECT_EQ(labelDialogs, 1);
  EXPECT_EQ(driver.shown, 1);
}

// Each key's two pictures are the remote's drawings, and drawn at a
// button's size they cover it entirely: no strip of the page's colour along
// an edge when the button's proportions differ from the drawing's by a pixel.
TEST(HardKeyPicturesTest, EveryKeysPictureIsTheSkinsDrawingAndCoversItsButton) {
  if (!g_wxReady) GTEST_SKIP() << "no display";
  const std::vector<tagHardKeyInfo> table = Table();
  for (int width : {455, 520, 703}) {
    const tagHardKeyPicture layout = LayOutHardKeyPicture(table, width);
    for (std::size_t i = 0; i < table.size(); ++i) {
      const tagPictureRect& r = layout.keys[i];
      for (int id : {table[i].normalBitmap, table[i].selectedBitmap}) {
        const wxBitmapBundle art = LoadPictureResource(id);
        const tagSkinKey* place = FindSkinKey(table[i].key);
        ASSERT_NE(place, nullptr);
        // The drawing's own size is the key's size on the skin.
        EXPECT_NEAR(art.GetDefaultSize().x, place->width, 2) << id;
        EXPECT_EQ(art.GetDefaultSize().y, place->height) << id;
        const wxImage image = RenderPicture(art, wxSize(r.width, r.height)).ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(r.width, r.height)) << id;
        // (Fitting may leave an edge pixel at 254 of 255.)
        int seeThrough = 0;
        if (image.HasAlpha())
          for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) seeThrough += image.GetAlpha(x, y) < 250;
        EXPECT_EQ(seeThrough, 0) << "picture " << id << " at " << r.width << "x" << r.height;
      }
    }
  }
}

// The page's picture of the remote is a compact drawing of its own, in the
// table's pixels: each key of the table lies on the remote's body, none on
// its screen, and the screen fills the room the keys leave for it.
TEST(HardKeyPicturesTest, ThePagesRemoteHasItsBodyUnderEveryKeyAndItsScreenBetweenThem) {
  if (!g_wxReady) GTEST_SKIP() << "no display";
  const wxBitmapBundle art = LoadPictureResource(CHardKeyTable::GetDeviceBitmapId());
  ASSERT_TRUE(art.IsOk());
  ASSERT_EQ(art.GetDefaultSize(), wxSize(HARDKEY_PICTURE_WIDTH, HARDKEY_PICTURE_HEIGHT));
  const std::vector<tagHardKeyInfo> table = Table();
  for (int width : {HARDKEY_PICTURE_WIDTH, 455, 703}) {
    const tagHardKeyPicture layout = LayOutHardKeyPicture(table, width);
    const wxImage image = RenderPicture(art, wxSize(layout.width, layout.height)).ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(layout.width, layout.height));
    auto opaque = [&](int x, int y) { return !image.HasAlpha() || image.GetAlpha(x, y) >= 250; };
    auto screen = [&](int x, int y) {
      return opaque(x, y) && image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 &&
             image.GetBlue(x, y) == 0;
    };
    std::vector<bool> underKey(std::size_t(layout.width) * layout.height, false);
    for (std::size_t i = 0; i < table.size(); ++i) {
      const tagPictureRect& r = layout.keys[i];
      int offBody = 0, onScreen = 0;
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
          offBody += !opaque(x, y);
          onScreen += screen(x, y);
          underKey[std::size_t(y) * layout.width + x] = true;
        }
      EXPECT_EQ(offBody, 0) << width << " key " << table[i].key;
      EXPECT_EQ(onScreen, 0) << width << " key " << table[i].key;
    }
    // The screen: a black area, free of keys, at least 4:3 of the room
    // between the page keys and the volume keys.
    int screenPixels = 0;
    for (int y = 0; y < layout.height; ++y)
      for (int x = 0; x < layout.width; ++x)
        screenPixels += screen(x, y) && !underKey[std::size_t(y) * layout.width + x];
    const double factor = double(width) / HARDKEY_PICTURE_WIDTH;
    EXPECT_GT(screenPixels, 160 * 120 * factor * factor) << width;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, HardKeysPictureGuiTest, ::testing::Values("", "Sans 18"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string("LargeFont")
                                              : std::string("NormalFont");
                         });

}  // namespace
