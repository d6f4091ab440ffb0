#include "PainterImages.h"

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <tuple>

#include "misc/pictures/ShownPictures.h"
#include "model/datamodel/ImageSource.h"

namespace {

// Pictures are keyed by their content, so that buttons showing the same
// image share one prepared copy whatever image object holds it.
struct ContentKey {
  std::uint64_t hash;
  size_t bytes;
  auto operator<=>(const ContentKey&) const = default;
};

ContentKey KeyOf(const CImageSource* image) { return {image->GetHash(), image->GetBytes().size()}; }

struct PreparedKey {
  ContentKey content;
  int kind;
  ARGB keyColor;
  int keyIndex;
  int px, py;
  int partX, partY, partW, partH;
  int width, height;
  int quality;
  auto operator<=>(const PreparedKey&) const = default;
};

// Least recently used first; bounded by the bytes of its pictures. Each
// holds at most what a screen of the remote shows of one picture.
constexpr size_t kMaxPreparedBytes = 96u * 1024u * 1024u;
// Pictures that could not be read, so that they are not asked for again
// at every paint.
constexpr size_t kMaxFailed = 256;

struct PreparedCache {
  std::list<std::pair<PreparedKey, tagPreparedBitmap>> entries;
  std::map<PreparedKey, decltype(entries)::iterator> index;
  size_t bytes = 0;
  std::set<PreparedKey> failed;
};

PreparedCache& Prepared() {
  static PreparedCache cache;
  return cache;
}

// The decoded parts behind the prepared pictures, at most a screen each, so
// that a picture prepared again at another size (or after it was dropped)
// is not decoded again. Least recently used first, bounded in bytes.
constexpr size_t kMaxPartBytes = 64u * 1024u * 1024u;

struct PartCache {
  using Pixels = std::shared_ptr<const imagedecode::tagPixels>;
  std::list<std::pair<std::string, Pixels>> entries;
  std::map<std::string, decltype(entries)::iterator> index;
  size_t bytes = 0;

  Pixels Find(const std::string& key) {
    auto it = index.find(key);
    if (it == index.end()) return nullptr;
    entries.splice(entries.end(), entries, it->second);
    return it->second->second;
  }
  void Add(const std::string& key, Pixels pixels) {
    const size_t size = pixels->rgba.size();
    while (!entries.empty() && bytes + size > kMaxPartBytes) {
      bytes -= entries.front().second->rgba.size();
      index.erase(entries.front().first);
      entries.pop_front();
    }
    entries.emplace_back(key, std::move(pixels));
    index[key] = std::prev(entries.end());
    bytes += size;
  }
  void Clear() {
    entries.clear();
    index.clear();
    bytes = 0;
  }
};

PartCache& Parts() {
  static PartCache cache;
  return cache;
}

size_t BytesOf(const tagPreparedBitmap& p) { return static_cast<size_t>(p.width) * p.height * 4; }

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

const tagPreparedBitmap* PreparePicture(const CImageSource* image, const tagTransparency& t,
                                        const tagCanvasRect& wanted, int width, int height,
                                        int quality, bool* pending) {
  if (pending) *pending = false;
  if (!image || !image->IsValid() || width <= 0 || height <= 0) return nullptr;
  // The part inside the picture.
  const int left = std::clamp(wanted.x, 0, image->GetWidth());
  const int top = std::clamp(wanted.y, 0, image->GetHeight());
  const int right = std::clamp(wanted.x + std::max(wanted.width, 0), left, image->GetWidth());
  const int bottom = std::clamp(wanted.y + std::max(wanted.height, 0), top, image->GetHeight());
  const tagCanvasRect part{left, top, right - left, bottom - top};
  if (part.width <= 0 || part.height <= 0) return nullptr;
  PreparedKey key{KeyOf(image), t.kind,     0,           0,     0,      0,      part.x,
                  part.y,       part.width, part.height, width, height, quality};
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
  if (cache.failed.count(key)) return nullptr;
  // What is asked of the reader: the part, reduced when it is painted
  // smaller in high quality. Whole pixels are scaled while painting.
  imagedecode::tagReadRequest request;
  request.left = part.x;
  request.top = part.y;
  request.width = part.width;
  request.height = part.height;
  if (quality == QUALITY_HIGH && (width < part.width || height < part.height)) {
    request.outWidth = std::min(width, part.width);
    request.outHeight = std::min(height, part.height);
  }
  SetShownTransparency(request, t, image->GetImageType());
  const std::string partKey = shownpictures::KeyOf(*image, request);
  PartCache::Pixels pixels = Parts().Find(partKey);
  if (!pixels) {
    const shownpictures::tagShown shown = shownpictures::Show(*image, request);
    if (shown.pending) {
      if (pending) *pending = true;
      return nullptr;
    }
    if (!shown.pixels || shown.pixels->width <= 0) {
      if (cache.failed.size() >= kMaxFailed) cache.failed.clear();
      cache.failed.insert(key);
      return nullptr;
    }
    pixels = shown.pixels;
    Parts().Add(partKey, pixels);
  }
  CRgbaImage picture;
  picture.width = pixels->width;
  picture.height = pixels->height;
  picture.rgba = pixels->rgba;
  // Whole pixels become blocks of the destination's size here; a picture
  // painted in high quality and larger than it is stays at its own size and
  // is smoothed while painting.
  if (quality == QUALITY_NEAREST && (picture.width != width || picture.height != height))
    picture = ScaleNearest(picture, width, height);
  tagPreparedBitmap prepared;
  prepared.width = picture.width;
  prepared.height = picture.height;
  // A picture without transparent pixels is kept without alpha: it is then
  // copied rather than blended.
  wxImage converted = RgbaToWxImage(picture);
  bool opaque = true;
  for (size_t i = 3; i < picture.rgba.size() && opaque; i += 4) opaque = picture.rgba[i] == 255;
  if (opaque) converted.ClearAlpha();
  prepared.bitmap = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(converted);
  const size_t bytes = BytesOf(prepared);
  while (!cache.entries.empty() && cache.bytes + bytes > kMaxPreparedBytes) {
    auto& oldest = cache.entries.front();
    cache.bytes -= BytesOf(oldest.second);
    cache.index.erase(oldest.first);
    cache.entries.pop_front();
  }
  cache.entries.emplace_back(key, std::move(prepared));
  cache.index[key] = std::prev(cache.entries.end());
  cache.bytes += bytes;
  return &cache.entries.back().second;
}

const tagPreparedBitmap* PreparePicture(const CImageSource* image, const tagTransparency& t,
                                        int width, int height, int quality) {
  if (!image) return nullptr;
  return PreparePicture(image, t, {0, 0, image->GetWidth(), image->GetHeight()}, width, height,
                        quality, nullptr);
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
  Prepared().bytes = 0;
  Prepared().failed.clear();
  Parts().Clear();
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
