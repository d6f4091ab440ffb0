// The drag kinds of gallery images and buttons, chosen by the modifier keys
// held when the drag starts.
#pragma once

#include "model/datamodel/DragPayload.h"

namespace gallery {

struct tagDragModifiers {
  bool shift = false;
  bool alt = false;
  bool control = false;
};

// Shift moves the image to another category; otherwise it is copied.
inline int GalleryBitmapDragKind(const tagDragModifiers& keys) {
  return keys.shift ? DRAG_MOVE_GALLERY_BITMAP : DRAG_GALLERY_BITMAP;
}

// Alt moves the button to another category; Shift (without Alt) gives a
// canvas button its look; anything else (Control alone too) copies it.
inline int GalleryButtonDragKind(const tagDragModifiers& keys) {
  if (keys.alt) return DRAG_MOVE_GALLERY_BUTTON;
  if (keys.shift) return DRAG_GALLERY_BUTTON_APPEARANCE;
  return DRAG_GALLERY_BUTTON;
}

}  // namespace gallery
