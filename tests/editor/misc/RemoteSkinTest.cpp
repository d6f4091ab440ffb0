// The remote's pictures: the simulator's key places on its skin, and the
// hard-keys page's compact picture on which every key of the hard-key table
// lies at the table's x and y, inside the picture, none overlapping, at the
// widths that small and large system fonts give.
#include <gtest/gtest.h>

#include <cmath>

#include "misc/HardKeyTable.h"
#include "misc/RemoteSkin.h"
#include "model/datamodel/Enumerations.h"

namespace {

std::vector<tagHardKeyInfo> TableOf(int product) {
  CHardKeyTable table;
  table.BuildHardKeyTable(product);
  std::vector<const tagHardKeyInfo*> records;
  table.GetHardKeyInfo(records);
  std::vector<tagHardKeyInfo> out;
  for (const tagHardKeyInfo* r : records) out.push_back(*r);
  return out;
}

tagPictureRect RectOf(const std::vector<tagHardKeyInfo>& records, const tagHardKeyPicture& p,
                      int key) {
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].key == key) return p.keys[i];
  return tagPictureRect{};
}

TEST(RemoteSkinTest, EveryTableKeyHasOneSkinKeyWithItsControlId) {
  const std::vector<tagHardKeyInfo> records = TableOf(1400);
  ASSERT_EQ(records.size(), SkinKeys().size());
  for (const tagHardKeyInfo& r : records) {
    const tagSkinKey* k = FindSkinKey(r.key);
    ASSERT_NE(k, nullptr) << r.key;
    EXPECT_GT(k->width, 0);
    EXPECT_LE(k->x + k->width, SKIN_WIDTH);
    EXPECT_LE(k->y + k->height, SKIN_HEIGHT);
  }
  EXPECT_EQ(FindSkinKey(HK_INVALID), nullptr);
}

TEST(RemoteSkinTest, KeysLieAtTheTablesPlacesInsideThePictureAndNeverOverlapAtAnyWidth) {
  const std::vector<tagHardKeyInfo> records = TableOf(1400);
  ASSERT_EQ(records.size(), 21u);
  // From a tiny picture up to one for a very large font.
  for (int width : {200, 317, 344, 443, 455, 512, 640, 1000, 1209, 1813}) {
    const double factor = double(width) / HARDKEY_PICTURE_WIDTH;
    const tagHardKeyPicture p = LayOutHardKeyPicture(records, width);
    EXPECT_EQ(p.width, width);
    EXPECT_NEAR(p.height, HARDKEY_PICTURE_HEIGHT * factor, 0.5);
    ASSERT_EQ(p.keys.size(), records.size());
    const tagPictureRect whole{0, 0, p.width, p.height};
    for (std::size_t i = 0; i < p.keys.size(); ++i) {
      const tagPictureRect& a = p.keys[i];
      const int key = records[i].key;
      // The key's top-left corner is the table's, scaled.
      EXPECT_EQ(a.x, std::lround(records[i].x * factor)) << width << " key " << key;
      EXPECT_EQ(a.y, std::lround(records[i].y * factor)) << width << " key " << key;
      const tagPictureSize size = HardKeyButtonSize(key);
      EXPECT_NEAR(a.width, size.width * factor, 1.0) << width << " key " << key;
      EXPECT_NEAR(a.height, size.height * factor, 1.0) << width << " key " << key;
      EXPECT_GE(std::min(a.width, a.height), 6) << width << " key " << key;
      EXPECT_TRUE(whole.Contains(a)) << width << " key " << key;
      for (std::size_t j = i + 1; j < p.keys.size(); ++j)
        EXPECT_FALSE(a.Intersects(p.keys[j]))
            << width << ": keys " << key << " and " << records[j].key;
    }
  }
}

TEST(RemoteSkinTest, AtTheTablesOwnSizeKeysSitAtTheirRecordsWithRoomForTheScreen) {
  const std::vector<tagHardKeyInfo> records = TableOf(1400);
  const tagHardKeyPicture p = LayOutHardKeyPicture(records, HARDKEY_PICTURE_WIDTH);
  EXPECT_EQ(p.height, HARDKEY_PICTURE_HEIGHT);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const tagPictureSize size = HardKeyButtonSize(records[i].key);
    EXPECT_EQ(p.keys[i], (tagPictureRect{records[i].x, records[i].y, size.width, size.height}))
        << records[i].key;
  }
  // The firm keys are as wide as their spacing allows: neighbours meet.
  const int firm[] = {HK_FIRM1, HK_FIRM2, HK_FIRM3, HK_FIRM4, HK_FIRM5};
  for (int i = 0; i + 1 < 5; ++i) {
    const tagPictureRect a = RectOf(records, p, firm[i]), b = RectOf(records, p, firm[i + 1]);
    EXPECT_GE(a.x + a.width, b.x - 1) << firm[i];
    EXPECT_LE(a.x + a.width, b.x) << firm[i];
  }
  // The OK key lies in the middle of the four arrows.
  const tagPictureRect ok = RectOf(records, p, HK_CURSOROK);
  const tagPictureRect up = RectOf(records, p, HK_CURSORUP);
  const tagPictureRect left = RectOf(records, p, HK_CURSORLEFT);
  EXPECT_NEAR(up.x + up.width / 2.0, ok.x + ok.width / 2.0, 1.0);
  EXPECT_NEAR(left.y + left.height / 2.0, ok.y + ok.height / 2.0, 1.0);
  // The screen's room: right of the page keys, left of the volume keys,
  // under the power key and above the firm keys; no key lies in it.
  const tagPictureRect page = RectOf(records, p, HK_PAGEUP);
  const tagPictureRect volume = RectOf(records, p, HK_VOLUMEUP);
  const tagPictureRect power = RectOf(records, p, HK_POWER);
  const tagPictureRect firm1 = RectOf(records, p, HK_FIRM1);
  const tagPictureRect room{page.x + page.width, power.y + power.height,
                            volume.x - (page.x + page.width), firm1.y - (power.y + power.height)};
  EXPECT_GE(room.width, 160);
  EXPECT_GE(room.height, 120);
  for (const tagPictureRect& k : p.keys) EXPECT_FALSE(room.Intersects(k));
}

TEST(RemoteSkinTest, KeysTheRemoteLacksAndOtherProductsGetNoButtons) {
  const std::vector<tagHardKeyInfo> records = TableOf(1400);
  std::vector<tagHardKeyInfo> odd = {tagHardKeyInfo{}};
  EXPECT_EQ(HardKeyButtonSize(HK_INVALID).width, 0);
  EXPECT_TRUE(LayOutHardKeyPicture(odd, 400).keys[0].IsEmpty());
  EXPECT_TRUE(LayOutHardKeyPicture(TableOf(1200), 400).keys.empty());
  EXPECT_TRUE(LayOutHardKeyPicture(records, 0).keys.empty());
  EXPECT_TRUE(LayOutHardKeyPicture(records, -5).keys.empty());
}

}  // namespace
