/*
 * Turns a picture request into pixels at once or through a background worker. Show estimates the
 * cost first; an expensive request is filed with the worker under KeyOf's string and reported as
 * pending. When the worker finishes a picture, OnPictureMade queues a refresh on the
 * user-interface thread, and the repainting windows call Show again with the same request to
 * collect the result.
 */
#include "ShownPictures.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <atomic>
#include <cstdio>

#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PictureWorker.h"

namespace shownpictures {

namespace {

std::atomic<bool> g_refreshQueued{false};

void RefreshTree(wxWindow* window) {
  window->Refresh(false);
  for (wxWindow* child : window->GetChildren()) RefreshTree(child);
}

// On the user-interface thread: every shown window paints again and finds
// the pictures that were made meanwhile.
void RefreshShownWindows() {
  // Cleared before the walk, so a picture finished during it queues another refresh instead of
  // being missed.
  g_refreshQueued = false;
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown()) RefreshTree(top);
}

// On the worker's thread after each picture: one refresh queued at a time.
void OnPictureMade() {
  wxAppConsole* app = wxAppConsole::GetInstance();
  // The test for an application comes first: setting the flag without queuing a call would block
  // later refreshes.
  if (!app || g_refreshQueued.exchange(true)) return;
  app->CallAfter(&RefreshShownWindows);
}

imagedecode::CPictureWorker& Worker() {
  static bool notifying = false;
  imagedecode::CPictureWorker& worker = imagedecode::CPictureWorker::Instance();
  if (!notifying) {
    worker.SetNotify(&OnPictureMade);
    notifying = true;
  }
  return worker;
}

}  // namespace

// Every request field is part of the key, since two requests on the same bytes may give different
// pixels. A 100-byte image with hash 0x2a starts with "000000000000002a:100:".
std::string KeyOf(const CImageSource& image, const imagedecode::tagReadRequest& r) {
  char key[256];
  std::snprintf(key, sizeof key, "%016llx:%zu:%d,%d,%d,%d:%d,%d:%d,%06x,%d,%d,%d:%d",
                static_cast<unsigned long long>(image.GetHash()), image.GetBytes().size(), r.left,
                r.top, r.width, r.height, r.outWidth, r.outHeight, r.filter,
                static_cast<unsigned>(r.key), r.keyFromPicture ? 1 : 0, r.keyX, r.keyY,
                r.wholeData ? 1 : 0);
  return key;
}

tagShown Show(const CImageSource& image, const imagedecode::tagReadRequest& request) {
  tagShown shown;
  if (!image.IsValid()) {
    shown.error = "no picture";
    return shown;
  }
  const std::vector<std::uint8_t>& bytes = image.GetBytes();
  if (imagedecode::EstimateReadCost(bytes.data(), bytes.size(), request) <=
      imagedecode::kAtOnceCost) {
    auto pixels = std::make_shared<imagedecode::tagPixels>();
    // On failure pixels stays null and pending false, so a caller can tell an unreadable picture
    // from one still being made.
    if (imagedecode::ReadPicture(bytes, request, *pixels, shown.error)) shown.pixels = pixels;
    return shown;
  }
  imagedecode::CPictureWorker& worker = Worker();
  const std::string key = KeyOf(image, request);
  imagedecode::CPictureWorker::tagResult result;
  switch (worker.Take(key, result)) {
    case imagedecode::CPictureWorker::STATE_DONE:
      shown.pixels = result.pixels;
      shown.error = result.error;
      return shown;
    case imagedecode::CPictureWorker::STATE_UNKNOWN:
      // Only an unknown key is submitted; repaints while the work is under way fall to the default
      // and just report pending.
      worker.Submit(key, image.GetSharedBytes(), request);
      [[fallthrough]];
    default:
      shown.pending = true;
      return shown;
  }
}

wxImage ToImage(const imagedecode::tagPixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return wxImage();
  wxImage out(pixels.width, pixels.height, false);
  unsigned char* rgb = out.GetData();
  // Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a 32-bit int holds.
  const std::size_t n = static_cast<std::size_t>(pixels.width) * pixels.height;
  bool opaque = true;
  for (std::size_t i = 0; i < n; ++i) {
    rgb[i * 3] = pixels.rgba[i * 4];
    rgb[i * 3 + 1] = pixels.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = pixels.rgba[i * 4 + 2];
    opaque = opaque && pixels.rgba[i * 4 + 3] == 255;
  }
  if (!opaque) {
    out.InitAlpha();
    unsigned char* alpha = out.GetAlpha();
    for (std::size_t i = 0; i < n; ++i) alpha[i] = pixels.rgba[i * 4 + 3];
  }
  return out;
}

void Shutdown() { imagedecode::CPictureWorker::Instance().Stop(); }

}  // namespace shownpictures
