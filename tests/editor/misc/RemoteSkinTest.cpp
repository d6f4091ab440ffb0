// The remote's picture on the hard-keys page: every key of the hard-key
// table on its place of the skin, inside the picture, none overlapping,
// at the widths that small and large system fonts give.
#include <gtest/gtest.h>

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

TEST(RemoteSkinTest, KeysLieInsideThePictureAndNeverOverlapAtAnyWidth) {
  const std::vector<tagHardKeyInfo> records = TableOf(1400);
  // From a tiny picture up to one for a very large font.
  for (int width : {200, 317, 443, 455, 512, 640, 1000, 1209, 1813}) {
    const tagHardKeyPicture p = LayOutHardKeyPicture(records, width);
    EXPECT_EQ(p.width, width);
    EXPECT_NEAR(p.height, width * 767.0 / 1209.0, 1.0);
    ASSERT_EQ(p.keys.size(), records.size());
    const tagPictureRect whole{0, 0, p.width, p.height};
    for (std::size_t i = 0; i < p.keys.size(); ++i) {
      const tagPictureRect& a = p.keys[i];
      EXPECT_FALSE(a.IsEmpty()) << width << " key " << records[i].key;
      EXPECT_TRUE(whole.Contains(a)) << width << " key " << records[i].key;
      // The key keeps its art's place but for its share of a strip that it
      // shares with a neighbour (at most four skin pixels).
      const tagSkinKey* k = FindSkinKey(records[i].key);
      const double scale = width / 1209.0;
      EXPECT_NEAR(a.x, k->x * scale, 2 * scale + 1);
      EXPECT_NEAR(a.y, k->y * scale, 1.0);
      EXPECT_GE(a.width, (k->width - 4) * scale - 1) << width << " key " << records[i].key;
      EXPECT_NEAR(a.height, k->height * scale, 1.5);
      for (std::size_t j = i + 1; j < p.keys.size(); ++j)
        EXPECT_FALSE(a.Intersects(p.keys[j]))
            << width << ": keys " << records[i].key << " and " << records[j].key;
    }
  }
}

TEST(RemoteSkinTest, TheFirmKeysShareTheirEdgesWithoutOverlapping) {
  // On the skin the firm keys' art overlaps by up to four pixels; at full
  // size the buttons meet at the middle of the shared strip.
  const std::vector<tagHardKeyInfo> records = TableOf(1400);
  const tagHardKeyPicture p = LayOutHardKeyPicture(records, SKIN_WIDTH);
  auto rectOf = [&](int key) {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].key == key) return p.keys[i];
    return tagPictureRect{};
  };
  const tagPictureRect f1 = rectOf(HK_FIRM1), f2 = rectOf(HK_FIRM2), f3 = rectOf(HK_FIRM3);
  EXPECT_EQ(f1, (tagPictureRect{212, 607, 115, 32}));
  EXPECT_EQ(f2, (tagPictureRect{327, 607, 114, 32}));
  EXPECT_EQ(f3, (tagPictureRect{441, 607, 114, 32}));
  // A key the skin does not draw is absent; other products have no keys.
  std::vector<tagHardKeyInfo> odd = {tagHardKeyInfo{}};
  EXPECT_TRUE(LayOutHardKeyPicture(odd, 400).keys[0].IsEmpty());
  EXPECT_TRUE(LayOutHardKeyPicture(TableOf(1200), 400).keys.empty());
  EXPECT_TRUE(LayOutHardKeyPicture(records, 0).keys.empty());
}

}  // namespace
