#include "PainterImages.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "model/datamodel/ImageSource.h"

namespace {

// Pictures are keyed by their content, so that buttons showing the same
// image share one decoded copy whatever image object holds it.
struct ContentKey {
  std::uint64_t hash;
  size_t bytes;
  auto operator<=>(const ContentKey&) const = default;
};

ContentKey KeyOf(const CImageSource* image) { return {image->GetHash(), image->GetBytes().size()}; }

std::map<ContentKey, std::shared_ptr<const CRgbaImage>>& DecodedCache() {
  static std::map<ContentKey, std::shared_ptr<const CRgbaImage>> cache;
  return cache;
}

struct PreparedKey {
  ContentKey content;
  int kind;
  ARGB keyColor;
  int keyIndex;
  int px, py;
  int width, height;
  int quality;
  auto operator<=>(const PreparedKey&) const = default;
};

// Least recently used first; bounded by the pixels it holds.
constexpr size_t kMaxPreparedPixels = 24u * 1024u * 1024u;  // 96 MB of RGBA
constexpr size_t kMaxDecoded = 256;

struct PreparedCache {
  std::list<std::pair<PreparedKey, tagPreparedBitmap>> entries;
  std::map<PreparedKey, decltype(entries)::iterator> index;
  size_t pixels = 0;
};

PreparedCache& Prepared() {
  static PreparedCache cache;
  return cache;
}

}  // namespace

void EnsurePainterImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  // The BMP handler is always there.
}

wxColour ArgbToColour(ARGB c) {
  return wxColour(static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                  static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 24));
}

wxImage RgbaToWxImage(const CRgbaImage& image) {
  wxImage out(image.width, image.height, false);
  out.InitAlpha();
  unsigned char* rgb = out.GetData();
  unsigned char* alpha = out.GetAlpha();
  const size_t n = static_cast<size_t>(image.width) * image.height;
  for (size_t i = 0; i < n; ++i) {
    rgb[i * 3] = image.rgba[i * 4];
    rgb[i * 3 + 1] = image.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = image.rgba[i * 4 + 2];
    alpha[i] = image.rgba[i * 4 + 3];
  }
  return out;
}

CRgbaImage WxImageToRgba(const wxImage& source) {
  wxImage image = source;
  // A GIF's transparent index arrives as a mask: make it alpha 0.
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
  CRgbaImage out(image.GetWidth(), image.GetHeight());
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  const size_t n = static_cast<size_t>(out.width) * out.height;
  for (size_t i = 0; i < n; ++i) {
    out.rgba[i * 4] = rgb[i * 3];
    out.rgba[i * 4 + 1] = rgb[i * 3 + 1];
    out.rgba[i * 4 + 2] = rgb[i * 3 + 2];
    out.rgba[i * 4 + 3] = alpha ? alpha[i] : 255;
  }
  return out;
}

std::shared_ptr<const CRgbaImage> DecodeImageSource(const CImageSource* image) {
  if (!image || !image->IsValid()) return nullptr;
  auto& cache = DecodedCache();
  const ContentKey key = KeyOf(image);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  EnsurePainterImageHandlers();
  const auto& bytes = image->GetBytes();
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage decoded;
  {
    wxLogNull quiet;  // a broken picture is painted as nothing, not as a message box
    if (!decoded.LoadFile(stream, wxBITMAP_TYPE_ANY) || !decoded.IsOk()) return nullptr;
  }
  auto rgba = std::make_shared<const CRgbaImage>(WxImageToRgba(decoded));
  if (cache.size() >= kMaxDecoded) cache.clear();
  cache.emplace(key, rgba);
  return rgba;
}

const tagPreparedBitmap* PreparePicture(const CImageSource* image, const tagTransparency& t,
                                        int width, int height, int quality) {
  if (!image || width <= 0 || height <= 0) return nullptr;
  PreparedKey key{KeyOf(image), t.kind, 0, 0, 0, 0, width, height, quality};
  // Only the value the kind uses tells entries apart.
  if (t.kind == TRANSPARENCY_COLOR) key.keyColor = t.color.ToArgb() & 0xFFFFFF;
  if (t.kind == TRANSPARENCY_INDEX) key.keyIndex = t.index;
  if (t.kind == TRANSPARENCY_PIXEL) {
    key.px = t.pixel.x;
    key.py = t.pixel.y;
  }
  PreparedCache& cache = Prepared();
  if (auto it = cache.index.find(key); it != cache.index.end()) {
    cache.entries.splice(cache.entries.end(), cache.entries, it->second);
    return &it->second->second;
  }
  std::shared_ptr<const CRgbaImage> decoded = DecodeImageSource(image);
  if (!decoded || decoded->IsEmpty()) return nullptr;
  CRgbaImage picture = PrepareTransparency(*decoded, t, image->GetImageType() == IMAGETYPE_BMP);
  tagPreparedBitmap prepared;
  if (quality == QUALITY_NEAREST) {
    if (picture.width != width || picture.height != height)
      picture = ScaleNearest(picture, width, height);
  } else if (width <= picture.width && height <= picture.height &&
             (width < picture.width || height < picture.height)) {
    picture = ScaleArea(picture, width, height);
  }
  // An enlargement in high quality keeps the picture's own size and is
  // smoothed while painting.
  prepared.width = picture.width;
  prepared.height = picture.height;
  // A picture without transparent pixels is kept without alpha: it is then
  // copied rather than blended.
  wxImage converted = RgbaToWxImage(picture);
  bool opaque = true;
  for (size_t i = 3; i < picture.rgba.size() && opaque; i += 4) opaque = picture.rgba[i] == 255;
  if (opaque) converted.ClearAlpha();
  prepared.bitmap = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(converted);
  const size_t pixels = static_cast<size_t>(prepared.width) * prepared.height;
  while (!cache.entries.empty() && cache.pixels + pixels > kMaxPreparedPixels) {
    auto& oldest = cache.entries.front();
    cache.pixels -= static_cast<size_t>(oldest.second.width) * oldest.second.height;
    cache.index.erase(oldest.first);
    cache.entries.pop_front();
  }
  cache.entries.emplace_back(key, std::move(prepared));
  cache.index[key] = std::prev(cache.entries.end());
  cache.pixels += pixels;
  return &cache.entries.back().second;
}

int PaintPrepared(wxGraphicsContext* gc, const tagPreparedBitmap& picture, int x, int y, int width,
                  int height) {
  if (!gc || picture.bitmap.IsNull()) return PAINT_INVALID_PARAMETER;
  const bool exact = picture.width == width && picture.height == height;
  gc->SetInterpolationQuality(exact ? wxINTERPOLATION_NONE : wxINTERPOLATION_BEST);
  gc->DrawBitmap(picture.bitmap, x, y, width, height);
  return PAINT_OK;
}

void ClearPainterImageCache() {
  ClearLabelTypesetCache();
  Prepared().entries.clear();
  Prepared().index.clear();
  Prepared().pixels = 0;
  DecodedCache().clear();
}

size_t GetPainterImageCacheEntries() { return Prepared().entries.size(); }

wxImage MakeTypesetImage(int width, int height) {
  wxImage image(width, height, false);
  image.SetRGB(wxRect(0, 0, width, height), 255, 255, 255);
  image.InitAlpha();
  std::fill_n(image.GetAlpha(), static_cast<size_t>(width) * height, 0);
  return image;
}

tagCanvasRect EvenTextPart(int width, int height, int left, int top, int right, int bottom) {
  if (right < 0) return {};  // nothing visible
  left &= ~1;
  top &= ~1;
  right = std::min(width, (right + 2) & ~1);
  bottom = std::min(height, (bottom + 2) & ~1);
  return {left, top, right - left, bottom - top};
}

tagTextBitmap MakeTextBitmap(const wxImage& typeset) {
  tagTextBitmap text;
  text.full = {typeset.GetWidth(), typeset.GetHeight()};
  const unsigned char* alpha = typeset.HasAlpha() ? typeset.GetAlpha() : nullptr;
  const int width = text.full.width;
  text.part = CoveredTextPart(width, text.full.height, [alpha, width](int x, int y) {
    return !alpha || alpha[static_cast<size_t>(y) * width + x] != 0;
  });
  if (text.part.width <= 0) return text;
  text.bitmap = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(
      typeset.GetSubImage(wxRect(text.part.x, text.part.y, text.part.width, text.part.height)));
  return text;
}

int PaintTextBitmap(wxGraphicsContext* gc, const tagTextBitmap& text, const tagCanvasRect& dest) {
  if (!gc) return PAINT_INVALID_PARAMETER;
  if (text.bitmap.IsNull() || text.full.width <= 0 || text.full.height <= 0) return PAINT_OK;
  const double sx = static_cast<double>(dest.width) / text.full.width;
  const double sy = static_cast<double>(dest.height) / text.full.height;
  gc->SetInterpolationQuality(dest.width < text.full.width ? wxINTERPOLATION_BEST
                                                           : wxINTERPOLATION_NONE);
  gc->DrawBitmap(text.bitmap, dest.x + text.part.x * sx, dest.y + text.part.y * sy,
                 text.part.width * sx, text.part.height * sy);
  return PAINT_OK;
}
