// The memory a hostile picture takes, everywhere it is read: the model
// taking it and writing it as the project file needs, and the windows'
// reads (a screen of it as the canvas and the simulator ask, a thumbnail
// as the gallery and the previews ask), each in a child process held to a
// bound of a few hundred MB.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChildMemory.h"
#include "HostilePictures.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PictureReader.h"

using namespace imagedecode;

namespace {

constexpr std::size_t kBound = std::size_t{384} << 20;

// What the editor does with a picture: the model takes it (or refuses it)
// and, when it took it, makes the bytes the project file holds; every
// window reads the screen's worth at the top left, the last screen's worth
// (an element placed far up and left), and a thumbnail.
bool EveryRead(const std::vector<std::uint8_t>& bytes, bool taken) {
  CImageSource source;
  if (source.LoadFromBytes(bytes) != taken) return false;
  if (taken) {
    std::vector<std::uint8_t> file;
    std::string reason;
    if (!source.GetFileBytes(true, file, reason)) return false;
  }
  tagPictureInfo info;
  std::string error;
  const bool readable = ReadPictureInfo(bytes.data(), bytes.size(), info, error);
  tagReadRequest top, last, thumb;
  top.width = last.width = kScreenWidth;
  top.height = last.height = kScreenHeight;
  last.left = info.width - kScreenWidth;
  last.top = info.height - kScreenHeight;
  thumb.outWidth = 160;
  thumb.outHeight = 120;
  for (const tagReadRequest& r : {top, last, thumb}) {
    tagPixels out;
    if (ReadPicture(bytes, r, out, error) != readable) return false;
  }
  return true;
}

// The thread sanitizer's shadow memory grows with every byte the work
// touches: memory is measured without it (and with the address sanitizer,
// whose keeping of freed memory is allowed for).
#if defined(__SANITIZE_THREAD__)
#define KP_MEASURES_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KP_MEASURES_MEMORY 0
#endif
#endif
#ifndef KP_MEASURES_MEMORY
#define KP_MEASURES_MEMORY 1
#endif

TEST(PictureMemory, HostileFilesStayWithinTheBoundEverywhere) {
  if (!KP_MEASURES_MEMORY) GTEST_SKIP() << "memory is not measured under the thread sanitizer";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    bool taken;
  };
  const Case cases[] = {
      {"GIF of 200 frames of 5792 x 5792", [] { return hostile::ManyFrameGif(5792, 200); }, true},
      {"RLE8 BMP of 26000 x 26000", [] { return hostile::EmptyRle8Bmp(26000, 26000); }, false},
      {"RLE8 BMP of 16384 x 2048", [] { return hostile::EmptyRle8Bmp(16384, 2048); }, true},
      {"PNG of 20000 x 20000", [] { return hostile::ZeroPng(20000, 20000, 1, 0, false); }, false},
      {"interlaced 16-bit RGBA PNG of 16384 x 2048",
       [] { return hostile::ZeroPng(16384, 2048, 16, 6, true); }, false},
      {"interlaced RGBA PNG of 16384 x 2048",
       [] { return hostile::ZeroPng(16384, 2048, 8, 6, true); }, true},
      {"JPEG of 497 scans of 5792 x 5792", [] { return hostile::ScanHeavyJpeg(5792, 497); }, false},
      {"progressive JPEG of 4000 x 3000", [] { return hostile::BaselineJpeg(4000, 3000, true); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = c.make();
    const childmemory::tagOutcome run =
        childmemory::Run([&] { return EveryRead(bytes, c.taken); }, kBound);
    EXPECT_FALSE(run.overBound) << "grew by " << run.peakGrowthKb / 1024 << " MB";
    EXPECT_TRUE(run.finished) << "child status " << run.status;
    EXPECT_GE(run.peakGrowthKb, 0);
    std::printf("%s: resident memory grew by %ld MB at most\n", c.name, run.peakGrowthKb / 1024);
  }
}

// The check itself: work past the bound is caught, so the cases above
// cannot pass for want of a working limit.
TEST(PictureMemory, TheBoundIsFelt) {
  if (!KP_MEASURES_MEMORY) GTEST_SKIP() << "memory is not measured under the thread sanitizer";
  const childmemory::tagOutcome run = childmemory::Run(
      [] {
        std::vector<std::vector<char>> blocks;
        for (int i = 0; i < 64; ++i) blocks.emplace_back(std::size_t{32} << 20, 'x');
        return true;
      },
      kBound);
  EXPECT_TRUE(run.overBound);
  EXPECT_FALSE(run.finished);
}

}  // namespace
