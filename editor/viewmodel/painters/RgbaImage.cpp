/*
 * Keeps a picture as four bytes per pixel (red, green, blue, alpha), row by row without padding,
 * and applies transparency and resizing to it. GetPixel and SetPixel convert to and from packed
 * ARGB with bounds checks; the bulk loops index the bytes directly and so rely on rgba holding
 * width x height x 4 bytes. PrepareTransparency and both scalers return new pictures, while
 * MakeOpaque and ApplyColorKey change the one passed in.
 */
#include "RgbaImage.h"

#include <algorithm>

#include "model/datamodel/ImageSource.h"

// Negative sizes become 0 before the cast to size_t, which would otherwise turn them into huge
// allocations.
CRgbaImage::CRgbaImage(int w, int h, ARGB fill) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(x, y, fill);
}

// Outside the picture this gives 0, which can't be told from a transparent black pixel.
ARGB CRgbaImage::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return static_cast<ARGB>(p[3]) << 24 | static_cast<ARGB>(p[0]) << 16 |
         static_cast<ARGB>(p[1]) << 8 | p[2];
}

void CRgbaImage::SetPixel(int x, int y, ARGB c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = static_cast<std::uint8_t>(c >> 16);
  p[1] = static_cast<std::uint8_t>(c >> 8);
  p[2] = static_cast<std::uint8_t>(c);
  p[3] = static_cast<std::uint8_t>(c >> 24);
}

// The key comes back with full alpha whatever the pixel's own alpha was. No value means the
// picture has no such pixel or the kind uses no key.
std::optional<ARGB> TransparencyKeyColor(const CRgbaImage& image, const tagTransparency& t) {
  switch (t.kind) {
    case TRANSPARENCY_UPPERLEFT:
      if (image.IsEmpty()) return std::nullopt;
      return image.GetPixel(0, 0) | 0xFF000000;
    case TRANSPARENCY_INDEX:
      return t.GetIndexColor().ToArgb() | 0xFF000000;
    case TRANSPARENCY_COLOR:
      return t.color.ToArgb() | 0xFF000000;
    case TRANSPARENCY_PIXEL:
      if (t.pixel.x < 0 || t.pixel.y < 0 || t.pixel.x >= image.width || t.pixel.y >= image.height)
        return std::nullopt;
      return image.GetPixel(t.pixel.x, t.pixel.y) | 0xFF000000;
    default:
      return std::nullopt;
  }
}

void MakeOpaque(CRgbaImage& image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
}

// Matches the exact colour and ignores alpha on both sides; a matching pixel keeps its colour
// bytes and loses just its alpha.
void ApplyColorKey(CRgbaImage& image, ARGB key) {
  const std::uint8_t r = static_cast<std::uint8_t>(key >> 16);
  const std::uint8_t g = static_cast<std::uint8_t>(key >> 8);
  const std::uint8_t b = static_cast<std::uint8_t>(key);
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    if (image.rgba[i] == r && image.rgba[i + 1] == g && image.rgba[i + 2] == b)
      image.rgba[i + 3] = 0;
}

CRgbaImage PrepareTransparency(const CRgbaImage& image, const tagTransparency& t, bool isBmp) {
  // The rule the picture reader applies while it decodes, on a picture
  // already decoded: the key is read from the picture as it is.
  CRgbaImage out = image;
  imagedecode::tagReadRequest rule;
  // Anything that is not a BMP goes through the rule as PNG.
  SetShownTransparency(rule, t, isBmp ? IMAGETYPE_BMP : IMAGETYPE_PNG);
  if (rule.keyFromPicture) {
    if (const std::optional<ARGB> key = TransparencyKeyColor(image, t))
      rule.key = *key & 0xFFFFFF;
    else
      rule.filter = imagedecode::FilterWithoutKey(rule.filter);
  }
  // Filters the copy in place, after the key was read from the untouched source.
  imagedecode::FilterPixels(out.rgba.data(), out.rgba.size() / 4, rule.filter, rule.key);
  return out;
}

CRgbaImage ScaleNearest(const CRgbaImage& image, int width, int height) {
  CRgbaImage out(width, height);
  if (image.IsEmpty() || out.IsEmpty()) return out;
  std::vector<int> srcX(static_cast<size_t>(out.width));
  // Samples at pixel centres: reducing 4 columns to 2 takes columns 1 and 3, enlarging 2 to 4
  // takes 0, 0, 1, 1. The columns are worked out once and reused for every row.
  for (int x = 0; x < out.width; ++x)
    srcX[x] = std::min(
        image.width - 1,
        static_cast<int>((static_cast<long long>(2 * x + 1) * image.width) / (2LL * out.width)));
  for (int y = 0; y < out.height; ++y) {
    const int sy = std::min(
        image.height - 1,
        static_cast<int>((static_cast<long long>(2 * y + 1) * image.height) / (2LL * out.height)));
    const std::uint8_t* srow = &image.rgba[static_cast<size_t>(sy) * image.width * 4];
    std::uint8_t* drow = &out.rgba[static_cast<size_t>(y) * out.width * 4];
    for (int x = 0; x < out.width; ++x) std::copy_n(srow + srcX[x] * 4, 4, drow + x * 4);
  }
  return out;
}

CRgbaImage ScaleArea(const CRgbaImage& image, int width, int height) {
  CRgbaImage out(width, height);
  if (image.IsEmpty() || out.IsEmpty()) return out;
  // Each destination pixel averages the source area it covers, weighting
  // colours by alpha so that transparent pixels lend no colour.
  const double sx = static_cast<double>(image.width) / out.width;
  const double sy = static_cast<double>(image.height) / out.height;
  for (int y = 0; y < out.height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < out.width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double acc[4] = {0, 0, 0, 0};
      double area = 0;
      // Edge pixels count by the fraction covered: from 3 columns to 2, the first destination
      // column takes column 0 with weight 1 and column 1 with weight 0.5.
      for (int j = static_cast<int>(y0); j < image.height && j < y1; ++j) {
        const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
        if (wy <= 0) continue;
        for (int i = static_cast<int>(x0); i < image.width && i < x1; ++i) {
          const double wx = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
          if (wx <= 0) continue;
          const double w = wx * wy;
          const std::uint8_t* p = &image.rgba[(static_cast<size_t>(j) * image.width + i) * 4];
          const double a = p[3] * w;
          acc[0] += p[0] * a;
          acc[1] += p[1] * a;
          acc[2] += p[2] * a;
          acc[3] += a;
          area += w;
        }
      }
      std::uint8_t* d = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
      // Dividing by the summed alpha undoes the weighting. Opaque red averaged equally with a
      // transparent pixel stays pure red, with alpha 255 / 2 + 0.5 = 128. With no alpha at all the
      // division is skipped and the constructor's fill colour stays.
      if (acc[3] > 0) {
        for (int k = 0; k < 3; ++k)
          d[k] = static_cast<std::uint8_t>(std::clamp(acc[k] / acc[3] + 0.5, 0.0, 255.0));
      }
      d[3] = area > 0 ? static_cast<std::uint8_t>(std::clamp(acc[3] / area + 0.5, 0.0, 255.0)) : 0;
    }
  }
  return out;
}
