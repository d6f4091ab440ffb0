// The image codec writes each kind with its encoder and refuses the others
// without touching the file.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "misc/imagecodec/ImageCodec.h"

namespace fs = std::filesystem;

namespace {

class ImageCodecTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wxInitialize(); }
  static void TearDownTestSuite() {
    // The codec instance goes before wxWidgets is shut down, so that it does not outlive the
    // library whose images it handles.
    CImageCodec::DestroyInstance();
    wxUninitialize();
  }
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    dir = fs::path(home ? home : "/tmp") / "imagecodec";
    // Each test starts with an empty directory, so a file found later was written by that test.
    // Runs sharing the same home at the same time would delete each other's files.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Unequal sides would show a swap of width and height, and 13 pixels of 3 bytes make 39, so
    // BMP rows need padding to 40.
    image.Create(13, 7);
    image.SetRGB(wxRect(0, 0, 13, 7), 200, 40, 10);
  }
  fs::path dir;
  wxImage image;
};

TEST_F(ImageCodecTest, EveryKindWithAnEncoderWritesAFileThatReadsBackWithItsSize) {
  struct Case {
    int kind;
    const char* name;
    wxBitmapType type;
  } cases[] = {{1, "a.bmp", wxBITMAP_TYPE_BMP},
               {2, "a.png", wxBITMAP_TYPE_PNG},
               {3, "a.gif", wxBITMAP_TYPE_GIF},
               {4, "a.jpg", wxBITMAP_TYPE_JPEG},
               {6, "a.tif", wxBITMAP_TYPE_TIFF}};
  CImageCodec* codec = CImageCodec::GetInstance();
  ASSERT_GT(codec->GetEncoderCount(), 0);
  for (const Case& c : cases) {
    const fs::path file = dir / c.name;
    ASSERT_TRUE(codec->SaveImage(image, c.kind, file.string())) << c.name;
    wxImage back;
    // The type is given explicitly, so a file holding another format than its name says fails to
    // load.
    ASSERT_TRUE(back.LoadFile(file.string(), c.type)) << c.name;
    EXPECT_EQ(back.GetWidth(), 13) << c.name;
    EXPECT_EQ(back.GetHeight(), 7) << c.name;
  }
}

TEST_F(ImageCodecTest, KindsWithoutAnEncoderFailWithoutTouchingTheFile) {
  CImageCodec* codec = CImageCodec::GetInstance();
  for (int kind : {0, 5, 7, -1}) {
    const fs::path file = dir / ("k" + std::to_string(kind));
    // The temporary stream closes at the end of this statement, so the old text is in the file
    // before SaveImage runs.
    std::ofstream(file) << "old";
    EXPECT_FALSE(codec->SaveImage(image, kind, file.string())) << kind;
    std::ifstream in(file);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old") << kind;
  }
  EXPECT_EQ(CImageCodec::MimeTypeOf(4), "image/jpeg");
  EXPECT_FALSE(codec->SaveImage(wxImage(), 2, (dir / "empty.png").string()));
  // A missing parent directory makes the save fail.
  EXPECT_FALSE(codec->SaveImage(image, 2, (dir / "missing" / "x.png").string()));
}

TEST_F(ImageCodecTest, EightBitPathBytesReachTheFileSystemAsTheirCharacters) {
  // "caf\xE9.png": not UTF-8; the byte 0xE9 becomes the character U+00E9.
  const std::string path = (dir / "caf").string() + "\xE9.png";
  ASSERT_TRUE(CImageCodec::GetInstance()->SaveImage(image, 2, path));
  // 0xC3 0xA9 is the UTF-8 form of U+00E9, the character that the single byte 0xE9 was turned
  // into.
  EXPECT_TRUE(fs::exists(dir / "caf\xC3\xA9.png"));
  // A UTF-8 path stands for itself.
  ASSERT_TRUE(CImageCodec::GetInstance()->SaveImage(image, 2, (dir / "\xC3\xBC.png").string()));
  EXPECT_TRUE(fs::exists(dir / "\xC3\xBC.png"));
}

}  // namespace
