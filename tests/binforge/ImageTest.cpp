// The image optimiser: BMP and PNG reading, colour reduction and the PNG forms it
// writes, and damaged files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <set>

#include "ImageFiles.h"
#include "TestUtil.h"
#include "binforge/ImageOptimiser.h"

using namespace binforge;
using namespace bftest;

namespace {

Rgba Three(uint32_t x, uint32_t) {
  static const Rgba c[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  return c[x % 3];
}
// 300 distinct colours along x.
Rgba Many(uint32_t x, uint32_t y) {
  const uint32_t i = x + 20 * y;
  return {static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8), 7,
          static_cast<uint8_t>(100 + (i & 1))};
}

std::vector<uint8_t> Optimise(const std::string& file, bool bmp, bool dropAlpha) {
  DecodedImage img;
  std::string error;
  const bool read = bmp ? ReadBmp(file, img, error) : ReadPng(file, img, error);
  EXPECT_TRUE(read) << error;
  std::vector<uint8_t> out;
  PngOptimiser opt;
  EXPECT_TRUE(opt.Encode(img, 1, dropAlpha, out));
  return out;
}

}  // namespace

TEST(ImageOptimiser, OutputForms) {
  struct Case {
    const char* name;
    std::string file;
    bool bmp;
    bool dropAlpha;
    int colorType;
    int palette;
    int bytesPerPixel;
  } cases[] = {
      {"3-colour BMP", MakeBmp24(6, 2, Three), true, true, PNG_COLOR_TYPE_PALETTE, 3, 1},
      {"300-colour BMP", MakeBmp24(20, 15, Many), true, true, PNG_COLOR_TYPE_GRAY_ALPHA, 0, 2},
      {"alpha PNG, alpha kept", MakePng(20, 15, true, Many), false, false, PNG_COLOR_TYPE_RGB, 0,
       3},
      {"alpha PNG, alpha dropped", MakePng(20, 15, true, Many), false, true,
       PNG_COLOR_TYPE_GRAY_ALPHA, 0, 2},
      {"3-colour PNG", MakePng(6, 2, false, Three), false, true, PNG_COLOR_TYPE_PALETTE, 3, 1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> png = Optimise(c.file, c.bmp, c.dropAlpha);
    const PngFacts f = ReadPngFacts(png);
    ASSERT_TRUE(f.ok) << c.name;
    EXPECT_EQ(f.colorType, c.colorType) << c.name;
    EXPECT_EQ(f.paletteSize, c.palette) << c.name;
    ASSERT_FALSE(f.rows.empty());
    EXPECT_EQ(f.rows[0].size(), f.width * static_cast<uint32_t>(c.bytesPerPixel)) << c.name;
  }
  // The 300-colour BMP's first pixel (0, 0, 7) as RGB565, low byte first.
  const PngFacts many = ReadPngFacts(Optimise(MakeBmp24(20, 15, Many), true, true));
  EXPECT_EQ(many.rows[0][0] | (many.rows[0][1] << 8), Rgb565(0, 0, 8));
}

TEST(ImageOptimiser, AlphaEntersTheTransparencyListOfIndexedImages) {
  auto px = [](uint32_t x, uint32_t) { return Rgba{10, 20, 30, static_cast<uint8_t>(x * 100)}; };
  const PngFacts kept = ReadPngFacts(Optimise(MakePng(3, 1, true, px), false, false));
  EXPECT_EQ(kept.colorType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(kept.trnsCount, 3);
  const PngFacts dropped = ReadPngFacts(Optimise(MakePng(3, 1, true, px), false, true));
  EXPECT_EQ(dropped.trnsCount, 0);
}

TEST(ImageOptimiser, FlatAreasKeepTheirMeanAndEdgesStaySharp) {
  PngOptimiser opt;
  uint8_t r, g, b;
  double sum = 0;
  std::set<int> levels;
  for (int i = 0; i < 64; ++i) {
    opt.Reduce565(5, 5, 5, false, r, g, b);
    sum += r;
    levels.insert(r);
  }
  EXPECT_NEAR(sum / 64, 5.0, 0.7);
  EXPECT_EQ(levels, (std::set<int>{0, 8}));
  // Every pixel of a gradient differs from the one before: plain rounding.
  for (int v = 0; v < 256; v += 3) {
    opt.Reduce565(v, v, v, false, r, g, b);
    EXPECT_EQ(r, v >= 252 ? 248 : ((v + 4) & ~7)) << v;
    EXPECT_EQ(g, v >= 254 ? 252 : ((v + 2) & ~3)) << v;
  }
  // Gray takes the 5-bit rounding in all three channels.
  opt.Reduce565(130, 130, 130, true, r, g, b);
  EXPECT_EQ(g, 128);
}

TEST(ImageOptimiser, BmpVariants) {
  // 16-bit 5-6-5 bit fields: pure red, green, blue.
  BmpLayout b565;
  b565.width = 3;
  b565.height = 1;
  b565.bits = 16;
  b565.compression = 3;
  b565.masks = {0xF800, 0x07E0, 0x001F};
  Put16(b565.data, 0xF800);
  Put16(b565.data, 0x07E0);
  Put16(b565.data, 0x001F);
  b565.data += std::string(2, '\0');
  DecodedImage img;
  std::string error;
  ASSERT_TRUE(ReadBmp(MakeBmp(b565), img, error)) << error;
  EXPECT_EQ(img.colorType, DecodedImage::RGB);
  EXPECT_EQ(img.pixels, (std::vector<uint8_t>{0xF8, 0, 0, 0, 0xFC, 0, 0, 0, 0xF8}));

  // RLE8: a run, a literal, the end of a row and the end of the image, bottom-up.
  BmpLayout rle;
  rle.width = 4;
  rle.height = 2;
  rle.bits = 8;
  rle.compression = 1;
  rle.palette = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0};
  rle.data = std::string("\x02\x01\x00\x03\x02\x01\x02\x00", 8);  // row 0: 1 1 2 1 (+pad)
  rle.data += std::string("\x00\x00\x04\x02\x00\x01", 6);         // row 1: 2 2 2 2; end
  ASSERT_TRUE(ReadBmp(MakeBmp(rle), img, error)) << error;
  EXPECT_EQ(img.colorType, DecodedImage::PALETTE);
  EXPECT_EQ(img.pixels, (std::vector<uint8_t>{2, 2, 2, 2, 1, 1, 2, 1}));

  // A delta moves right and up before the next run.
  BmpLayout delta = rle;
  delta.data = std::string("\x00\x02\x01\x01\x01\x02\x00\x01", 8);
  ASSERT_TRUE(ReadBmp(MakeBmp(delta), img, error)) << error;
  EXPECT_EQ(img.pixels, (std::vector<uint8_t>{0, 2, 0, 0, 0, 0, 0, 0}));

  // RLE4: alternating nibbles of a run.
  BmpLayout rle4 = rle;
  rle4.bits = 4;
  rle4.compression = 2;
  rle4.data = std::string("\x04\x12\x00\x01", 4);
  rle4.height = 1;
  ASSERT_TRUE(ReadBmp(MakeBmp(rle4), img, error)) << error;
  EXPECT_EQ(img.pixels, (std::vector<uint8_t>{1, 2, 1, 2}));

  // A 128-byte prefix is skipped once; two are not.
  const std::string plain = MakeBmp24(2, 2, Three);
  ASSERT_TRUE(ReadBmp(std::string(128, 'x') + plain, img, error)) << error;
  EXPECT_FALSE(ReadBmp(std::string(256, 'x') + plain, img, error));
  EXPECT_EQ(error, "Not a BMP file");
}

TEST(ImageOptimiser, DamagedBmpsAreErrors) {
  const std::string good = MakeBmp24(4, 4, Three);
  auto patched = [&](size_t at, uint32_t v) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  BmpLayout badRle;
  badRle.width = 4;
  badRle.height = 2;
  badRle.bits = 8;
  badRle.compression = 1;
  badRle.palette = {0, 0, 0, 0};
  // A run far wider than the row, a delta past the row's end, then a cut-off literal.
  badRle.data = std::string("\xFF\x00\x00\x02\xFF\x00\x00\x09\x00", 9);
  BmpLayout badIndex = badRle;
  badIndex.data = std::string("\x04\x07\x00\x01", 4);  // index 7 of a 1-entry palette
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  } cases[] = {
      {"empty", "", "Not a BMP file"},
      {"truncated pixels", good.substr(0, good.size() - 10), "Error reading BMP"},
      {"truncated header", good.substr(0, 30), "Error reading BMP"},
      {"huge width", patched(18, 0x7FFFFFFF), "BMP image too large"},
      {"huge both", patched(18, 100000), "BMP image too large"},
      {"zero height", patched(22, 0), "Invalid BMP file"},
      {"header size", patched(14, 200), "Not a BMP file or Invalid BMP file"},
      {"bit depth 48",
       [&] {
         std::string s = good;
         s[28] = 48;
         return s;
       }(),
       "Unsupported bit depth in BMP"},
      {"bit depth 3",
       [&] {
         std::string s = good;
         s[28] = 3;
         return s;
       }(),
       "Invalid BMP file"},
      {"bad RLE", MakeBmp(badRle), "Error reading BMP"},
      {"palette index", MakeBmp(badIndex), "Invalid BMP file"},
      {"RLE without end",
       [&] {
         BmpLayout s = badRle;
         s.data = "\x02";
         return MakeBmp(s);
       }(),
       "Error reading BMP"},
  };
  for (const Case& c : cases) {
    DecodedImage img;
    std::string error;
    EXPECT_FALSE(ReadBmp(c.file, img, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(ImageOptimiser, DamagedPngsAreErrors) {
  const std::string good = MakePng(8, 8, true, Many);
  std::string hugeDims = good;
  // Width field of IHDR (bytes 16..19) made enormous; the CRC no longer matches.
  hugeDims[16] = 0x7F;
  for (const std::string& bad : {std::string(), good.substr(0, 40), good.substr(0, good.size() / 2),
                                 hugeDims, std::string("\x89PNG\r\n\x1a\n", 8)}) {
    DecodedImage img;
    std::string error;
    EXPECT_FALSE(ReadPng(bad, img, error));
    EXPECT_FALSE(error.empty());
  }
}

// A well-formed header of an image far too large for any remote is refused before
// its pixels would be allocated.
TEST(ImageOptimiser, HugePngHeaderIsRefusedBeforeAllocating) {
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string c;
    for (int i = 3; i >= 0; --i) c += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    const std::string body = type + data;
    c += body;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int i = 3; i >= 0; --i) c += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return c;
  };
  std::string ihdr;
  for (uint32_t v : {16000u, 16000u})
    for (int i = 3; i >= 0; --i) ihdr += static_cast<char>((v >> (8 * i)) & 0xFF);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                          chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                          chunk("IEND", "");
  DecodedImage img;
  std::string error;
  EXPECT_FALSE(ReadPng(png, img, error));
  EXPECT_EQ(error, "PNG image too large");
  EXPECT_TRUE(img.pixels.empty());
}

TEST(ImageOptimiser, BitmapRecordsThroughTheCompiler) {
  const fs::path dir = TestDir();
  fs::create_directories(dir / "Bitmaps");
  WriteText(dir / "Bitmaps" / "three.bmp", MakeBmp24(6, 2, Three));
  WriteText(dir / "Bitmaps" / "photo.PNG", MakePng(20, 15, false, Many));
  WriteText(dir / "Bitmaps" / "broken.bmp", MakeBmp24(6, 2, Three).substr(0, 60));
  WriteText(dir / "Bitmaps" / "pic.gif", "GIF89a");
  const std::string names[] = {"Bitmaps\\three.bmp", "Bitmaps/photo.PNG", "Bitmaps\\broken.bmp",
                               "Bitmaps\\pic.gif", "Bitmaps\\absent.bmp"};
  std::string bitmaps, refs;
  for (int i = 0; i < 5; ++i) {
    const std::string id = std::to_string(i + 1);
    bitmaps += "<BITMAP id=\"" + id + "\"><FileName>" + names[i] + "</FileName></BITMAP>";
    refs += "<Bitmap id=\"" + id + "\"/>";
  }
  const std::string xml =
      UserDoc("<Bitmaps>" + bitmaps + "</Bitmaps><Items><ITEM id=\"1\"><PANEL>" + refs +
                  "</PANEL></ITEM></Items><Pages><PAGE id=\"1\"><Item id=\"1\"/></PAGE></Pages>"
                  "<Modules><MODULE id=\"1\"><FirstPage id=\"1\"/></MODULE></Modules>",
              "<Device id=\"1\"/>");
  const Compiled c = Compile(dir, xml);
  ASSERT_TRUE(c.ok) << c.error;
  const uint32_t m = Get32(c.image, Get32(c.image, 32) + 8);
  const uint32_t page = Get32(c.image, Get32(c.image, m + 12) + 8);
  const uint32_t panel = Get32(c.image, Get32(c.image, page + 12) + 8);
  const uint32_t arr = Get32(c.image, panel + 28);
  ASSERT_EQ(Get16(c.image, arr + 6), 5);
  const int expectType[] = {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY_ALPHA, -1, -1, -1};
  for (int i = 0; i < 5; ++i) {
    const uint32_t rec = Get32(c.image, arr + 8 + 4 * static_cast<uint32_t>(i));
    // A picture that cannot be converted is left out: nothing refers to it.
    if (expectType[i] < 0) {
      EXPECT_EQ(rec, 0u) << names[i];
      continue;
    }
    const uint32_t len = Get32(c.image, rec + 4);
    EXPECT_EQ(Get32(c.image, rec + 12), rec + 24) << names[i];
    const std::vector<uint8_t> png(c.image.begin() + rec + 24, c.image.begin() + rec + 24 + len);
    const PngFacts f = ReadPngFacts(png);
    ASSERT_TRUE(f.ok) << names[i];
    EXPECT_EQ(f.colorType, expectType[i]) << names[i];
  }
}

// Pictures converted on worker threads come out byte for byte as one after the
// other, also where a picture's first pixel continues the run that the picture
// visited before it ended with, and whatever order the definitions came in.
TEST(ImageOptimiser, PicturesConvertedAheadMatchOneAfterTheOther) {
  const fs::path dir = TestDir();
  const Rgba flat{5, 5, 5, 255};
  // Over 256 colours each, so every pixel goes through the diffusion; "ends" ends
  // with a flat row that "starts" begins with.
  auto many = [](uint32_t x, uint32_t y) {
    const uint32_t i = x + 20 * y;
    return Rgba{static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8), 7, 255};
  };
  WriteText(dir / "ends.bmp",
            MakeBmp24(20, 15, [&](uint32_t x, uint32_t y) { return y == 14 ? flat : many(x, y); }));
  WriteText(dir / "starts.bmp",
            MakeBmp24(20, 15, [&](uint32_t x, uint32_t y) { return y == 0 ? flat : many(x, y); }));
  WriteText(dir / "three.bmp", MakeBmp24(6, 2, Three));
  WriteText(dir / "photo.png", MakePng(20, 15, true, Many));
  WriteText(dir / "broken.bmp", MakeBmp24(6, 2, Three).substr(0, 60));
  const std::string files[] = {"ends.bmp",  "starts.bmp", "three.bmp",
                               "photo.png", "broken.bmp", "absent.bmp"};

  struct Result {
    std::vector<uint8_t> png;
    std::string problem;
    bool operator==(const Result&) const = default;
  };
  // Each entry of visits names a file; a bitmap per entry, so a file may come twice.
  auto run = [&](unsigned workers, const std::vector<int>& visits, bool reverseDefinitions) {
    std::vector<Bitmap> bitmaps(visits.size());
    for (size_t i = 0; i < visits.size(); ++i) {
      bitmaps[i].path = (dir / files[visits[i]]).string();
      bitmaps[i].alpha = visits[i] == 3 ? 1 : 0;
    }
    PngOptimiser opt(workers);
    for (size_t i = 0; i < bitmaps.size(); ++i)
      opt.Prefetch(bitmaps[reverseDefinitions ? bitmaps.size() - 1 - i : i]);
    std::vector<Result> out;
    for (Bitmap& b : bitmaps) {
      opt.Load(b);
      out.push_back({b.png, b.problem});
    }
    return out;
  };
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {1, 0, 1, 2}, {0, 4, 1, 0, 5, 1}, {3, 0, 1, 1, 2, 0, 1}};
  for (const auto& visits : orders) {
    const std::vector<Result> alone = run(0, visits, false);
    for (unsigned workers : {1u, 2u})
      for (bool reverse : {false, true})
        for (int round = 0; round < 2; ++round)
          EXPECT_EQ(run(workers, visits, reverse), alone)
              << workers << " workers, definitions " << (reverse ? "reversed" : "in order");
  }
  // The case above matters: after "ends", "starts" continues its run and differs
  // from "starts" converted on its own.
  const std::vector<Result> after = run(0, {0, 1}, false);
  const std::vector<Result> own = run(0, {1}, false);
  ASSERT_FALSE(after[1].png.empty());
  EXPECT_NE(after[1].png, own[0].png);
  EXPECT_EQ(after[0].problem, "");
  EXPECT_EQ(run(0, {4}, false)[0].problem.rfind("the picture cannot be decoded", 0), 0u);
}
