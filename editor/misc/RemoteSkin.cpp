#include "RemoteSkin.h"

#include <algorithm>
#include <cmath>

#include "model/datamodel/Enumerations.h"

const std::vector<tagSkinKey>& SkinKeys() {
  // clang-format off
  static const std::vector<tagSkinKey> keys = {
      {1263, 830, 116, 70, 70, HK_VOLUMEUP},      {1264, 830, 236, 70, 70, HK_VOLUMEDOWN},
      {1265, 1026, 115, 70, 70, HK_CHANNELUP},    {1266, 1026, 236, 70, 70, HK_CHANNELDOWN},
      {1267, 935, 120, 59, 59, HK_MUTE},          {1268, 934, 239, 59, 59, HK_MENU},
      {1270, 834, 326, 59, 59, HK_HOME_OR_TX06EXIT}, {1269, 1031, 326, 59, 59, HK_GUIDE},
      {1271, 212, 607, 116, 32, HK_FIRM1},        {1272, 327, 607, 116, 32, HK_FIRM2},
      {1273, 439, 607, 116, 32, HK_FIRM3},        {1274, 555, 607, 119, 32, HK_FIRM4},
      {1275, 674, 607, 116, 32, HK_FIRM5},        {1276, 943, 418, 38, 38, HK_CURSORUP},
      {1277, 943, 571, 38, 38, HK_CURSORDOWN},    {1278, 870, 495, 38, 38, HK_CURSORLEFT},
      {1279, 1020, 495, 38, 38, HK_CURSORRIGHT},  {1405, 918, 474, 78, 78, HK_CURSOROK},
      {1432, 111, 261, 70, 70, HK_PAGEUP},        {1433, 111, 383, 70, 70, HK_PAGEDOWN},
      {1437, 123, 119, 60, 60, HK_POWER},
  };
  // clang-format on
  return keys;
}

const tagSkinKey* FindSkinKey(int key) {
  for (const tagSkinKey& k : SkinKeys())
    if (k.key == key) return &k;
  return nullptr;
}

namespace {

// Splits the strip that two rectangles share along its thinner side.
void Separate(tagPictureRect& a, tagPictureRect& b) {
  const int overlapX = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int overlapY = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (overlapX <= overlapY) {
    tagPictureRect& left = a.x <= b.x ? a : b;
    tagPictureRect& right = a.x <= b.x ? b : a;
    const int cut = std::max(left.x, right.x) + overlapX / 2;
    left.width = cut - left.x;
    right.width = right.x + right.width - cut;
    right.x = cut;
  } else {
    tagPictureRect& top = a.y <= b.y ? a : b;
    tagPictureRect& bottom = a.y <= b.y ? b : a;
    const int cut = std::max(top.y, bottom.y) + overlapY / 2;
    top.height = cut - top.y;
    bottom.height = bottom.y + bottom.height - cut;
    bottom.y = cut;
  }
}

}  // namespace

tagHardKeyPicture LayOutHardKeyPicture(const std::vector<tagHardKeyInfo>& records,
                                       int pictureWidth) {
  tagHardKeyPicture picture;
  if (pictureWidth <= 0) return picture;
  const double scale = static_cast<double>(pictureWidth) / SKIN_WIDTH;
  auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  picture.width = pictureWidth;
  picture.height = at(SKIN_HEIGHT);
  for (const tagHardKeyInfo& record : records) {
    tagPictureRect r;
    if (const tagSkinKey* k = FindSkinKey(record.key)) {
      // Edges are scaled, not sizes, so that neighbours stay neighbours.
      r.x = at(k->x);
      r.y = at(k->y);
      r.width = at(k->x + k->width) - r.x;
      r.height = at(k->y + k->height) - r.y;
    }
    picture.keys.push_back(r);
  }
  for (std::size_t i = 0; i < picture.keys.size(); ++i)
    for (std::size_t j = i + 1; j < picture.keys.size(); ++j) {
      tagPictureRect& a = picture.keys[i];
      tagPictureRect& b = picture.keys[j];
      if (!a.IsEmpty() && !b.IsEmpty() && a.Intersects(b)) Separate(a, b);
    }
  return picture;
}
