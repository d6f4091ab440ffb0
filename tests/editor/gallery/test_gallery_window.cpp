// The gallery manager's window parts through a recording window host:
// Show, CloseWindow and ClearWindow, the close before the managers go, the
// browser reopened on the new manager after an import, the picker entry,
// and the drag payloads of gallery images and buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GalleryFixture.h"
#include "gallery/core/GalleryPicker.h"
#include "gallery/core/GalleryWindowHost.h"
#include "gallery/tools/GallerySeed.h"
#include "packrune/Packrune.h"

using namespace gallery;
using namespace galtest;

namespace {

// Plays the window: it keeps the images the browser would show and reads
// them again when it is closed, so that a manager deleted under an open
// browser shows up under AddressSanitizer.
class CRecordingHost : public IGalleryWindowHost {
 public:
  // Stands in for the user's choice: the name is selected before the result goes back, so a caller
  // sees both together. An empty pickName leaves the manager's selection as it was handed in.
  int RunPicker(CGalleryManager& manager) override {
    calls.push_back("picker");
    // Sampled during the call, because the window state after Show returns would not tell whether
    // the browser was closed before or after the picker ran.
    pickerWasOpenWhileBrowserOpen = manager.IsWindowOpen();
    if (!pickName.empty()) manager.SetSelectedBitmapName(pickName);
    return pickerResult;
  }
  // The attempt is recorded even when it is set to fail; in that case shown and images stay as
  // they were.
  bool OpenBrowser(CGalleryManager& manager) override {
    calls.push_back("open");
    if (!openSucceeds) return false;
    shown = &manager;
    images.clear();
    // These are raw pointers into objects the bitmap manager owns, so they are good only while
    // that manager lives.
    for (const auto& b : manager.GetBitmapManager()->GetBitmaps().Items()) images.push_back(b.get());
    imagesAtOpen.push_back(images.size());
    return true;
  }
  void CloseBrowser(CGalleryManager& manager) override {
    calls.push_back("close");
    EXPECT_EQ(&manager, shown);
    // The managers must still be there.
    std::size_t bytes = 0;
    // Reading the bytes through the pointers kept since the open is the real check here. The sum
    // goes into bytesAtClose, so a test can also see that there was something to read.
    for (CGalleryBitmap* b : images) bytes += b->GetBytes().size();
    bytesAtClose.push_back(bytes);
    EXPECT_EQ(manager.GetBitmapManager()->GetBitmaps().GetSize(), images.size());
    images.clear();
    shown = nullptr;
  }
  void BeginWait() override { calls.push_back("wait"); }
  void EndWait() override { calls.push_back("end-wait"); }

  std::vector<std::string> calls;
  std::vector<CGalleryBitmap*> images;
  std::vector<std::size_t> imagesAtOpen;
  std::vector<std::size_t> bytesAtClose;
  CGalleryManager* shown = nullptr;
  int pickerResult = 1;
  std::string pickName;
  bool openSucceeds = true;
  bool pickerWasOpenWhileBrowserOpen = false;
};

class GalleryWindowTest : public GalleryFixture {
 protected:
  // The connection is closed before the folder is replaced and opened again on the seeded one. The
  // first number given to the seeding, 7, is the image count the tests below rely on.
  void SetUp() override {
    GalleryFixture::SetUp();
    m_conn.Close();
    fs::remove_all(m_app / "Gallery");
    std::string error;
    ASSERT_TRUE(galgen::SeedLargeGallery(m_app / "Gallery", 7, 2, 3, error)) << error;
    m_db = m_conn.Open(MakeConnectString(GALLERY_DSN));
    ASSERT_NE(m_db, nullptr);
    m_host = std::make_shared<CRecordingHost>();
    SetGalleryWindowHost(m_host);
  }
  // The base fixture goes first, while the host is still registered, so a close asked for during
  // its teardown can still reach the host.
  void TearDown() override {
    GalleryFixture::TearDown();
    SetGalleryWindowHost(nullptr);
  }
  // Makes the manager when there is none, as after DestroyInstance. Pointers taken from an earlier
  // call must not be used past that point.
  CGalleryManager* Manager() { return CGalleryManager::GetInstance(true); }

  std::shared_ptr<CRecordingHost> m_host;
};

// Three calls in a row take the three paths of a toggle: load and open, close, then an open that
// fails. The wait pair appears once in the list because the second call has nothing left to load.
TEST_F(GalleryWindowTest, ShowLoadsTheGalleryAndTogglesTheBrowser) {
  CGalleryManager* m = Manager();
  ASSERT_FALSE(m->IsInitialized());
  EXPECT_EQ(m->Show(false), 1);
  EXPECT_TRUE(m->IsInitialized());
  EXPECT_TRUE(m->IsWindowOpen());
  ASSERT_EQ(m_host->imagesAtOpen.size(), 1u);
  EXPECT_EQ(m_host->imagesAtOpen[0], 7u);
  // The second call closes it and answers 1 too.
  EXPECT_EQ(m->Show(false), 1);
  EXPECT_FALSE(m->IsWindowOpen());
  EXPECT_EQ(m_host->calls, (std::vector<std::string>{"wait", "end-wait", "open", "close"}));
  // A browser that cannot be made leaves the window closed.
  m_host->openSucceeds = false;
  // A host that fails to open gives 0, which callers can tell from the -1 for a missing host or
  // gallery.
  EXPECT_EQ(m->Show(false), 0);
  EXPECT_FALSE(m->IsWindowOpen());
  // Closing with no window open does not reach the host.
  m_host->calls.clear();
  m->CloseWindow();
  EXPECT_TRUE(m_host->calls.empty());
}

TEST_F(GalleryWindowTest, TheWindowTellsTheManagerWhenItIsGone) {
  CGalleryManager* m = Manager();
  ASSERT_EQ(m->Show(false), 1);
  // Plays a window that went away by itself: the manager drops its open state without asking the
  // host to close. The host's image list is still filled, so a close after the managers are gone
  // would read dead pointers.
  m->ClearWindow();
  EXPECT_FALSE(m->IsWindowOpen());
  // A closed window is not closed again.
  m_host->calls.clear();
  CGalleryManager::DestroyInstance();
  EXPECT_TRUE(m_host->calls.empty());
}

TEST_F(GalleryWindowTest, ThePickerClosesTheBrowserAndGivesItsResult) {
  CGalleryManager* m = Manager();
  ASSERT_EQ(m->Show(false), 1);
  // The name is held as a string of its own, so the later comparison does not depend on the bitmap
  // object.
  const std::string name = m->GetBitmapManager()->GetBitmaps().GetAt(2)->GetFileName();
  m_host->pickName = name;
  m_host->calls.clear();
  EXPECT_EQ(m->Show(true), 1);
  EXPECT_EQ(m_host->calls, (std::vector<std::string>{"close", "picker"}));
  EXPECT_FALSE(m_host->pickerWasOpenWhileBrowserOpen);
  EXPECT_FALSE(m->IsWindowOpen());
  ASSERT_NE(m->GetSelectedBitmap(), nullptr);
  EXPECT_EQ(m->GetSelectedBitmap()->GetFileName(), name);
  // Cancel gives 2; a picker starts with nothing chosen.
  m_host->pickerResult = 2;
  // With no name to set, RunPicker leaves the selection alone. The null below therefore shows that
  // Show itself dropped the image chosen in the first run.
  m_host->pickName.clear();
  EXPECT_EQ(m->Show(true), 2);
  EXPECT_EQ(m->GetSelectedBitmap(), nullptr);
}

TEST_F(GalleryWindowTest, PickGalleryImageHandsBackACopy) {
  CGalleryManager* m = Manager();
  ASSERT_TRUE(m->Initialize());
  CGalleryBitmap* source = m->GetBitmapManager()->GetBitmaps().GetAt(1);
  // Copied now because source dies with the manager further down, while the comparison is made
  // again after that.
  const std::vector<std::uint8_t> bytes = source->GetBytes();
  m_host->pickName = source->GetFileName();
  std::unique_ptr<CImageSource> copy = PickGalleryImage(std::chrono::milliseconds(0));
  ASSERT_NE(copy, nullptr);
  // The cast brings both pointers to the same base type, so the test compares object identity;
  // equal bytes are checked separately.
  EXPECT_NE(copy.get(), static_cast<CImageSource*>(source));
  EXPECT_EQ(copy->GetBytes(), bytes);
  EXPECT_TRUE(IsGalleryPickerAvailable(std::chrono::milliseconds(0)));
  // The copy outlives the gallery.
  CGalleryManager::DestroyInstance();
  EXPECT_EQ(copy->GetBytes(), bytes);
  EXPECT_EQ(PickGalleryImage(std::chrono::milliseconds(0)), nullptr);
  EXPECT_FALSE(IsGalleryPickerAvailable(std::chrono::milliseconds(0)));

  // A new manager is needed here, or the two nulls below would come from the missing gallery and
  // not from the cancel and the unknown name.
  Manager();
  m_host->pickerResult = 2;
  EXPECT_EQ(PickGalleryImage(std::chrono::milliseconds(0)), nullptr);
  m_host->pickerResult = 1;
  // The picker reports success this time, but no image bears the name, so there is nothing to
  // copy.
  m_host->pickName = "no-such-file.png";
  EXPECT_EQ(PickGalleryImage(std::chrono::milliseconds(0)), nullptr);
}

TEST_F(GalleryWindowTest, WithoutAHostOrAGalleryShowFails) {
  SetGalleryWindowHost(nullptr);
  CGalleryManager* m = Manager();
  // No host is registered, so this call leaves nothing in the recorded list that is compared at
  // the end.
  EXPECT_EQ(m->Show(false), -1);
  EXPECT_FALSE(m->IsWindowOpen());
  SetGalleryWindowHost(m_host);
  CGalleryManager::DestroyInstance();
  m_conn.Close();
  // The database file is removed after both the manager and the test's own connection have let go
  // of it. The next manager then finds no gallery.
  fs::remove(DbFile());
  CGalleryManager* none = Manager();
  EXPECT_FALSE(none->IsAvailable());
  EXPECT_EQ(none->Show(false), -1);
  // The picker path fails in the same way as the browser path, before RunPicker is reached: the
  // list below holds no "picker".
  EXPECT_EQ(none->Show(true), -1);
  // Only the wait cursor of the failed loads: no window was made.
  EXPECT_EQ(m_host->calls,
            (std::vector<std::string>{"wait", "end-wait", "wait", "end-wait"}));
}

TEST_F(GalleryWindowTest, DestroyClosesTheBrowserBeforeTheManagersGo) {
  CGalleryManager* m = Manager();
  ASSERT_EQ(m->Show(false), 1);
  m_host->calls.clear();
  CGalleryManager::DestroyInstance();
  EXPECT_EQ(m_host->calls, std::vector<std::string>{"close"});
  ASSERT_EQ(m_host->bytesAtClose.size(), 1u);
  // A sum above zero means the images were still there and readable when the close arrived.
  EXPECT_GT(m_host->bytesAtClose[0], 0u);
  EXPECT_EQ(m_host->shown, nullptr);
  // Asking with false does not make a manager, so null proves the old one is gone.
  EXPECT_EQ(CGalleryManager::GetInstance(false, std::chrono::milliseconds(0)), nullptr);
}

TEST_F(GalleryWindowTest, AMergeReopensAnOpenBrowserOnTheNewManager) {
  // An archive of this very gallery: merging it doubles the images.
  CGalleryManager* m = Manager();
  ASSERT_TRUE(m->Initialize());
  const fs::path archive = m_app.parent_path() / "window-test.gef";
  // The archive lies outside the gallery folder that SetUp clears, so one left by an earlier run
  // is removed here.
  fs::remove(archive);
  ASSERT_TRUE(m->ExportGallery(archive.string()));
  ASSERT_EQ(m->Show(false), 1);
  m_host->calls.clear();

  ASSERT_TRUE(m->MergeGallery(archive.string()));
  // The merge puts a new manager in place, so m is not used from here on and the current one is
  // fetched again.
  CGalleryManager* fresh = CGalleryManager::GetInstance(false, std::chrono::milliseconds(0));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(m_host->calls, (std::vector<std::string>{"close", "open"}));
  EXPECT_EQ(m_host->shown, fresh);
  EXPECT_TRUE(fresh->IsWindowOpen());
  // Clearing calls did not clear this list: entry 0 is the first open with 7 images, entry 1 the
  // reopen with 7 + 7 = 14.
  ASSERT_EQ(m_host->imagesAtOpen.size(), 2u);
  EXPECT_EQ(m_host->imagesAtOpen[1], 14u);

  // Without an open browser a replace opens none.
  fresh->CloseWindow();
  // Cleared after CloseWindow, so that its "close" does not count against the replace.
  m_host->calls.clear();
  ASSERT_TRUE(fresh->ReplaceGallery(archive.string()));
  EXPECT_EQ(m_host->calls, std::vector<std::string>{});
  EXPECT_FALSE(CGalleryManager::GetInstance(false, std::chrono::milliseconds(0))->IsWindowOpen());
}

TEST_F(GalleryWindowTest, DragKindsFollowTheModifierKeys) {
  CGalleryManager* m = Manager();
  ASSERT_TRUE(m->Initialize());
  CGalleryBitmap* image = m->GetBitmapManager()->GetBitmaps().GetAt(0);
  // Checked first because front() on an empty list is undefined.
  ASSERT_FALSE(m->GetButtonManager()->GetButtons().empty());
  CGalleryButton* button = m->GetButtonManager()->GetButtons().front().get();
  // The modifiers are given in the order Shift, Alt, Ctrl. An image reacts to Shift alone; for a
  // button Alt wins over Shift, so Alt+Shift moves it where Shift by itself takes the appearance.
  // Ctrl changes neither kind.
  struct Case {
    const char* keys;
    tagDragModifiers mods;
    int bitmapKind;
    int buttonKind;
  };
  const Case cases[] = {
      {"none", {}, DRAG_GALLERY_BITMAP, DRAG_GALLERY_BUTTON},
      {"Shift", {true, false, false}, DRAG_MOVE_GALLERY_BITMAP, DRAG_GALLERY_BUTTON_APPEARANCE},
      {"Alt", {false, true, false}, DRAG_GALLERY_BITMAP, DRAG_MOVE_GALLERY_BUTTON},
      {"Ctrl", {false, false, true}, DRAG_GALLERY_BITMAP, DRAG_GALLERY_BUTTON},
      {"Alt+Shift", {true, true, false}, DRAG_MOVE_GALLERY_BITMAP, DRAG_MOVE_GALLERY_BUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto b = image->GetDragObject(c.mods);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_operation, c.bitmapKind);
    // The payload points at the gallery's own image, not at a copy, so it depends on the manager
    // staying alive.
    EXPECT_EQ(b->m_bitmap, image);
    auto u = button->GetDragObject(c.mods);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->m_operation, c.buttonKind);
    EXPECT_EQ(u->m_button, button);
    // A drop target's copy keeps the kind and the gallery object.
    auto clone = u->Clone();
    // The cast gives null if cloning lost the derived type, and the button pointer with it.
    auto* typed = dynamic_cast<CGalButtonOleDragObject*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_button, button);
    EXPECT_EQ(typed->m_operation, c.buttonKind);
  }
}

}  // namespace
