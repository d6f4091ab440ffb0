// Typesetting into the drawing library's own image surface. The toolkit's
// graphics renderer on GTK is cairo.
#include <cairo.h>
#include <wx/graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "PainterImages.h"


namespace {
constexpr cairo_format_t kCairoFormatArgb32 = CAIRO_FORMAT_ARGB32;  // premultiplied, native-endian

bool RendererIsCairo(wxGraphicsRenderer* renderer) {
  return renderer && renderer->GetName() == "cairo";
}

cairo_surface_t* Surface(void* p) { return static_cast<cairo_surface_t*>(p); }

// A typeset image went to a toolkit picture (alpha undone) and back into a
// drawing surface (alpha applied again), both with integer division. The
// round trip is kept so that the bitmap is the one the image route makes;
// a table holds it for every alpha and premultiplied channel value.
const std::array<std::uint8_t, 256 * 256>& RoundTripTable() {
  static const auto table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (std::uint32_t a = 1; a < 256; ++a)
      for (std::uint32_t c = 0; c < 256; ++c) {
        const auto plain = static_cast<unsigned char>((c * 255) / a);
        t[a * 256 + c] = static_cast<std::uint8_t>((a * plain) / 255);
      }
    return t;
  }();
  return table;
}

inline std::uint32_t ImageRoundTrip(std::uint32_t argb, const std::uint8_t* table) {
  const std::uint32_t a = argb >> 24;
  if (a == 0) return 0;
  const std::uint8_t* row = table + a * 256;
  return a << 24 | std::uint32_t{row[(argb >> 16) & 0xFF]} << 16 |
         std::uint32_t{row[(argb >> 8) & 0xFF]} << 8 | row[argb & 0xFF];
}
}  // namespace

CTypesetSurface::CTypesetSurface(int width, int height) : m_width(width), m_height(height) {
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
  if (!RendererIsCairo(renderer) || width <= 0 || height <= 0) return;
  // A new image surface is cleared to transparent black, as a transparent
  // white typeset image becomes once its alpha is applied.
  cairo_surface_t* surface = cairo_image_surface_create(kCairoFormatArgb32, width, height);
  if (cairo_surface_status(surface) != 0) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  m_gc.reset(renderer->CreateContextFromNativeContext(cr));
  cairo_destroy(cr);  // the graphics context holds its own reference
  if (!m_gc) {
    cairo_surface_destroy(surface);
    return;
  }
  m_surface = surface;
}

CTypesetSurface::~CTypesetSurface() {
  m_gc.reset();
  if (m_surface) cairo_surface_destroy(Surface(m_surface));
}

tagTextBitmap CTypesetSurface::Finish() {
  tagTextBitmap text;
  text.full = {m_width, m_height};
  m_gc.reset();
  if (!m_surface) return text;
  cairo_surface_t* surface = Surface(m_surface);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!data || stride <= 0) return text;
  auto row = [data, stride](int y) {
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
  };
  // Rows are scanned from both ends for their first and last covered pixel,
  // which gives the same part as asking every pixel.
  int left = m_width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < m_height; ++y) {
    const std::uint32_t* line = row(y);
    int first = 0;
    while (first < m_width && (line[first] >> 24) == 0) ++first;
    if (first == m_width) continue;
    int last = m_width - 1;
    while ((line[last] >> 24) == 0) --last;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  text.part = EvenTextPart(m_width, m_height, left, top, right, bottom);
  if (text.part.width <= 0) return text;

  cairo_surface_t* part =
      cairo_image_surface_create(kCairoFormatArgb32, text.part.width, text.part.height);
  if (cairo_surface_status(part) != 0) {
    cairo_surface_destroy(part);
    text.part = {};
    return text;
  }
  cairo_surface_flush(part);
  unsigned char* out = cairo_image_surface_get_data(part);
  const int outStride = cairo_image_surface_get_stride(part);
  const std::uint8_t* table = RoundTripTable().data();
  for (int y = 0; y < text.part.height; ++y) {
    const std::uint32_t* from = row(text.part.y + y) + text.part.x;
    auto* to = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * outStride);
    for (int x = 0; x < text.part.width; ++x) to[x] = ImageRoundTrip(from[x], table);
  }
  cairo_surface_mark_dirty(part);
  // The bitmap takes over the surface.
  text.bitmap = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromNativeBitmap(part);
  return text;
}
