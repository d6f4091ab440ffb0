// The hard-keys page of the running editor (see PropSheetGuiKit.h) on a
// desktop whose font is large, as a user sets it in the toolkit's settings:
// the device is clicked in the tree, the page's tab clicked; every key is a
// picture on the remote's drawing at its place, chosen by a real click of
// the pointer; keys never overlap and the page's texts are never cut. (The
// normal font is checked in the actions-page program.)
#include <gtest/gtest.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HardKeysPictureCheck.h"
#include "PropSheetGuiKit.h"
#include "dialogs/actions/ActionDialogsWx.h"
#include "misc/HardKeyTable.h"
#include "misc/RemoteSkin.h"
#include "misc/controls/PortControls.h"
#include "misc/controls/RemoteArt.h"
#include "model/datamodel/KeyElement.h"
#include "propertypages/core/HardKeysPage.h"
#include "propertypages/ui/ActionPageWindows.h"

using namespace editorgui;
using hardkeyscheck::KeyWindow;
using hardkeyscheck::Table;

namespace {

// The desktop's font, as the user chose it.
constexpr const char* kLargeFont = "Sans 18";
constexpr int kLargePoints = 18;

class HardKeysPictureGuiTest : public EditorGuiTest {
 protected:
  void SetUp() override {
    EditorGuiTest::SetUp();
    // The device has every key of the remote.
    OpenProject([](CDataManager& m) {
      CDeviceElement* tv = nullptr;
      for (int d = 0; d < m.GetDeviceCountEx(false); ++d)
        if (m.GetDeviceAt(d, false)->GetLabel() == "TV") tv = m.GetDeviceAt(d, false);
      ASSERT_NE(tv, nullptr);
      for (const tagHardKeyInfo& info : Table()) {
        CKeyElement* k = tv->FindKey(info.key);
        if (!k) {
          k = m.CreateKey();
          k->SetKeyId(info.key);
          ASSERT_TRUE(tv->AppendKey(k));
        }
        k->SetKeyKind(info.doubleClick ? KEY_FIRMKEY : KEY_HARDKEY);
        k->SetPunchThrough(false);
      }
    });
    ClickInTree(device);
    ShowProperties();
    ASSERT_TRUE(Shows(SHEET_DEVICE)) << ShownSheetKind();
    ClickTab(PAGEKIND_HARD_KEYS);
    ASSERT_NE(Page(), nullptr);
  }
  static CHardKeysPropPage* Page() {
    return dynamic_cast<CHardKeysPropPage*>(
        CPropSheetMgr::GetInstance()->GetCurrentSheet()->GetActivePage());
  }
  CHardKeyStatic* KeyOf(int key) { return KeyWindow(ShownSheet(), key); }
};

TEST_F(HardKeysPictureGuiTest, AtALargeFontKeysSitOnThePictureAndNoTextIsCut) {
  // The desktop's font reached the editor's windows.
  EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), kLargePoints);
  auto* punch = SheetControl<wxWindow>(actionctl::PUNCH_THROUGH);
  ASSERT_NE(punch, nullptr);
  EXPECT_EQ(punch->GetFont().GetPointSize(), kLargePoints);
  hardkeyscheck::ExpectPictureAndTextsWhole(ShownSheet());
  Screenshot("hard_keys_page_large_font.png");
}

TEST_F(HardKeysPictureGuiTest, AClickOnEachKeysPictureChoosesThatKey) {
  const std::vector<tagHardKeyInfo> table = Table();
  // The page opens on the table's initially selected key.
  EXPECT_EQ(Page()->GetSelectedKeyId(), HK_PAGEUP);
  // Each key in turn, from the last so that every click changes the key.
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    const int id = it->key;
    CHardKeyStatic* key = KeyOf(id);
    ASSERT_NE(key, nullptr) << id;
    ClickOn(key);
    ASSERT_TRUE(PumpUntil([&] { return Page()->GetSelectedKeyId() == id; }, 5s))
        << "key " << id << " (" << HardKeyDisplayName(id) << ") was not chosen; page shows "
        << Page()->GetSelectedKeyId();
    // Only the chosen key shows its selected picture.
    for (const tagHardKeyInfo& other : table)
      EXPECT_EQ(KeyOf(other.key)->IsSelected(), other.key == id) << id << " " << other.key;
    // A firm key's label can be edited, a hard key's cannot.
    EXPECT_EQ(Page()->CanEditLabel(), it->doubleClick) << id;
  }
}

TEST_F(HardKeysPictureGuiTest, ADoubleClickOnAFirmKeyOpensItsLabelKeyboardAndOnAHardKeyNothing) {
  // The label keyboard, once it shows, is closed with its key.
  int labelDialogs = 0;
  Meet("Key Label", [&](wxDialog* d) {
    labelDialogs += dynamic_cast<CLabelDlg*>(d) != nullptr;
    Key(WXK_ESCAPE);
  });
  const std::size_t shown = g_watch->Met().size();
  for (int id : {HK_MUTE, HK_FIRM2}) {
    CHardKeyStatic* key = KeyOf(id);
    ASSERT_NE(key, nullptr) << id;
    DoubleClickAt(key, Centre(key));
    PumpUntil([&] { return g_watch->Met().size() > shown; }, 1s);
    EXPECT_EQ(Page()->GetSelectedKeyId(), id);
    EXPECT_EQ(g_watch->Met().size(), shown + (id == HK_FIRM2 ? 1 : 0)) << id;
  }
  EXPECT_TRUE(PumpUntil([&] { return labelDialogs == 1; }, 5s));
  EXPECT_EQ(labelDialogs, 1);
  ExpectAllMet();
}

// Each key's two pictures are the remote's drawings, and drawn at a
// button's size they cover it entirely: no strip of the page's colour along
// an edge when the button's proportions differ from the drawing's by a pixel.
TEST(HardKeyPicturesTest, EveryKeysPictureIsTheSkinsDrawingAndCoversItsButton) {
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

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "editor_hardkeys_picture_gui_test";
  program.home = "/tmp/editor_hardkeys_picture_gui_test";
  // The user's desktop font, in the toolkit's settings file, which the
  // toolkit reads when the editor starts.
  program.setUp = [] {
    fs::create_directories(g_config / "gtk-3.0");
    std::ofstream(g_config / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-font-name = " << kLargeFont << "\n";
  };
  return editorgui::Main(argc, argv, program);
}
