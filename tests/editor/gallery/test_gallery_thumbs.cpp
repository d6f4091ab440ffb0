// Thumbnails of the gallery's image list made ahead on the loader's thread:
// the same pictures as made at once, requests taken over by the list, and
// the browser paged through by keys (real key presses) drawing thumbnails
// the loader made.
// Runs under a virtual display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/init.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "FailOnWxAssert.h"
#include "gallery/core/GalleryHost.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/tools/GallerySeed.h"
#include "gallery/tools/ImageGen.h"
#include "gallery/tools/OdbcSandbox.h"
#include "gallery/ui/GalleryThumbs.h"
#include "gallery/ui/GalleryWindow.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/ImageStatic.h"
#include "model/datamodel/ImageSource.h"

namespace fs = std::filesystem;
using namespace gallery;
using namespace std::chrono_literals;

namespace {

template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Lets the windows handle what is queued for a moment.
void Settle() {
  WaitFor([] { return false; }, 100ms);
}

std::unique_ptr<CImageSource> Picture(int w, int h, int seed) {
  auto image = std::make_unique<CImageSource>();
  EXPECT_TRUE(image->LoadFromBytes(galgen::MakeBmp(w, h, [seed](int x, int y) {
    return galgen::Rgba{static_cast<std::uint8_t>(seed * 40 + x * 3),
                        static_cast<std::uint8_t>(y * 5 + seed), static_cast<std::uint8_t>(x ^ y),
                        255};
  })));
  return image;
}

bool SameImage(const wxImage& a, const wxImage& b) {
  if (a.IsOk() != b.IsOk()) return false;
  if (!a.IsOk()) return true;
  if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha()) return false;
  const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
  return std::equal(a.GetData(), a.GetData() + 3 * n, b.GetData()) &&
         (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + n, b.GetAlpha()));
}

}  // namespace

TEST(GalleryThumbnails, TheLoaderMakesTheSamePicturesAsMadeAtOnce) {
  EnsureImageHandlers();
  // Smaller, larger, wider and taller than the box, and one of its size.
  const struct { int w, h; } sizes[] = {{80, 80}, {12, 9}, {200, 40}, {30, 150}, {64, 40}};
  std::vector<std::unique_ptr<CImageSource>> pictures;
  for (int i = 0; i < 5; ++i) pictures.push_back(Picture(sizes[i].w, sizes[i].h, i));
  CThumbnailLoader loader;
  for (int i = 0; i < 5; ++i) loader.Request(i, *pictures[static_cast<size_t>(i)], 64, 40);
  loader.Request(2, *pictures[0], 64, 40);  // already asked for: skipped
  ASSERT_TRUE(WaitFor([&] { return loader.GetMadeCount() == 5; }));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const CImageSource& source = *pictures[static_cast<size_t>(i)];
    wxImage made;
    ASSERT_TRUE(loader.Take(i, made));
    EXPECT_TRUE(SameImage(made, MakeThumbImage(source.GetBytes(), 64, 40)));
    EXPECT_LE(made.GetWidth(), 64);
    EXPECT_LE(made.GetHeight(), 40);
    EXPECT_FALSE(loader.Take(i, made)) << "a thumbnail is taken once";
  }
  // The bytes of something that is no picture are not asked for.
  CImageSource broken;
  EXPECT_FALSE(broken.LoadFromBytes({'n', 'o', 'p', 'e', 0, 1, 2, 3}));
  loader.Request(9, broken, 64, 40);
  EXPECT_FALSE(loader.IsRequested(9));
}

TEST(GalleryThumbnails, TakingOverClearingAndCancelling) {
  EnsureImageHandlers();
  std::vector<std::unique_ptr<CImageSource>> pictures;
  for (int i = 0; i < 40; ++i) pictures.push_back(Picture(300, 300, i));
  CThumbnailLoader loader;
  for (int i = 0; i < 40; ++i) loader.Request(i, *pictures[static_cast<size_t>(i)], 50, 50);
  // The list makes the last one itself: the loader forgets it.
  wxImage picture;
  if (!loader.Take(39, picture)) {
    EXPECT_FALSE(loader.IsRequested(39));
  }
  // The list jumps elsewhere: what is queued is not made.
  loader.CancelQueued();
  ASSERT_TRUE(WaitFor([&] { return loader.IsIdle(); }));
  const int made = loader.GetMadeCount();
  EXPECT_LT(made, 39);
  int requested = 0;
  for (int i = 0; i < 40; ++i) requested += loader.IsRequested(i);
  EXPECT_EQ(requested, made) << "only the made ones stay asked for";

  // Asked again after a cancel, and cleared: nothing stays to be taken.
  loader.Request(20, *pictures[20], 50, 50);
  EXPECT_TRUE(loader.IsRequested(20));
  ASSERT_TRUE(WaitFor([&] { return loader.GetMadeCount() > made; }));
  loader.Clear();
  EXPECT_FALSE(loader.IsRequested(20));
  EXPECT_FALSE(loader.Take(20, picture));
  // Queued work is dropped when the loader goes (the list closes).
  for (int i = 0; i < 40; ++i) loader.Request(i, *pictures[static_cast<size_t>(i)], 50, 50);
}

namespace {

class CTestHost : public CGalleryHost {
 public:
  explicit CTestHost(fs::path app) : m_app(std::move(app)) {}
  fs::path GetAppPath() override { return m_app; }

 private:
  fs::path m_app;
};

// Gives the browser the keyboard (a window manager would on a click; the
// virtual display has none) and clicks the list's first row, as a reader
// starts.
void ClickFirstRow(wxTopLevelWindow* window, wxVListBox* list) {
  window->Raise();
  WaitFor([window] { return window->IsActive(); }, 2s);
  const wxRect row = list->GetItemRect(0);
  wxUIActionSimulator sim;
  sim.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2)));
  Settle();
  sim.MouseClick();
  WaitFor([list] { return list->GetSelection() == 0; }, 5s);
}

// A real key press; the list has handled it once `handled` holds.
template <class Handled>
void PressKey(int key, Handled handled) {
  wxUIActionSimulator sim;
  sim.Char(key);
  WaitFor(handled, 5s);
  Settle();
}

}  // namespace

TEST(GalleryThumbnails, PagingThroughTheImagesDrawsThumbnailsMadeAhead) {
  const fs::path root =
      fs::temp_directory_path() / ("kp_gallery_thumbs_" + std::to_string(::getpid()));
  const fs::path app = root / "app";
  fs::remove_all(root);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  CEditorRegistry::SetRegistryFile(root / "config" / "registry.ini");
  galgen::SetUpPrivateOdbc(root / "odbc", app);
  SetGalleryHost(std::make_shared<CTestHost>(app));
  std::string error;
  ASSERT_TRUE(galgen::SeedLargeGallery(app / "Gallery", 160, 4, 4, error)) << error;
  InstallGalleryWindow([]() -> wxWindow* { return nullptr; });
  CGalleryManager* m = CGalleryManager::GetInstance(true);
  ASSERT_TRUE(m->Initialize());
  m->Show(false);
  CGalleryPropSheet* sheet = GetGalleryBrowser();
  ASSERT_NE(sheet, nullptr);
  // Fresh settings open the browser on the images.
  ASSERT_EQ(sheet->GetBookCtrl()->GetCurrentPage(), sheet->GetBitmapPage());
  CODBitmapsListBox* list = sheet->GetBitmapPage()->GetList();
  ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() == 160 && list->GetDecodeCount() > 0; }));
  ClickFirstRow(sheet, list);
  ASSERT_EQ(list->GetSelection(), 0);
  ASSERT_TRUE(list->HasFocus());

  // Page Down to the end, waiting on each screen as a reader does.
  const CThumbnailLoader& loader = list->GetLoader();
  const int firstScreen = static_cast<int>(list->GetVisibleRowsEnd() - list->GetVisibleRowsBegin());
  ASSERT_GT(firstScreen, 1);
  size_t pages = 0;
  while (list->GetVisibleRowsEnd() < list->GetItemCount() && pages < 200) {
    ASSERT_TRUE(WaitFor([&] { return loader.IsIdle(); }));
    const size_t before = list->GetVisibleRowsBegin();
    PressKey(WXK_PAGEDOWN, [&] { return list->GetVisibleRowsBegin() != before; });
    ASSERT_GE(list->GetVisibleRowsBegin(), before) << "Page Down never scrolls up";
    ++pages;
  }
  EXPECT_EQ(list->GetVisibleRowsEnd(), list->GetItemCount());
  EXPECT_GT(pages, 3u);
  // Every image was shown and made once; after the first screen the loader
  // had made them before they showed.
  EXPECT_EQ(list->GetDecodeCount(), 160);
  EXPECT_GE(loader.GetMadeCount(), 160 - 2 * firstScreen);
  // Back to the top draws what is made already.
  const int decodes = list->GetDecodeCount();
  PressKey(WXK_HOME, [&] { return list->GetVisibleRowsBegin() == 0; });
  EXPECT_EQ(list->GetVisibleRowsBegin(), 0u);
  EXPECT_EQ(list->GetDecodeCount(), decodes);

  m->Show(false);  // closes the browser
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  CGalleryManager::DestroyInstance();
  SetGalleryWindowHost(nullptr);
  std::error_code ec;
  fs::remove_all(root, ec);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  wxtest::FailOnToolkitAssertions();
  wxInitAllImageHandlers();
  const int result = RUN_ALL_TESTS();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
