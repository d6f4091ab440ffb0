#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"

using namespace modeltest;

namespace {

TEST(ImageSource, TypeAndSizeFromHeaders) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 12, 0, 34, 0, 0, 0};
  std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4,  0, 0,  0xFF,
                                    0xC0, 0,    11,   8,    0, 50, 0, 70, 3};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int type;
    int width, height;
  };
  const Case cases[] = {
      {"bmp24", MakeBmp(5, 3, 24, 0), IMAGETYPE_BMP, 5, 3},
      {"bmp16", MakeBmp(2, 2, 16, 0x7C00), IMAGETYPE_BMP, 2, 2},
      {"png", MakePngHeader(640, 480), IMAGETYPE_PNG, 640, 480},
      {"gif", gif, IMAGETYPE_GIF, 12, 34},
      {"jpeg", jpeg, IMAGETYPE_JPEG, 70, 50},
  };
  for (const Case& c : cases) {
    CImageSource s;
    ASSERT_TRUE(s.LoadFromBytes(c.bytes)) << c.name;
    EXPECT_EQ(s.GetImageType(), c.type) << c.name;
    EXPECT_EQ(s.GetSize(), (tagDimension{c.width, c.height})) << c.name;
    EXPECT_TRUE(s.IsValid());
  }
}

TEST(ImageSource, UnsupportedAndDamagedDataIsInvalidWithALogLine) {
  LogCapture log;
  std::vector<std::uint8_t> truncatedBmp = MakeBmp(50, 50, 24, 0);
  truncatedBmp.resize(200);
  std::vector<std::uint8_t> hugeBmp = MakeBmp(1, 1, 24, 0);
  hugeBmp[18] = 0xFF, hugeBmp[19] = 0xFF, hugeBmp[20] = 0xFF, hugeBmp[21] = 0x7F;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"wmf", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, "WMF images are not supported"},
      {"icon", {0, 0, 1, 0, 1, 0}, "Icon images are not supported"},
      {"tiff", {'I', 'I', 42, 0, 8, 0}, "TIFF images are not supported"},
      {"truncated bmp", truncatedBmp, "Image data not recognised"},
      {"bmp larger than its file", hugeBmp, "Image data not recognised"},
      {"empty", {}, "Image data not recognised"},
  };
  for (const Case& c : cases) {
    CImageSource s;
    EXPECT_FALSE(s.LoadFromBytes(c.bytes)) << c.name;
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(s.GetImageType(), IMAGETYPE_UNKNOWN);
    EXPECT_GE(log.Count(c.logged), 1) << c.name;
  }
}

TEST(ImageSource, EqualityIsByBytes) {
  CImageSource a, b, c, empty1, empty2;
  a.LoadFromBytes(MakeBmp(4, 4, 24, 0x123456));
  b.LoadFromBytes(MakeBmp(4, 4, 24, 0x123456));
  c.LoadFromBytes(MakeBmp(4, 4, 24, 0x123457));
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_FALSE(a.IsEqual(c));
  EXPECT_FALSE(empty1.IsEqual(empty2));
  CImageSource copy;
  copy.CopyFrom(a);
  EXPECT_TRUE(copy.IsEqual(a));
  copy.CopyFrom(empty1);
  EXPECT_FALSE(copy.IsValid());
}

TEST(ImageSource, SixteenBitBmpIsWrittenAsTwentyFourBit) {
  // Pure red in RGB 555 is 0x7C00.
  CImageSource s;
  ASSERT_TRUE(s.LoadFromBytes(MakeBmp(3, 2, 16, 0x7C00)));
  std::filesystem::path out = TestHome() / "img" / "red.bmp";
  std::filesystem::create_directories(out.parent_path());
  ASSERT_TRUE(s.SaveToFile(out));
  CImageSource back;
  ASSERT_TRUE(back.LoadFromFile(out));
  EXPECT_EQ(back.GetBitsPerPixel(), 24);
  EXPECT_EQ(back.GetSize(), (tagDimension{3, 2}));
  const auto& bytes = back.GetBytes();
  ASSERT_GE(bytes.size(), 57u);
  EXPECT_EQ(bytes[54], 0);    // blue
  EXPECT_EQ(bytes[55], 0);    // green
  EXPECT_EQ(bytes[56], 255);  // red
  EXPECT_FALSE(std::filesystem::exists(out.string() + ".tmp"));
  CImageSource invalid;
  EXPECT_FALSE(invalid.SaveToFile(TestHome() / "img" / "none.bmp"));
  EXPECT_FALSE(std::filesystem::exists(TestHome() / "img" / "none.bmp"));
}

TEST(ImageSource, FitSize) {
  EXPECT_EQ(CImageSource::FitSize(200, 100, 50, 50), (tagDimension{50, 25}));
  EXPECT_EQ(CImageSource::FitSize(100, 200, 50, 50), (tagDimension{25, 50}));
  EXPECT_EQ(CImageSource::FitSize(30, 30, 50, 50), (tagDimension{50, 50}));
  EXPECT_EQ(CImageSource::FitSize(0, 30, 50, 50), (tagDimension{0, 0}));
}

TEST(ImageProperty, FileNamesAndTransparencyAtSave) {
  CDataManager m;
  CImageSource png, jpg;
  png.LoadFromBytes(MakePngHeader(4, 4));
  std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 5, 0, 5, 3};
  ASSERT_TRUE(jpg.LoadFromBytes(jpeg));
  tagTransparency bitmap;
  bitmap.kind = TRANSPARENCY_BITMAP;
  CImageProperty* p1 = m.AddImageUse(m.AddImageSourceCopy(&png), bitmap);
  CImageProperty* p2 = m.AddImageUse(m.AddImageSourceCopy(&jpg), bitmap);
  EXPECT_EQ(m.AddImageUse(p1->GetImageSource(), bitmap), p1);
  p1->PrepareSave();
  p2->PrepareSave();
  EXPECT_EQ(p1->GetFileName(), ".\\Bitmaps\\Bitmap_id1.png");
  EXPECT_EQ(p1->GetTransparencyType(), TRANSPARENCY_BITMAP);
  EXPECT_EQ(p2->GetFileName(), ".\\Bitmaps\\Bitmap_id2.bmp");
  EXPECT_EQ(p2->GetTransparencyType(), TRANSPARENCY_NONE);
  p1->SetTransparencyIndex(200);
  EXPECT_EQ(p1->GetTransparencyIndex(), 15);
  p1->SetTransparencyIndex(-1);
  EXPECT_EQ(p1->GetTransparencyIndex(), -1);
  // Nothing uses the sources: compaction frees both properties and sources.
  m.Compact();
  EXPECT_EQ(m.GetImageCount(), 2);  // marked used by AddImageUse
  m.PrepareSave();
  m.Compact();
  EXPECT_EQ(m.GetImageCount(), 0);
  EXPECT_EQ(m.GetImageSourceCount(), 0);
}

TEST(ImageProperty, NamesLeavingTheProjectFolderAreRefused) {
  LogCapture log;
  CDataManager m;
  std::filesystem::path folder = TestHome() / "proj";
  WriteFile(folder / "Bitmaps" / "ok.bmp", MakeBmp(2, 2, 24, 0));
  WriteFile(TestHome() / "secret.bmp", MakeBmp(2, 2, 24, 0));
  m.SetLoadedFolder(folder.string());
  struct Case {
    const char* name;
    bool loads;
  };
  const std::string absolute = (TestHome() / "secret.bmp").string();
  const Case cases[] = {
      {".\\Bitmaps\\ok.bmp", true},
      {"./Bitmaps/ok.bmp", true},
      {"Bitmaps\\ok.bmp", true},
      {"..\\secret.bmp", false},
      {".\\Bitmaps\\..\\..\\secret.bmp", false},
      {absolute.c_str(), false},
      {"C:\\secret.bmp", false},
      {"", false},
  };
  for (const Case& c : cases) {
    CImageProperty* p = m.CreateImageProperty();
    p->SetFileName(c.name);
    EXPECT_EQ(p->LoadImage(), c.loads) << c.name;
    EXPECT_EQ(p->GetImageSource() != nullptr, c.loads) << c.name;
    delete p;
  }
  EXPECT_GE(log.Count("leaves the project folder"), 4);
}

}  // namespace

namespace {

TEST(ImageSource, OtherFormatsAreWrittenAsBmpOnlyThroughAnEncoder) {
  LogCapture log;
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0};
  CImageSource s;
  ASSERT_TRUE(s.LoadFromBytes(gif));
  std::filesystem::path out = TestHome() / "img" / "anim.bmp";
  std::filesystem::create_directories(out.parent_path());
  std::filesystem::remove(out);
  EXPECT_FALSE(s.SaveToFile(out, true));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(log.Count("Cannot convert gif image to BMP"), 1);
  CImageSource::SetBmpEncoder(
      [](const std::vector<std::uint8_t>&) { return MakeBmp(2, 2, 24, 5); });
  EXPECT_TRUE(s.SaveToFile(out, true));
  CImageSource back;
  ASSERT_TRUE(back.LoadFromFile(out));
  EXPECT_EQ(back.GetImageType(), IMAGETYPE_BMP);
  CImageSource::SetBmpEncoder(nullptr);
  // Without conversion the bytes are written as they are.
  EXPECT_TRUE(s.SaveToFile(out, false));
  ASSERT_TRUE(back.LoadFromFile(out));
  EXPECT_EQ(back.GetImageType(), IMAGETYPE_GIF);
}

}  // namespace
