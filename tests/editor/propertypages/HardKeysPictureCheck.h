// What the hard-keys page of the running editor shows, checked where the
// user sees it: every key of the hard-key table at its place on the
// remote's picture, none over another; the page's texts whole, none over
// the picture or another, and the whole page inside the properties window
// on the screen. Used at the normal and at a large system font.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include <cmath>
#include <string>
#include <vector>

#include "misc/HardKeyTable.h"
#include "misc/RemoteSkin.h"
#include "misc/controls/PortControls.h"
#include "model/datamodel/KeyElement.h"
#include "model/strings/StringTable.h"
#include "propertypages/ui/ActionPageWindows.h"

namespace hardkeyscheck {

inline std::vector<tagHardKeyInfo> Table() {
  CHardKeyTable table;
  table.BuildHardKeyTable(1400);
  std::vector<const tagHardKeyInfo*> records;
  table.GetHardKeyInfo(records);
  std::vector<tagHardKeyInfo> out;
  for (const tagHardKeyInfo* r : records) out.push_back(*r);
  return out;
}

inline wxRect ScreenRect(wxWindow* w) { return wxRect(w->GetScreenPosition(), w->GetSize()); }

inline CHardKeyStatic* KeyWindow(wxWindow* sheet, int key) {
  return dynamic_cast<CHardKeyStatic*>(
      wxWindow::FindWindowByName(std::string(actionctl::KEY) + std::to_string(key), sheet));
}

// `sheet`: the properties window showing the hard-keys page.
inline void ExpectPictureAndTextsWhole(wxWindow* sheet) {
  wxWindow* picture = wxWindow::FindWindowByName(actionctl::REMOTE_PICTURE, sheet);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->IsShownOnScreen());
  wxWindow* pageWindow = picture->GetParent();
  const std::vector<tagHardKeyInfo> table = Table();
  const wxSize pictureSize = picture->GetClientSize();
  EXPECT_NEAR(pictureSize.y, pictureSize.x * double(HARDKEY_PICTURE_HEIGHT) / HARDKEY_PICTURE_WIDTH,
              1.0);
  const double factor = double(pictureSize.x) / HARDKEY_PICTURE_WIDTH;
  const tagHardKeyPicture layout = LayOutHardKeyPicture(table, pictureSize.x);
  const wxRect whole = ScreenRect(picture);
  std::vector<wxRect> keys;
  for (std::size_t i = 0; i < table.size(); ++i) {
    CHardKeyStatic* key = KeyWindow(sheet, table[i].key);
    ASSERT_NE(key, nullptr) << table[i].key;
    EXPECT_EQ(key->GetId(), table[i].controlId);
    EXPECT_EQ(key->GetParent(), picture);
    EXPECT_TRUE(key->IsShownOnScreen());
    // Its name shows when the pointer rests on it; a firm key's tip also
    // tells how its label is edited.
    const std::string name = HardKeyDisplayName(table[i].key);
    EXPECT_FALSE(name.empty()) << table[i].key;
    EXPECT_EQ(key->GetToolTipText(),
              wxString::FromUTF8(
                  table[i].doubleClick ? FormatStringById(IDS_FIRMKEY_TIP, name.c_str()) : name))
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

  // The page lies inside the window's client area, and the window on the
  // screen: nothing of it is cut away.
  const wxRect client(sheet->ClientToScreen(wxPoint(0, 0)), sheet->GetClientSize());
  const wxRect pageRect = ScreenRect(pageWindow);
  EXPECT_TRUE(client.Contains(pageRect)) << "page " << pageRect.x << "," << pageRect.y << " "
                                         << pageRect.width << "x" << pageRect.height;
  EXPECT_TRUE(wxDisplay(0u).GetGeometry().Contains(ScreenRect(sheet)));
  EXPECT_TRUE(pageRect.Contains(whole));

  // The texts beside the picture keep the room they need: none is cut,
  // none lies over the picture or another.
  std::vector<wxWindow*> texts;
  for (wxWindow* w : pageWindow->GetChildren())
    if (w != picture && w->IsShown() &&
        (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxCheckBox*>(w) ||
         dynamic_cast<wxButton*>(w)))
      texts.push_back(w);
  ASSERT_GE(texts.size(), 3u);  // the label's caption and button, punch-through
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

}  // namespace hardkeyscheck
