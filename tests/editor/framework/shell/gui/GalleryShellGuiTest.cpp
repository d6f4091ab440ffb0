// The gallery window of the running editor, driven with the pointer and the
// keyboard: opened from the Tools menu, a new category named in the editor's
// own input dialog, met on the screen, appears in the tree and in the
// gallery database.
// (Linked before the shell's own tests, so it runs while the editor is up.)
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/bookctrl.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "GuiKit.h"
#include "ShellGuiWatch.h"
#include "dialogs/common/SmallDialogs.h"
#include "framework/shell/ui/EditorApp.h"
#include "framework/shell/ui/MainFrame.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/ui/GalleryWindow.h"
#include "misc/EditorRegistry.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using guikit::ClickOn;
using guikit::Pump;
using guikit::PumpUntil;

gallery::CGalleryPropSheet* Browser() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<gallery::CGalleryPropSheet*>(w); sheet && sheet->IsShown())
      return sheet;
  return nullptr;
}

// Rows of the gallery database's category table with this name.
int CategoryRows(const std::string& name) {
  const fs::path file = wxGetApp().GetFolders().workingFolder / "Gallery" / "Gallery.dat";
  sqlite3* db = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM CATEGORIES WHERE CAT_NAME = ?", -1, &stmt,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) rows = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close_v2(db);
  return rows;
}

}  // namespace

TEST(GalleryInTheEditor, NewCategoryTypedInTheInputDialogAppearsInTheTreeAndTheDatabase) {
  ASSERT_TRUE(PumpUntil([] { return !wxGetApp().GetLoaders().IsGalleryLoaderRunning(); }));
  CEditorRegistry::SetRegistryValue("Gallery last selected tab", 0);
  CMainFrame* frame = wxGetApp().GetMainFrame();
  frame->Raise();
  frame->SetFocus();
  Pump();
  // Tools > Gallery from the keyboard, as a user opens it.
  wxUIActionSimulator sim;
  sim.Char('t', wxMOD_ALT);
  Pump();
  sim.Char('g');
  ASSERT_TRUE(PumpUntil([] { return Browser() != nullptr; })) << "Tools > Gallery opened nothing";
  gallery::CGalleryPropSheet* sheet = Browser();
  gallery::CGalBitmapPropPage* page = sheet->GetBitmapPage();
  ASSERT_EQ(sheet->GetBookCtrl()->GetCurrentPage(), page);
  wxWindow* newCategory = page->FindWindow(gallery::IDC_GALLERY_NEW_CATEGORY);
  ASSERT_NE(newCategory, nullptr);

  const std::string name = "Holiday";
  ASSERT_EQ(CategoryRows(name), 0);
  // The editor's input dialog is met on the screen by its title; no message
  // box comes with it.
  onscreen::CDialogWatch& dialogs = shellgui::Dialogs();
  const size_t met = dialogs.Met().size();
  const size_t boxes = shellgui::Boxes().Seen().size();
  dialogs.Then("New category", [&](wxDialog* dialog) {
    [&] {
      // The name is typed into the dialog's field and OK is clicked.
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_INPUT_STRING));
      ASSERT_NE(edit, nullptr);
      ClickOn(edit);
      wxUIActionSimulator keys;
      keys.Text(name.c_str());
      ASSERT_TRUE(PumpUntil([&] { return edit->GetValue() == name; }, 5s)) << edit->GetValue();
      wxWindow* ok = dialog->FindWindow(wxID_OK);
      ASSERT_NE(ok, nullptr);
      ASSERT_TRUE(ok->IsEnabled());
      ClickOn(ok);
    }();
    if (PumpUntil([dialog] { return !dialog->IsModal(); }, 5s)) return;
    // Closed with its own Cancel key, so that the test reports it.
    ADD_FAILURE() << "the input dialog was left open";
    wxUIActionSimulator().Char(WXK_ESCAPE);
    PumpUntil([dialog] { return !dialog->IsModal(); }, 5s);
  });
  ClickOn(newCategory);
  PumpUntil([&] { return dialogs.Met().size() > met && CategoryRows(name) != 0; }, 10s);
  ASSERT_EQ(dialogs.Met().size(), met + 1) << "the input dialog did not show";
  EXPECT_EQ(dialogs.Met().back(), "New category");
  // The category is the tree's selection, known to the manager and stored.
  EXPECT_EQ(page->GetTree()->GetSelectedText(), name);
  gallery::CGalleryManager* manager = gallery::CGalleryManager::GetInstance(false, 1s);
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->GetBitmapManager()->CategoryExists(name));
  EXPECT_EQ(CategoryRows(name), 1);
  EXPECT_EQ(shellgui::Boxes().Seen().size(), boxes);

  sheet->Close();
  Pump();
}
