/*
 * Tests how images are recognised, refused, converted and saved, and how image properties name and
 * find their files in a project. Most cases build bytes in memory or read a fixture, load them
 * into a CImageSource, save under the test home and load the result into a second source to
 * examine its header and pixels. Refusals are checked through the return value, the state left
 * behind and text held by a LogCapture that is created before the loads. The later property tests
 * go through CDataManager, where the order of PrepareSave and Compact decides what is kept.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ModelTestUtil.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"

using namespace modeltest;

namespace {

// A file that can't be opened yields an empty vector, not an error, so a wrong fixture path shows
// up later as a failed load.
std::vector<std::uint8_t> Fixture(const char* name) {
  std::ifstream in(std::filesystem::path(KP_MODEL_IMAGES) / name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageSource, TypeAndSizeFromHeaders) {
  std::vector<std::uint8_t> gif = Fixture("animated.gif");
  std::vector<std::uint8_t> jpeg = Fixture("baseline.jpg");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int type;
    int width, height;
  };
  // Width and height differ in four of the five cases, so a reader that swaps them fails.
  const Case cases[] = {
      {"bmp24", MakeBmp(5, 3, 24, 0), IMAGETYPE_BMP, 5, 3},
      {"bmp16", MakeBmp(2, 2, 16, 0x7C00), IMAGETYPE_BMP, 2, 2},
      {"png", MakePngHeader(640, 480), IMAGETYPE_PNG, 640, 480},
      {"gif", gif, IMAGETYPE_GIF, 16, 8},
      {"jpeg", jpeg, IMAGETYPE_JPEG, 16, 8},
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
  // A 50 x 50 picture at 24 bits needs rows of 152 bytes, 7654 bytes with the headers. Cutting it
  // to 200 keeps the headers whole but loses nearly all pixels, so the header alone must not be
  // enough to accept it.
  std::vector<std::uint8_t> truncatedBmp = MakeBmp(50, 50, 24, 0);
  truncatedBmp.resize(200);
  std::vector<std::uint8_t> hugeBmp = MakeBmp(1, 1, 24, 0);
  // Bytes 18 to 21 hold the width, low byte first, which makes it 0x7FFFFFFF. A row size worked
  // out in 32 bits would overflow, and the file still holds only one pixel.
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
    // At least one, not exactly one, because three cases share a message and the capture lives
    // across the whole loop.
    EXPECT_GE(log.Count(c.logged), 1) << c.name;
  }
}

// The pictures of a and c differ only in the lowest bit of the colour. Two empty sources do not
// count as equal, and copying from an empty source clears what the target held.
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
  // 54 header bytes plus the first pixel's three, stored as blue, green, red.
  ASSERT_GE(bytes.size(), 57u);
  EXPECT_EQ(bytes[54], 0);    // blue
  EXPECT_EQ(bytes[55], 0);    // green
  EXPECT_EQ(bytes[56], 255);  // red
  EXPECT_FALSE(std::filesystem::exists(out.string() + ".tmp"));
  CImageSource invalid;
  // The img folder already exists here, so the refusal comes from the source having no image and
  // not from a missing directory.
  EXPECT_FALSE(invalid.SaveToFile(TestHome() / "img" / "none.bmp"));
  EXPECT_FALSE(std::filesystem::exists(TestHome() / "img" / "none.bmp"));
}

// A bottom-up 16-bit BMP with colour masks after the 40-byte header, every
// pixel the given value; 2 x 3 pixels make the 78-byte file.
std::vector<std::uint8_t> MakeBitfieldsBmp(std::uint32_t red, std::uint32_t green,
                                           std::uint32_t blue, std::uint16_t pixel) {
  const int width = 2, height = 3;
  // 14 bytes of file header, 40 of info header and 12 of masks put the pixels at 66. Two 16-bit
  // pixels fill a 4-byte row exactly, so no padding is needed.
  std::vector<std::uint8_t> b(66 + 4 * height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 66);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;
  b[28] = 16;
  // Compression 3 announces that three colour masks follow the header; without it they would not
  // be read as masks.
  put32(30, 3);
  put32(54, red);
  put32(58, green);
  put32(62, blue);
  for (std::size_t at = 66; at + 1 < b.size(); at += 2) {
    b[at] = static_cast<std::uint8_t>(pixel);
    b[at + 1] = static_cast<std::uint8_t>(pixel >> 8);
  }
  return b;
}

TEST(ImageSource, SixteenBitMasksAreCheckedBeforeConversion) {
  LogCapture log;
  struct Case {
    const char* name;
    std::uint32_t red, green, blue;
    bool valid;
    std::uint16_t pixel;                     // written into every pixel
    std::uint8_t outBlue, outGreen, outRed;  // expected after conversion
  };
  // The half red value 0x8000 gives 16 in a five-bit field, and 16 * 255 / 31 is 131.6, so 132
  // expects rounding up instead of cutting off. Each refused row breaks a rule: a mask must be
  // non-zero, lie within 16 bits, form one unbroken run and share no bit with another. 0xFC00 and
  // 0x07E0, for instance, share 0x0400.
  const Case cases[] = {
      {"565", 0xF800, 0x07E0, 0x001F, true, 0x07E0, 0, 255, 0},
      {"555", 0x7C00, 0x03E0, 0x001F, true, 0x001F, 255, 0, 0},
      {"565 half red", 0xF800, 0x07E0, 0x001F, true, 0x8000, 0, 0, 132},
      {"all bits", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false, 0, 0, 0, 0},
      {"full red only", 0xFFFFFFFF, 0, 0, false, 0, 0, 0, 0},
      {"zero green", 0xF800, 0, 0x001F, false, 0, 0, 0, 0},
      {"all zero", 0, 0, 0, false, 0, 0, 0, 0},
      {"overlapping", 0xFC00, 0x07E0, 0x001F, false, 0, 0, 0, 0},
      {"same mask twice", 0x7C00, 0x7C00, 0x001F, false, 0, 0, 0, 0},
      {"wider than the pixel", 0x1F0000, 0x07E0, 0x001F, false, 0, 0, 0, 0},
      {"top bit only", 0x80000000, 0x07E0, 0x001F, false, 0, 0, 0, 0},
      {"split run", 0xA800, 0x07E0, 0x001F, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The conversion is reached only when the check agrees, so a wrong
    // answer fails here instead of looping on the hostile mask.
    ASSERT_EQ(CImageSource::AreBmp16MasksValid(c.red, c.green, c.blue), c.valid) << c.name;
    std::vector<std::uint8_t> bmp = MakeBitfieldsBmp(c.red, c.green, c.blue, c.pixel);
    ASSERT_EQ(bmp.size(), 78u);
    std::vector<std::uint8_t> out = CImageSource::ConvertBmp16To24(bmp);
    CImageSource s;
    std::filesystem::path saved = TestHome() / "masks" / (std::string(c.name) + ".bmp");
    std::filesystem::create_directories(saved.parent_path());
    // Bad masks must be stopped at every entry: conversion returns nothing, loading fails, and
    // saving the unloaded source creates no file.
    if (!c.valid) {
      EXPECT_TRUE(out.empty()) << c.name;
      EXPECT_FALSE(s.LoadFromBytes(bmp)) << c.name;
      EXPECT_FALSE(s.SaveToFile(saved)) << c.name;
      EXPECT_FALSE(std::filesystem::exists(saved)) << c.name;
      continue;
    }
    // Two 24-bit pixels take 6 bytes, padded to 8 for each of the three rows.
    ASSERT_EQ(out.size(), 54u + 8u * 3u) << c.name;
    for (std::size_t y = 0; y < 3; ++y)
      for (std::size_t x = 0; x < 2; ++x) {
        // The pixel at x 1, y 1 starts at 54 + 8 + 3 = 65. Row order does not matter, since every
        // pixel has the same value.
        std::size_t at = 54 + 8 * y + 3 * x;
        EXPECT_EQ(out[at], c.outBlue) << c.name;
        EXPECT_EQ(out[at + 1], c.outGreen) << c.name;
        EXPECT_EQ(out[at + 2], c.outRed) << c.name;
      }
    ASSERT_TRUE(s.LoadFromBytes(bmp)) << c.name;
    EXPECT_TRUE(s.SaveToFile(saved)) << c.name;
    CImageSource back;
    ASSERT_TRUE(back.LoadFromFile(saved)) << c.name;
    EXPECT_EQ(back.GetBitsPerPixel(), 24) << c.name;
  }
  // Nine table rows are invalid and each must log at least once; more lines are allowed because a
  // row goes through both conversion and loading.
  EXPECT_GE(log.Count("16-bit BMP colour masks are invalid"), 9);
}

// The smaller of the two ratios is used for both sides: 200 x 100 into 50 x 50 scales by 0.25 to
// 50 x 25. Small pictures are enlarged to fill the box, and a zero side gives 0 x 0 instead of a
// division by zero.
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
  ASSERT_TRUE(jpg.LoadFromBytes(Fixture("baseline.jpg")));
  tagTransparency bitmap;
  bitmap.kind = TRANSPARENCY_BITMAP;
  CImageProperty* p1 = m.AddImageUse(m.AddImageSourceCopy(&png), bitmap);
  CImageProperty* p2 = m.AddImageUse(m.AddImageSourceCopy(&jpg), bitmap);
  // Asking again with the same source and transparency returns the existing property, so one
  // picture is not stored under two names.
  EXPECT_EQ(m.AddImageUse(p1->GetImageSource(), bitmap), p1);
  // PrepareSave settles the file name and transparency together. The PNG keeps its extension and
  // its bitmap transparency, while the JPEG is to be written as BMP and loses it.
  p1->PrepareSave();
  p2->PrepareSave();
  EXPECT_EQ(p1->GetFileName(), ".\\Bitmaps\\Bitmap_id1.png");
  EXPECT_EQ(p1->GetTransparencyType(), TRANSPARENCY_BITMAP);
  EXPECT_EQ(p2->GetFileName(), ".\\Bitmaps\\Bitmap_id2.bmp");
  EXPECT_EQ(p2->GetTransparencyType(), TRANSPARENCY_NONE);
  // An index above the range is limited to 15, but -1 is kept as it is.
  p1->SetTransparencyIndex(200);
  EXPECT_EQ(p1->GetTransparencyIndex(), 15);
  p1->SetTransparencyIndex(-1);
  EXPECT_EQ(p1->GetTransparencyIndex(), -1);
  // Nothing uses the sources: compaction frees both properties and sources.
  m.Compact();
  EXPECT_EQ(m.GetImageCount(), 2);  // marked used by AddImageUse
  // The first compaction kept both images because they were still marked. Preparing the save in
  // between makes the next one drop them, so p1 and p2 must not be used afterwards.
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
  // A loadable picture just outside the project folder, so names that lead to it are refused for
  // where they point and not because the file is missing.
  WriteFile(TestHome() / "secret.bmp", MakeBmp(2, 2, 24, 0));
  m.SetLoadedFolder(folder.string());
  struct Case {
    const char* name;
    bool loads;
  };
  const std::string absolute = (TestHome() / "secret.bmp").string();
  // Both slash styles are accepted and a leading dot is optional. The fifth name starts inside the
  // project, but its two parent steps climb from Bitmaps past proj to the test home, so looking
  // only at the start of a name would not catch it.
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
    // This test deletes each property itself, after its last use in the loop.
    CImageProperty* p = m.CreateImageProperty();
    p->SetFileName(c.name);
    EXPECT_EQ(p->LoadImage(), c.loads) << c.name;
    EXPECT_EQ(p->GetImageSource() != nullptr, c.loads) << c.name;
    delete p;
  }
  // Four refused names point outside the folder; the empty name is not needed to reach this count.
  EXPECT_GE(log.Count("leaves the project folder"), 4);
}

}  // namespace

namespace {

// The colour of one pixel of a BMP file the model wrote (24 or 32 bits a
// pixel, bottom-up): red, green, blue, alpha.
std::array<int, 4> BmpPixel(const std::vector<std::uint8_t>& b, int x, int y) {
  auto le = [&](std::size_t at) {
    // The top byte is made unsigned before the shift, because a value of 128 or more moved up 24
    // bits would not fit a signed int.
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                      (static_cast<std::uint32_t>(b[at + 3]) << 24));
  };
  const std::uint32_t offset = le(10), width = le(18), height = le(22), bpp = b[28];
  const std::size_t row = ((width * bpp + 31) / 32) * 4;
  // Rows are padded to a multiple of 4 bytes and stored from the bottom, while y counts from the
  // top. For 16 x 8 at 24 bits a row is 48 bytes, so pixel (2, 4) lies (8 - 1 - 4) * 48 + 2 * 3 =
  // 150 bytes after the pixel offset.
  const std::size_t at = offset + (height - 1 - static_cast<std::uint32_t>(y)) * row +
                         static_cast<std::size_t>(x) * (bpp / 8);
  // A 24-bit pixel has no fourth byte of its own, so it is reported as fully opaque.
  return {b[at + 2], b[at + 1], b[at], bpp == 32 ? b[at + 3] : 255};
}

// JPEG is lossy, so each channel may be off by up to 24. Alpha is compared in the same way, which
// still keeps opaque and transparent far apart.
bool Near(const std::array<int, 4>& got, const std::array<int, 4>& want) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(got[i] - want[i]) > 24) return false;
  return true;
}

// Pictures made by a common image tool: left half and right half each one
// colour. They are written as BMP data and read back with the same pixels.
TEST(ImageSource, JpegAndGifPicturesAreWrittenAsBmpWithTheirPixels) {
  struct Case {
    const char* file;
    int type, width, height;
    std::array<int, 4> left, right;
    int bpp;
  };
  const Case cases[] = {
      {"baseline.jpg", IMAGETYPE_JPEG, 16, 8, {255, 0, 0, 255}, {0, 0, 255, 255}, 24},
      {"progressive.jpg", IMAGETYPE_JPEG, 16, 8, {255, 0, 0, 255}, {0, 0, 255, 255}, 24},
      {"grey.jpg", IMAGETYPE_JPEG, 16, 8, {32, 32, 32, 255}, {224, 224, 224, 255}, 24},
      {"cmyk.jpg", IMAGETYPE_JPEG, 16, 8, {255, 0, 0, 255}, {0, 0, 255, 255}, 24},
      // The transparent half stays transparent.
      {"transparent.gif", IMAGETYPE_GIF, 16, 8, {255, 0, 0, 255}, {0, 0, 0, 0}, 32},
      // An animation gives its first frame.
      {"animated.gif", IMAGETYPE_GIF, 16, 8, {0, 255, 0, 255}, {0, 255, 0, 255}, 24},
  };
  const std::filesystem::path folder = TestHome() / "converted";
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    CImageSource s;
    ASSERT_TRUE(s.LoadFromFile(std::filesystem::path(KP_MODEL_IMAGES) / c.file)) << c.file;
    EXPECT_EQ(s.GetImageType(), c.type) << c.file;
    EXPECT_EQ(s.GetSize(), (tagDimension{c.width, c.height})) << c.file;
    const std::filesystem::path out = folder / (std::string(c.file) + ".bmp");
    // Passing true asks for BMP output. Only the picture with transparency is expected to need 32
    // bits; the others come back with 24.
    ASSERT_TRUE(s.SaveToFile(out, true)) << c.file;
    CImageSource back;
    ASSERT_TRUE(back.LoadFromFile(out)) << c.file;
    EXPECT_EQ(back.GetImageType(), IMAGETYPE_BMP) << c.file;
    EXPECT_EQ(back.GetSize(), (tagDimension{c.width, c.height})) << c.file;
    EXPECT_EQ(back.GetBitsPerPixel(), c.bpp) << c.file;
    // Columns 2 and 13 lie well inside the halves, away from the edge at column 8 where JPEG
    // compression can mix the colours.
    EXPECT_TRUE(Near(BmpPixel(back.GetBytes(), 2, 4), c.left)) << c.file;
    EXPECT_TRUE(Near(BmpPixel(back.GetBytes(), 13, 4), c.right)) << c.file;
    // Without conversion the bytes are written as they are.
    ASSERT_TRUE(s.SaveToFile(out, false)) << c.file;
    // The file name still ends in .bmp, so getting the first type back shows that the type is
    // taken from the content and not from the extension.
    ASSERT_TRUE(back.LoadFromFile(out)) << c.file;
    EXPECT_EQ(back.GetImageType(), c.type) << c.file;
  }
}

TEST(ImageSource, DamagedJpegAndGifAreRefusedWhenReadNamingTheFile) {
  LogCapture log;
  std::vector<std::uint8_t> gif = Fixture("animated.gif");
  // Half the file keeps the start, so it is still recognised as a GIF, but the picture data ends
  // too early.
  gif.resize(gif.size() / 2);
  const std::filesystem::path cutGif = TestHome() / "cut.gif";
  // The unnamed stream closes at the end of this statement, so the whole file is on disk before it
  // is loaded.
  std::ofstream(cutGif, std::ios::binary)
      .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
  struct Case {
    std::filesystem::path file;
    const char* reason;
  };
  const Case cases[] = {
      {std::filesystem::path(KP_MODEL_IMAGES) / "damaged.jpg", "JPEG data is damaged"},
      {cutGif, "GIF data is damaged"},
  };
  for (const Case& c : cases) {
    CImageSource s;
    EXPECT_FALSE(s.LoadFromFile(c.file)) << c.file;
    EXPECT_FALSE(s.IsValid());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // error begins with the reason; more text may follow.
    EXPECT_EQ(s.GetLoadError().rfind(c.reason, 0), 0u) << s.GetLoadError();
    // One capture serves both cases, and exact counts work because each has its own reason and
    // path. A refusal must be reported once, not again by each layer.
    EXPECT_EQ(log.Count(std::string(c.reason)), 1) << c.file;
    EXPECT_EQ(log.Count(c.file.string()), 1) << c.file;
  }
}

// 16-bit pixels behind the 12-byte core header, and alpha bit fields
// (compression 6), are read by nothing after the editor: they are written
// as plain BMPs. A compression nothing reads is refused when loaded.
std::vector<std::uint8_t> MakeOddBmp(int header, int bpp, int compression,
                                     const std::vector<std::uint32_t>& masks,
                                     std::uint32_t pixel) {
  const int width = 3, height = 2;
  const std::size_t row = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  // Pixels start after the 14-byte file header, the chosen header and any masks: 26 for the plain
  // core header, 70 for the 40-byte header with four masks.
  const std::size_t offset = 14 + static_cast<std::size_t>(header) + 4 * masks.size();
  std::vector<std::uint8_t> b(offset + row * height, 0);
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, static_cast<std::uint32_t>(offset), 4);
  put(14, static_cast<std::uint32_t>(header), 4);
  // The core header stores width and height in two bytes each, which moves the later fields
  // forward, and it has no compression field, so that argument is ignored here.
  if (header == 12) {
    put(18, width, 2);
    put(20, height, 2);
    put(22, 1, 2);
    put(24, static_cast<std::uint32_t>(bpp), 2);
  } else {
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bpp), 2);
    put(30, static_cast<std::uint32_t>(compression), 4);
  }
  for (std::size_t i = 0; i < masks.size(); ++i) put(14 + header + 4 * i, masks[i], 4);
  // At 2 bits a pixel, bpp / 8 is 0, so nothing is written and the pixels stay zero. That is
  // enough for a case that must be refused.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(offset + y * row + x * (bpp / 8), pixel, bpp / 8);
  return b;
}

TEST(ImageSource, EveryBmpThatLoadsAlsoSaves) {
  LogCapture log;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool loads;
    int savedBpp;
    std::array<int, 4> pixel;
  };
  // 0x83E0 has its alpha bit set but is saved without alpha, at 24 bits. In 32 bits, 0x800000FF
  // keeps its alpha of 128, whereas a picture whose alpha is zero throughout is saved as opaque
  // 24-bit. The mask 0xA0000000 has bits 31 and 29 but not 30, and such a gap is refused.
  const Case cases[] = {
      {"core header 16-bit", MakeOddBmp(12, 16, 0, {}, 0x7C00), true, 24, {255, 0, 0, 255}},
      {"16-bit alpha bit fields",
       MakeOddBmp(40, 16, 6, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x83E0), true, 24,
       {0, 255, 0, 255}},
      {"32-bit alpha bit fields",
       MakeOddBmp(40, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0x800000FF), true,
       32, {0, 0, 255, 128}},
      {"32-bit alpha bit fields, alpha unused",
       MakeOddBmp(40, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0x00FF0000), true,
       24, {255, 0, 0, 255}},
      {"alpha bit fields with a split mask",
       MakeOddBmp(40, 32, 6, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xA0000000}, 0), false, 0, {}},
      {"JPEG inside a BMP", MakeOddBmp(40, 24, 4, {}, 0), false, 0, {}},
      {"2 bits a pixel", MakeOddBmp(40, 2, 0, {}, 0), false, 0, {}},
  };
  for (const Case& c : cases) {
    CImageSource s;
    ASSERT_EQ(s.LoadFromBytes(c.bytes), c.loads) << c.name;
    if (!c.loads) {
      EXPECT_FALSE(s.GetLoadError().empty()) << c.name;
      continue;
    }
    const std::filesystem::path out = TestHome() / "oddbmp" / (std::string(c.name) + ".bmp");
    std::filesystem::create_directories(out.parent_path());
    // False asks for the bytes as they are, yet these unusual layouts must still come out as plain
    // BMPs, as the depth and pixel checks below show.
    ASSERT_TRUE(s.SaveToFile(out, false)) << c.name;
    CImageSource back;
    ASSERT_TRUE(back.LoadFromFile(out)) << c.name;
    EXPECT_EQ(back.GetBitsPerPixel(), c.savedBpp) << c.name;
    EXPECT_EQ(back.GetSize(), (tagDimension{3, 2})) << c.name;
    EXPECT_TRUE(Near(BmpPixel(back.GetBytes(), 1, 1), c.pixel)) << c.name;
  }
  // Exactly one line each, as one case has this compression and one has this depth, and both are
  // loaded once.
  EXPECT_EQ(log.Count("BMP compression 4 is not supported"), 1);
  EXPECT_EQ(log.Count("BMP images with 2 bits per pixel are not supported"), 1);
}

}  // namespace
