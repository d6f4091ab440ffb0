#include "RemoteSkin.h"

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

tagPictureSize HardKeyButtonSize(int key) {
  switch (key) {
    // Volume and channel keys are 43 pixels apart, the home key 34 pixels
    // under the volume down key.
    case HK_VOLUMEUP:
    case HK_VOLUMEDOWN:
    case HK_CHANNELUP:
    case HK_CHANNELDOWN:
    case HK_PAGEUP:
    case HK_PAGEDOWN:
      return {32, 32};
    // Mute and menu sit between the volume and channel keys (34 pixels).
    case HK_MUTE:
    case HK_MENU:
    case HK_HOME_OR_TX06EXIT:
    case HK_GUIDE:
      return {30, 30};
    case HK_POWER:
      return {28, 28};
    // The cross: the arrows 18 pixels, touching neither the OK key in their
    // middle (20 pixels from the left arrow, 19 under the up arrow) nor
    // each other.
    case HK_CURSORUP:
    case HK_CURSORDOWN:
    case HK_CURSORLEFT:
    case HK_CURSORRIGHT:
      return {18, 18};
    case HK_CURSOROK:
      return {34, 34};
    // The firm keys are 42 or 43 pixels apart: neighbours meet.
    case HK_FIRM1:
    case HK_FIRM2:
    case HK_FIRM3:
    case HK_FIRM4:
    case HK_FIRM5:
      return {42, 12};
    default:
      return {};
  }
}

tagHardKeyPicture LayOutHardKeyPicture(const std::vector<tagHardKeyInfo>& records,
                                       int pictureWidth) {
  tagHardKeyPicture picture;
  if (pictureWidth <= 0) return picture;
  const double scale = static_cast<double>(pictureWidth) / HARDKEY_PICTURE_WIDTH;
  auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  picture.width = pictureWidth;
  picture.height = at(HARDKEY_PICTURE_HEIGHT);
  for (const tagHardKeyInfo& record : records) {
    tagPictureRect r;
    const tagPictureSize size = HardKeyButtonSize(record.key);
    if (size.width > 0 && size.height > 0) {
      // Edges are scaled, not sizes: rounding keeps their order, so keys
      // that meet still meet and none grows over a neighbour or the edge.
      r.x = at(record.x);
      r.y = at(record.y);
      r.width = at(record.x + size.width) - r.x;
      r.height = at(record.y + size.height) - r.y;
    }
    picture.keys.push_back(r);
  }
  return picture;
}
