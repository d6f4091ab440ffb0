// Picture files that cost much more to decode than their size suggests,
// made in memory: for the benchmarks and for the tests that check the
// reader's limits (no large file is kept in the source tree).
#pragma once

#include <cstdint>
#include <vector>

namespace hostile {

// A GIF whose logical screen and every frame are side x side pixels: the
// first frame one colour, the others empty (an end code right away). A
// decoder that allocates every frame takes side x side bytes for each.
std::vector<std::uint8_t> ManyFrameGif(int side, int frames);

// An 8-bit run-length BMP of width x height whose data is only its end: a
// kilobyte for a picture of any size.
std::vector<std::uint8_t> EmptyRle8Bmp(int width, int height);

// A PNG of width x height, every pixel 0 (bit depth and colour type as
// PNG stores them: 1 and 0 for one-bit grey, 16 and 6 for 16-bit RGBA),
// optionally interlaced.
std::vector<std::uint8_t> ZeroPng(int width, int height, int bitDepth, int colourType,
                                  bool interlaced);

// An arithmetic-coded progressive greyscale JPEG of side x side mid-grey
// pixels with the given number of scans (a DC scan, then AC scans in a
// valid progression), each a pass over the whole picture that takes a few
// bytes of the file.
std::vector<std::uint8_t> ScanHeavyJpeg(int side, int scans);

// A plain baseline JPEG of width x height, a colour gradient.
std::vector<std::uint8_t> BaselineJpeg(int width, int height, bool progressive = false);

}  // namespace hostile
