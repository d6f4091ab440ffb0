// The picture reader: every form the editor takes read at its own size, in
// parts and reduced, the transparency filters, and the limits checked from
// the headers before anything is decoded.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostilePictures.h"
#include "PictureFiles.h"
#include "model/datamodel/ImageDecode.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PictureReader.h"

using namespace imagedecode;
using namespace picturefiles;

namespace {

using Rgba = std::array<int, 4>;
constexpr Rgba R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255},
    K{0, 0, 0, 255}, None{0, 0, 0, 0};

Rgba At(const tagPixels& p, int x, int y) {
  const std::uint8_t* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return {q[0], q[1], q[2], q[3]};
}

bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

std::string Text(const Rgba& c) {
  return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
         "," + std::to_string(c[3]) + ")";
}

Bytes Fixture(const char* name) {
  std::ifstream in(std::filesystem::path(KP_MODEL_IMAGES) / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

tagReadRequest Part(int left, int top, int width, int height) {
  tagReadRequest r;
  r.left = left;
  r.top = top;
  r.width = width;
  r.height = height;
  return r;
}

// A BMP colour table entry: blue, green, red, 0.
Bytes Table(std::initializer_list<Rgba> colours) {
  Bytes t;
  for (const Rgba& c : colours) {
    t.push_back(static_cast<std::uint8_t>(c[2]));
    t.push_back(static_cast<std::uint8_t>(c[1]));
    t.push_back(static_cast<std::uint8_t>(c[0]));
    t.push_back(0);
  }
  return t;
}

struct tagCase {
  const char* name;
  Bytes bytes;
  int width, height;
  std::vector<Rgba> grid;  // expected pixels, top row first
  int tolerance = 0;
};

std::vector<tagCase> EveryForm() {
  std::vector<tagCase> cases;
  // 3 x 2: top row R G B, bottom row W K R.
  const std::vector<Rgba> rgb = {R, G, B, W, K, R};
  cases.push_back(
      {"BMP 24-bit, bottom-up",
       Bmp(3, 2, 24, 0, {}, {}, {255, 255, 255, 0, 0,   0, 0,   0, 255, 0, 0, 0,    // W K R, padded
                                 0,   0,   255, 0, 255, 0, 255, 0, 0,   0, 0, 0}),  // R G B
       3, 2, rgb});
  cases.push_back({"BMP 24-bit, top-down",
                   Bmp(3, -2, 24, 0, {}, {}, {0,   0,   255, 0, 255, 0, 255, 0, 0,   0, 0, 0,
                                              255, 255, 255, 0, 0,   0, 0,   0, 255, 0, 0, 0}),
                   3, 2, rgb});
  cases.push_back({"BMP 8-bit",
                   Bmp(3, 2, 8, 0, Table({R, G, B, W, K}), {}, {3, 4, 0, 0, 0, 1, 2, 0}), 3, 2,
                   rgb});
  cases.push_back(
      {"BMP 4-bit",
       Bmp(3, 2, 4, 0, Table({R, G, B, W, K}), {}, {0x34, 0x00, 0, 0, 0x01, 0x20, 0, 0}), 3, 2,
       rgb});
  // One bit a pixel, table black and white: top 1 0 1, bottom 0 1 0.
  cases.push_back({"BMP 1-bit",
                   Bmp(3, 2, 1, 0, Table({K, W}), {}, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}),
                   3,
                   2,
                   {W, K, W, K, W, K}});
  // 5-6-5 masks: red 0xF800, green 0x07E0, blue 0x001F.
  cases.push_back(
      {"BMP 16-bit masks",
       Bmp(3, 2, 16, 3, {}, {0xF800, 0x07E0, 0x001F},
           {0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0}),
       3, 2, rgb});
  // 32 bits with alpha in the fourth byte: used as soon as any is not 0.
  cases.push_back({"BMP 32-bit alpha",
                   Bmp(3, 1, 32, 0, {}, {}, {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0}),
                   3,
                   1,
                   {R, {0, 255, 0, 128}, {0, 0, 255, 0}}});
  cases.push_back({"BMP 32-bit, alpha bytes all 0",
                   Bmp(3, 1, 32, 0, {}, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}),
                   3,
                   1,
                   {R, G, B}});
  // RLE8, 4 x 3, table R G B. Stored rows bottom first: a run of two G and
  // a line end; three given pixels B G B (padded) and a line end; a jump one
  // right, a B, the end. Pixels no run sets show the table's first colour.
  cases.push_back({"BMP RLE8",
                   Bmp(4, 3, 8, 1, Table({R, G, B}), {},
                       {2, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1}),
                   4,
                   3,
                   {R, B, R, R, B, G, B, R, G, G, R, R}});
  // RLE4, 4 x 2: a run of four alternating 1 and 2; a line end; three given
  // pixels 2 1 0; the end.
  cases.push_back({"BMP RLE4",
                   Bmp(4, 2, 4, 2, Table({R, G, B}), {}, {4, 0x12, 0, 0, 0, 3, 0x21, 0x00, 0, 1}),
                   4,
                   2,
                   {B, G, R, R, G, B, G, B}});

  tagPng rgba;
  rgba.width = 3;
  rgba.height = 2;
  rgba.rows = {255, 0,   0,   255, 0, 255, 0, 128, 0,   0, 255, 0,
               255, 255, 255, 255, 0, 0,   0, 255, 255, 0, 0,   255};
  cases.push_back({"PNG RGBA", Png(rgba), 3, 2, {R, {0, 255, 0, 128}, {0, 0, 255, 0}, W, K, R}});
  // Two bits of palette a pixel; entry 1 transparent: top 0 1 2, bottom 3 0 1.
  tagPng palette;
  palette.width = 3;
  palette.height = 2;
  palette.colourType = PNG_COLOR_TYPE_PALETTE;
  palette.bitDepth = 2;
  palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  palette.transparent = {255, 0};
  palette.rows = {0x18, 0xC4};
  cases.push_back({"PNG palette with a transparent entry",
                   Png(palette),
                   3,
                   2,
                   {R, {0, 255, 0, 0}, B, W, R, {0, 255, 0, 0}}});
  // Sixteen-bit grey: the high byte counts.
  tagPng grey;
  grey.width = 3;
  grey.height = 1;
  grey.colourType = PNG_COLOR_TYPE_GRAY;
  grey.bitDepth = 16;
  grey.rows = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
  cases.push_back({"PNG 16-bit grey", Png(grey), 3, 1, {W, {128, 128, 128, 255}, K}});
  // Interlaced 9 x 9: each pixel (20 x, 20 y, 7); every pass holds some.
  tagPng laced;
  laced.width = laced.height = 9;
  laced.colourType = PNG_COLOR_TYPE_RGB;
  laced.interlaced = true;
  std::vector<Rgba> lacedGrid;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      laced.rows.insert(laced.rows.end(),
                        {static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(20 * y), 7});
      lacedGrid.push_back({20 * x, 20 * y, 7, 255});
    }
  cases.push_back({"PNG interlaced", Png(laced), 9, 9, lacedGrid});

  // GIF: a 4 x 3 screen with background W and a 2 x 2 frame at (1, 1).
  tagGif gif;
  gif.width = 4;
  gif.height = 3;
  gif.background = 3;
  gif.colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  gif.left = gif.top = 1;
  gif.frameWidth = gif.frameHeight = 2;
  gif.pixels = {0, 1, 2, 0};
  cases.push_back(
      {"GIF frame on a background", Gif(gif), 4, 3, {W, W, W, W, W, R, G, W, W, B, R, W}});
  // With a transparent colour nothing shows outside the frame either.
  tagGif clear = gif;
  clear.transparent = 0;
  cases.push_back({"GIF with a transparent colour",
                   Gif(clear),
                   4,
                   3,
                   {None, None, None, None, None, None, G, None, None, B, None, None}});
  // Interlaced: row y is colour y mod 3.
  tagGif lacedGif = gif;
  lacedGif.width = lacedGif.frameWidth = 2;
  lacedGif.height = lacedGif.frameHeight = 10;
  lacedGif.left = lacedGif.top = 0;
  lacedGif.interlaced = true;
  lacedGif.pixels.clear();
  std::vector<Rgba> lacedGifGrid;
  for (int y = 0; y < 10; ++y) {
    lacedGif.pixels.insert(lacedGif.pixels.end(), 2, static_cast<std::uint8_t>(y % 3));
    lacedGifGrid.insert(lacedGifGrid.end(), 2, y % 3 == 0 ? R : y % 3 == 1 ? G : B);
  }
  cases.push_back({"GIF interlaced", Gif(lacedGif), 2, 10, lacedGifGrid});
  // An animation: its first frame only.
  tagGif animated = gif;
  animated.left = animated.top = 0;
  animated.frameWidth = 4;
  animated.frameHeight = 3;
  animated.pixels.assign(12, 1);
  animated.laterFrames = {2, 0};
  cases.push_back({"GIF animation", Gif(animated), 4, 3, std::vector<Rgba>(12, G)});

  // A picture made with a common image tool: left half red, right half blue.
  std::vector<Rgba> halves;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) halves.push_back(x < 8 ? R : B);
  cases.push_back({"JPEG baseline", Fixture("baseline.jpg"), 16, 8, halves, 60});
  cases.push_back({"JPEG progressive", Fixture("progressive.jpg"), 16, 8, halves, 60});
  return cases;
}

void ExpectGrid(const tagCase& c, const tagPixels& p, int left, int top) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba want = c.grid[static_cast<std::size_t>((top + y) * c.width + left + x)];
      // JPEG edges blur across the halves: only pixels clear of them count.
      if (c.tolerance && std::abs(left + x - 7.5) < 3) continue;
      EXPECT_TRUE(Near(At(p, x, y), want, c.tolerance))
          << c.name << " at " << left + x << "," << top + y << ": " << Text(At(p, x, y))
          << " is not " << Text(want);
    }
}

TEST(PictureReader, EveryFormReadsWholeAndInParts) {
  for (const tagCase& c : EveryForm()) {
    SCOPED_TRACE(c.name);
    tagPictureInfo info;
    std::string error;
    ASSERT_TRUE(ReadPictureInfo(c.bytes.data(), c.bytes.size(), info, error)) << error;
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    tagPixels whole;
    ASSERT_TRUE(ReadPicture(c.bytes, tagReadRequest{}, whole, error)) << error;
    ASSERT_EQ(whole.width, c.width);
    ASSERT_EQ(whole.height, c.height);
    ExpectGrid(c, whole, 0, 0);
    // Every pixel alone, the lower right quarter, and a part that starts
    // before the picture and ends past it (cut to the picture).
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        tagPixels one;
        ASSERT_TRUE(ReadPicture(c.bytes, Part(x, y, 1, 1), one, error)) << error;
        ASSERT_EQ(one.width, 1);
        ASSERT_EQ(one.height, 1);
        ExpectGrid(c, one, x, y);
      }
    tagPixels quarter;
    ASSERT_TRUE(ReadPicture(c.bytes, Part(c.width / 2, c.height / 2, -1, -1), quarter, error));
    EXPECT_EQ(quarter.width, c.width - c.width / 2);
    EXPECT_EQ(quarter.height, c.height - c.height / 2);
    ExpectGrid(c, quarter, c.width / 2, c.height / 2);
    tagPixels beyond;
    ASSERT_TRUE(ReadPicture(c.bytes, Part(-5, -5, c.width + 10, 6), beyond, error));
    EXPECT_EQ(beyond.width, c.width);
    EXPECT_EQ(beyond.height, 1);
    ExpectGrid(c, beyond, 0, 0);
    // A part outside the picture is empty, not an error.
    tagPixels outside;
    ASSERT_TRUE(ReadPicture(c.bytes, Part(c.width, 0, 4, 4), outside, error));
    EXPECT_EQ(outside.width * outside.height, 0);
    // The model's check reads every byte and keeps no pixel.
    EXPECT_TRUE(CheckPicture(c.bytes, error)) << error;
  }
}

TEST(PictureReader, ReductionAveragesAreasWeightingColoursByAlpha) {
  const auto png = [](int w, int h, std::initializer_list<Rgba> pixels) {
    tagPng p;
    p.width = w;
    p.height = h;
    for (const Rgba& c : pixels)
      for (int v : c) p.rows.push_back(static_cast<std::uint8_t>(v));
    return Png(p);
  };
  const auto reduce = [](const Bytes& bytes, int w, int h) {
    tagReadRequest r;
    r.outWidth = w;
    r.outHeight = h;
    tagPixels out;
    std::string error;
    EXPECT_TRUE(ReadPicture(bytes, r, out, error)) << error;
    return out;
  };
  // Quarters of one colour each become one pixel each.
  const tagPixels quarters =
      reduce(png(4, 4, {R, R, G, G, R, R, G, G, B, B, W, W, B, B, W, W}), 2, 2);
  ASSERT_EQ(quarters.width, 2);
  ASSERT_EQ(quarters.height, 2);
  EXPECT_EQ(At(quarters, 0, 0), R);
  EXPECT_EQ(At(quarters, 1, 0), G);
  EXPECT_EQ(At(quarters, 0, 1), B);
  EXPECT_EQ(At(quarters, 1, 1), W);
  // Three pixels into two: the first covers R and half a B.
  const tagPixels thirds = reduce(png(3, 1, {R, B, B}), 2, 1);
  EXPECT_EQ(At(thirds, 0, 0), (Rgba{170, 0, 85, 255}));
  EXPECT_EQ(At(thirds, 1, 0), B);
  // A transparent pixel lends no colour, only its alpha.
  const tagPixels half = reduce(png(2, 1, {R, {0, 0, 255, 0}}), 1, 1);
  EXPECT_EQ(At(half, 0, 0), (Rgba{255, 0, 0, 128}));
  // Never enlarged: a larger size gives the picture's own.
  const tagPixels same = reduce(png(2, 1, {R, B}), 8, 8);
  EXPECT_EQ(same.width, 2);
  EXPECT_EQ(same.height, 1);
  // A part reduced: the right half of the quarters picture, 2 x 4 into 1 x 2.
  tagReadRequest r = Part(2, 0, 2, 4);
  r.outWidth = 1;
  r.outHeight = 2;
  tagPixels right;
  std::string error;
  ASSERT_TRUE(
      ReadPicture(png(4, 4, {R, R, G, G, R, R, G, G, B, B, W, W, B, B, W, W}), r, right, error));
  EXPECT_EQ(At(right, 0, 0), G);
  EXPECT_EQ(At(right, 0, 1), W);
  // A JPEG is scaled while it decodes: its halves stay red and blue.
  const tagPixels jpeg = reduce(Fixture("baseline.jpg"), 4, 2);
  ASSERT_EQ(jpeg.width, 4);
  EXPECT_TRUE(Near(At(jpeg, 0, 1), R, 60)) << Text(At(jpeg, 0, 1));
  EXPECT_TRUE(Near(At(jpeg, 3, 0), B, 60)) << Text(At(jpeg, 3, 0));
  // A large GIF's first frame, reduced to a thumbnail, is its one colour.
  const tagPixels thumb = reduce(hostile::ManyFrameGif(512, 3), 16, 16);
  ASSERT_EQ(thumb.width, 16);
  EXPECT_EQ(At(thumb, 7, 9), (Rgba{40, 120, 200, 255}));
}

TEST(PictureReader, TransparencyIsShownAsTheCanvasShowsIt) {
  struct Rule {
    int kind;
    int type;
    int filter;
    std::uint32_t key;
    bool fromPicture;
  };
  tagTransparency t;
  t.color = tagColor(255, 200, 30, 30);
  t.index = 3;
  t.pixel = {2, 1};
  const Rule rules[] = {
      {TRANSPARENCY_NONE, IMAGETYPE_PNG, FILTER_OPAQUE, 0, false},
      {TRANSPARENCY_NONE, IMAGETYPE_BMP, FILTER_OPAQUE, 0, false},
      {TRANSPARENCY_BITMAP, IMAGETYPE_GIF, FILTER_KEEP, 0, false},
      {TRANSPARENCY_UPPERLEFT, IMAGETYPE_BMP, FILTER_KEY, 0, true},
      {TRANSPARENCY_UPPERLEFT, IMAGETYPE_JPEG, FILTER_OPAQUE_KEY, 0, true},
      {TRANSPARENCY_INDEX, IMAGETYPE_PNG, FILTER_OPAQUE_KEY, 0x333333, false},
      {TRANSPARENCY_COLOR, IMAGETYPE_BMP, FILTER_KEY, 0xC81E1E, false},
      {TRANSPARENCY_PIXEL, IMAGETYPE_PNG, FILTER_OPAQUE_KEY, 0, true},
      {7, IMAGETYPE_BMP, FILTER_KEEP, 0, false},
      {7, IMAGETYPE_PNG, FILTER_OPAQUE, 0, false},
  };
  for (const Rule& rule : rules) {
    t.kind = rule.kind;
    tagReadRequest r;
    SetShownTransparency(r, t, rule.type);
    EXPECT_EQ(r.filter, rule.filter) << rule.kind << " " << rule.type;
    EXPECT_EQ(r.key, rule.key) << rule.kind << " " << rule.type;
    EXPECT_EQ(r.keyFromPicture, rule.fromPicture) << rule.kind << " " << rule.type;
    if (rule.kind == TRANSPARENCY_PIXEL) {
      EXPECT_EQ(r.keyX, 2);
      EXPECT_EQ(r.keyY, 1);
    }
  }

  // The key of the upper-left pixel holds in a part that does not hold it:
  // the red pixels of the lower row vanish; a PNG is made opaque first.
  tagPng png;
  png.width = 3;
  png.height = 2;
  png.rows = {255, 0,   0,   255, 0, 255, 0, 128, 0,   0, 255, 0,
              255, 255, 255, 255, 0, 0,   0, 255, 255, 0, 0,   255};
  tagReadRequest lower = Part(0, 1, 3, 1);
  t.kind = TRANSPARENCY_UPPERLEFT;
  SetShownTransparency(lower, t, IMAGETYPE_PNG);
  tagPixels out;
  std::string error;
  ASSERT_TRUE(ReadPicture(Png(png), lower, out, error)) << error;
  EXPECT_EQ(At(out, 0, 0), W);
  EXPECT_EQ(At(out, 1, 0), K);
  EXPECT_EQ(At(out, 2, 0), (Rgba{255, 0, 0, 0}));
  // A BMP keyed keeps its own alpha elsewhere.
  const Bytes bmp = Bmp(3, 1, 32, 0, {}, {}, {0, 0, 255, 255, 0, 255, 0, 128, 0, 0, 255, 255});
  tagReadRequest keyed;
  SetShownTransparency(keyed, t, IMAGETYPE_BMP);
  ASSERT_TRUE(ReadPicture(bmp, keyed, out, error)) << error;
  EXPECT_EQ(At(out, 0, 0), (Rgba{255, 0, 0, 0}));
  EXPECT_EQ(At(out, 1, 0), (Rgba{0, 255, 0, 128}));
  EXPECT_EQ(At(out, 2, 0), (Rgba{255, 0, 0, 0}));
  // A key pixel outside the picture gives no key: the PNG is only opaque.
  t.kind = TRANSPARENCY_PIXEL;
  t.pixel = {30, 0};
  tagReadRequest outside;
  SetShownTransparency(outside, t, IMAGETYPE_PNG);
  ASSERT_TRUE(ReadPicture(Png(png), outside, out, error)) << error;
  EXPECT_EQ(At(out, 0, 0), R);
  EXPECT_EQ(At(out, 1, 0), G);
  EXPECT_EQ(At(out, 2, 0), B);
}

// Files that cost far more than their size: each is refused from its
// headers (no pixel memory taken), or, inside the limits, read.
TEST(PictureReader, LimitsHoldFromTheHeadersOfHostileFiles) {
  // The size limit in a JPEG frame header: a small file that says
  // 17000 x 8.
  Bytes wide = Fixture("baseline.jpg");
  for (std::size_t i = 2; i + 9 < wide.size(); ++i)
    if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
      wide[i + 7] = 17000 >> 8;
      wide[i + 8] = 17000 & 0xFF;
      break;
    }
  tagGif tall;
  tall.width = 4;
  tall.height = 20000;
  tall.colours = {{0, 0, 0}, {255, 255, 255}};
  tall.frameWidth = tall.frameHeight = 1;
  tall.pixels = {1};
  struct Hostile {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const Hostile refused[] = {
      {"RLE8 BMP of 26000 x 26000 in a kilobyte", hostile::EmptyRle8Bmp(26000, 26000),
       "picture of 26000 x 26000 pixels is larger than the editor takes"},
      {"PNG of 20000 x 20000 in 48 KB", hostile::ZeroPng(20000, 20000, 1, 0, false),
       "picture of 20000 x 20000 pixels is larger than the editor takes"},
      {"PNG of 8192 x 8192, under the side but over the pixels",
       hostile::ZeroPng(8192, 8192, 1, 0, false),
       "picture of 8192 x 8192 pixels is larger than the editor takes"},
      {"GIF screen of 4 x 20000", Gif(tall),
       "picture of 4 x 20000 pixels is larger than the editor takes"},
      {"JPEG frame of 17000 x 8", wide, "picture of 17000 x 8 pixels is larger than the editor"},
      {"interlaced 16-bit RGBA PNG of 16384 x 2048: twice the data of the largest 8-bit one",
       hostile::ZeroPng(16384, 2048, 16, 6, true),
       "PNG file needs too much work to decode (16384 x 2048 pixels of 64 bits)"},
      {"arithmetic progressive JPEG, 497 scans of 5792 x 5792 in a few KB",
       hostile::ScanHeavyJpeg(5792, 497),
       "JPEG file needs too much work to decode (497 scans over 5792 x 5792 pixels)"},
  };
  for (const Hostile& h : refused) {
    SCOPED_TRACE(h.name);
    tagPictureInfo info;
    std::string error;
    EXPECT_FALSE(ReadPictureInfo(h.bytes.data(), h.bytes.size(), info, error));
    EXPECT_EQ(error.rfind(h.reason, 0), 0u) << error;
    tagPixels out;
    EXPECT_FALSE(ReadPicture(h.bytes, Part(0, 0, 640, 480), out, error));
    EXPECT_EQ(out.rgba.size(), 0u);
    // The model refuses it with the same reason.
    CImageSource source;
    EXPECT_FALSE(source.LoadFromBytes(h.bytes));
    EXPECT_EQ(source.GetLoadError().rfind(h.reason, 0), 0u) << source.GetLoadError();
  }
  // At the limits: taken, and a screen of it read. The empty RLE picture
  // shows its table's first colour; the scans of a JPEG within the budget
  // are read.
  const Bytes rle = hostile::EmptyRle8Bmp(16384, 2048);
  CImageSource source;
  ASSERT_TRUE(source.LoadFromBytes(rle)) << source.GetLoadError();
  EXPECT_EQ(source.GetSize(), (tagDimension{16384, 2048}));
  tagPixels screen;
  std::string error;
  ASSERT_TRUE(ReadPicture(rle, Part(16000, 1800, 640, 480), screen, error)) << error;
  EXPECT_EQ(screen.width, 384);
  EXPECT_EQ(screen.height, 248);
  EXPECT_EQ(At(screen, 383, 247), K);
  const Bytes fewScans = hostile::ScanHeavyJpeg(256, 200);
  ASSERT_TRUE(source.LoadFromBytes(fewScans)) << source.GetLoadError();
  ASSERT_TRUE(ReadPicture(fewScans, Part(0, 0, 8, 8), screen, error)) << error;
  EXPECT_EQ(At(screen, 3, 3), (Rgba{128, 128, 128, 255}));
  // The scans' work is counted from their headers.
  tagPictureInfo info;
  ASSERT_TRUE(ReadPictureInfo(fewScans.data(), fewScans.size(), info, error));
  EXPECT_EQ(info.scans, 200);
  EXPECT_EQ(info.blockPasses, 200u * 32u * 32u);
  EXPECT_TRUE(info.interlaced);
}

TEST(PictureReader, FramesAfterTheFirstAreNeverRead) {
  tagGif animated;
  animated.width = animated.frameWidth = 4;
  animated.height = animated.frameHeight = 2;
  animated.colours = {{255, 0, 0}, {0, 255, 0}};
  animated.pixels.assign(8, 1);
  animated.laterFrames = {0, 0, 0};
  Bytes bytes = Gif(animated);
  // Cut inside the second frame's data: the first still reads, for the
  // windows and for the model's check.
  const Bytes first = Gif([&] {
    tagGif one = animated;
    one.laterFrames.clear();
    return one;
  }());
  bytes.resize(first.size() + 6);
  tagPixels out;
  std::string error;
  ASSERT_TRUE(ReadPicture(bytes, tagReadRequest{}, out, error)) << error;
  EXPECT_EQ(At(out, 3, 1), G);
  EXPECT_TRUE(CheckPicture(bytes, error)) << error;
  // Cut inside the first frame's data (after the screen, its two-colour
  // table and the frame's header): damaged.
  bytes.resize(13 + 6 + 10 + 3);
  EXPECT_FALSE(CheckPicture(bytes, error));
  EXPECT_EQ(error.rfind("GIF data is damaged", 0), 0u) << error;
}

TEST(PictureReader, CostIsEstimatedFromTheHeaders) {
  const Bytes plain = hostile::ZeroPng(4096, 4096, 1, 0, false);
  const Bytes laced = hostile::ZeroPng(4096, 4096, 1, 0, true);
  const Bytes rle = hostile::EmptyRle8Bmp(4096, 4096);
  const tagReadRequest top = Part(0, 0, 640, 480);
  // Rows in order: down to the part's last row; interlaced: all of it.
  EXPECT_EQ(EstimateReadCost(plain.data(), plain.size(), top), 4096u * 480u);
  EXPECT_EQ(EstimateReadCost(plain.data(), plain.size(), Part(0, 4000, 640, 480)), 4096u * 4096u);
  EXPECT_EQ(EstimateReadCost(laced.data(), laced.size(), top), 4096u * 4096u);
  // Run-length data is walked whole, and the part's pixels set: for a
  // thumbnail all of them.
  EXPECT_EQ(EstimateReadCost(rle.data(), rle.size(), top), rle.size() + 640u * 480u);
  tagReadRequest thumb;
  thumb.outWidth = 64;
  thumb.outHeight = 64;
  EXPECT_EQ(EstimateReadCost(rle.data(), rle.size(), thumb), rle.size() + 4096u * 4096u);
  // What cannot be read costs nothing to refuse.
  const Bytes junk = {'n', 'o', 'p', 'e'};
  EXPECT_EQ(EstimateReadCost(junk.data(), junk.size(), top), 0u);
}

}  // namespace
