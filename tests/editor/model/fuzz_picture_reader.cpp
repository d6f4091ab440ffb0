// The one picture reader of the model and the windows: any bytes, read as
// every window reads them (whole, a screen's part, a part past the edges, a
// reduction, with a key taken from the picture), never read outside them,
// and what comes out is what was asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/datamodel/ImageDecode.h"
#include "model/datamodel/PictureReader.h"

using namespace imagedecode;

namespace {

void Check(const std::vector<std::uint8_t>& bytes, const tagReadRequest& r, bool readable,
           const tagPictureInfo& info) {
  tagPixels out;
  std::string error;
  const bool ok = ReadPicture(bytes, r, out, error);
  if (!readable && ok) std::abort();  // what the headers refuse is never read
  if (!ok) return;
  if (out.rgba.size() != static_cast<std::size_t>(out.width) * out.height * 4) std::abort();
  if (out.width > info.width || out.height > info.height) std::abort();
  if (r.outWidth > 0 && out.width > r.outWidth) std::abort();
  if (r.outHeight > 0 && out.height > r.outHeight) std::abort();
  (void)EstimateReadCost(bytes.data(), bytes.size(), r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  tagPictureInfo info;
  std::string error;
  const bool readable = ReadPictureInfo(data, size, info, error);
  tagReadRequest whole, screen, edges, reduced, keyed;
  screen.width = kScreenWidth;
  screen.height = kScreenHeight;
  edges.left = info.width / 2;
  edges.top = -3;
  edges.width = info.width;
  edges.height = 5;
  reduced.outWidth = 37;
  reduced.outHeight = 23;
  reduced.filter = FILTER_OPAQUE_KEY;
  reduced.key = 0x000000;
  keyed.left = 1;
  keyed.top = 1;
  keyed.filter = FILTER_KEY;
  keyed.keyFromPicture = true;
  keyed.keyX = info.width - 1;
  keyed.keyY = 0;
  for (const tagReadRequest& r : {whole, screen, edges, reduced, keyed})
    Check(bytes, r, readable, info);
  (void)CheckPicture(bytes, error);
  return 0;
}
