// Pictures as the windows show them. Every window decodes through the
// model's one reader, asking only for what it shows (a part at its own
// size, or the picture reduced): a request that costs a moment is decoded
// at once, a larger one on the reader's worker, and the windows are painted
// again when it is ready.
#pragma once

#include <wx/image.h>

#include <memory>
#include <string>

#include "model/datamodel/PictureReader.h"

class CImageSource;

namespace shownpictures {

struct tagShown {
  // The pixels, or null: not ready yet (pending) or not readable.
  std::shared_ptr<const imagedecode::tagPixels> pixels;
  bool pending = false;
  std::string error;
};

// The picture of a valid image source as the request asks. Decoded here
// when it costs little; otherwise handed to the worker (pending until a
// later call finds it made; the windows are refreshed when it is).
tagShown Show(const CImageSource& image, const imagedecode::tagReadRequest& request);

// A key that names an image's bytes and a request (for the callers' own
// caches).
std::string KeyOf(const CImageSource& image, const imagedecode::tagReadRequest& request);

// The pixels as a toolkit image; without an alpha channel when every pixel
// is opaque.
wxImage ToImage(const imagedecode::tagPixels& pixels);

// Ends the worker (the application's exit, before the toolkit goes).
void Shutdown();

}  // namespace shownpictures
