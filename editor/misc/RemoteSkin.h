// The two pictures of the remote: the simulator's (its size in picture
// pixels and where each hard key sits on it) and the hard-keys page's
// compact one, on which the hard-key table places the keys.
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

// The hard-keys page's picture of the remote (the table's device bitmap,
// drawn in the simulator's style), in the pixels of the hard-key table's
// x and y: every key of the table lies on it, the screen in the room the
// keys leave between the page keys, the volume keys and the firm keys.
inline constexpr int HARDKEY_PICTURE_WIDTH = 344;
inline constexpr int HARDKEY_PICTURE_HEIGHT = 212;

struct tagPictureSize {
  int width = 0;
  int height = 0;
};
// The size of a key's button on that picture in table pixels, chosen from
// the table's spacing so that no two keys overlap; 0 x 0 for a key code the
// remote lacks.
tagPictureSize HardKeyButtonSize(int key);

// The picture of the hard-keys page scaled to a width, and each key of the
// hard-key table on it (table order; an empty rectangle for a key the
// remote lacks). A key's top-left corner is the record's x and y times the
// scale; its other edges are scaled the same way, so keys that meet in the
// table meet on the picture and none overlaps another.
struct tagHardKeyPicture {
  int width = 0;
  int height = 0;
  std::vector<tagPictureRect> keys;
};
tagHardKeyPicture LayOutHardKeyPicture(const std::vector<tagHardKeyInfo>& records,
                                       int pictureWidth);
