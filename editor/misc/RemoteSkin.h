// The remote's picture that the simulator and the hard-keys page both show:
// its size in picture pixels and where each hard key sits on it.
#pragma once

#include <vector>

#include "HardKeyTable.h"

// Picture of the TX1400, in picture pixels.
inline constexpr int SKIN_WIDTH = 1209;
inline constexpr int SKIN_HEIGHT = 767;

// One hard key on the picture: control id, picture rectangle, key code.
struct tagSkinKey {
  int controlId = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int key = 0;  // enumDataHardKey
};

// The 21 keys of the TX1400 in the order of its hard-key table.
const std::vector<tagSkinKey>& SkinKeys();

// The key's place on the picture, or null when the picture has no such key.
const tagSkinKey* FindSkinKey(int key);

struct tagPictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  bool Intersects(const tagPictureRect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
  bool Contains(const tagPictureRect& o) const {
    return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
  }
  bool operator==(const tagPictureRect&) const = default;
};

// The picture of the hard-keys page: the remote scaled to a width, and each
// key of the hard-key table on its place there (table order; an empty
// rectangle for a key the picture lacks). Keys whose art touches a
// neighbour's (the firm keys share their edges) are trimmed at the middle of
// the shared strip, so that no two buttons overlap.
struct tagHardKeyPicture {
  int width = 0;
  int height = 0;
  std::vector<tagPictureRect> keys;
};
tagHardKeyPicture LayOutHardKeyPicture(const std::vector<tagHardKeyInfo>& records,
                                       int pictureWidth);
