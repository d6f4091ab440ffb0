/*
 * Checks the product table and the hard key table by building them and comparing rows, joined
 * texts and positions with fixed values. The fixture builds the product table anew for each test,
 * with 1400 as the one enabled product. Tests then switch products on through AddProduct and look
 * at what follows from the flags: the enabled list, the regions and the file filters. The joined
 * filters are read after a call to BuildFileFilters, which the tests repeat when a flag has
 * changed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "misc/HardKeyTable.h"
#include "misc/ProductTable.h"

namespace {

class ProductTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table_.BuildProductTable(); }
  CProductTable table_;
};

TEST_F(ProductTableTest, RowsInTableOrderWithTheirValues) {
  // The row order is part of the contract, though it is not sorted by code: lists of enabled
  // products come out in this order.
  const enumDCT order[] = {1400, 6200, 7, 13, 8, 14, 3, 5, 11, 12, 10};
  ASSERT_EQ(table_.GetCount(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(table_.GetAt(i).productCode, order[i]);
    EXPECT_EQ(table_.GetAt(i).xmlMinor, 1);
    EXPECT_EQ(table_.GetAt(i).saveFolderValue, "Last File Save Path");
    EXPECT_EQ(table_.GetAt(i).packageFolderValue, "Last EXE Save Path");
    EXPECT_EQ(table_.GetAt(i).enabled, order[i] == 1400);
  }
  // The default binary's folder is not always the model's name: VLN4800 uses VLN4500, PD650 uses
  // PD640 and PD620 uses PD610, so the path cannot be derived from the model.
  struct Case {
    enumDCT code;
    const char* model;
    const char* vendor;
    const char* ext;
    int major;
    const char* binary;
    const char* region;
  } cases[] = {
      {1400, "TX1400", "VELTRIN", "jvf", 4, "\\TX1400\\Default.bin", "US"},
      {6200, "VLN6200", "NORVELL", "jvf", 4, "\\VLN6200\\Default.bin", "US"},
      {13, "VLN4800", "NORVELL", "mvf", 3, "\\VLN4500\\Default.bin", "US"},
      {14, "PD650", "NORVELL", "mvf", 3, "\\PD640\\Default.bin", "European"},
      {12, "PD620", "NORVELL", "mvf", 3, "\\PD610\\Default.bin", "European"},
      {10, "TX1700", "VELTRIN", "mvf", 3, "\\TX1700\\Default.bin", "US"},
  };
  for (const auto& c : cases) {
    const tagProductInfo* info = table_.FindProduct(c.code);
    ASSERT_NE(info, nullptr) << c.code;
    EXPECT_EQ(info->modelName, c.model);
    EXPECT_EQ(info->vendorName, c.vendor);
    EXPECT_EQ(info->extension, c.ext);
    EXPECT_EQ(info->xmlMajor, c.major);
    EXPECT_EQ(info->defaultBinaryPath, c.binary);
    EXPECT_EQ(info->region, c.region);
  }
  EXPECT_EQ(table_.FindProduct(1400)->vendorNumber, "45323");
  EXPECT_EQ(table_.FindProduct(7)->vendorNumber, "35243");
}

TEST_F(ProductTableTest, FilterTexts) {
  const tagProductInfo* tx = table_.FindProduct(1400);
  EXPECT_EQ(tx->openFilter, "Veltrin Kelvora Plus Configuration Files (*.jvf)|*.jvf|");
  EXPECT_EQ(tx->saveFilter, "Veltrin Kelvora Plus (TX1400) Configuration Files (*.jvf)|*.jvf|");
  EXPECT_EQ(tx->legacyImportFilter, "Veltrin Kelvora Plus (TX1400) Configuration File(*.jvf)|*.qvf|");
  EXPECT_EQ(tx->mvfImportFilter, "Veltrin Kelvora Plus (TX1400) Configuration File(*.jvf)|*.mvf|");
  EXPECT_EQ(table_.FindProduct(3)->mvfImportFilter, "");
  EXPECT_EQ(table_.FindProduct(3)->openFilter, "Taviro Qent Configuration Files (*.mvf)|*.mvf|");

  // Joins the filters of the enabled products. A product's own filter ends with a bar, and the
  // save and import lists add one more, giving the double bar that closes a Windows filter list.
  // The open filter gets no extra bar.
  table_.BuildFileFilters();
  EXPECT_EQ(table_.GetOpenFilter(), tx->openFilter);
  EXPECT_EQ(table_.GetSaveFilter(), tx->saveFilter + "|");
  EXPECT_EQ(table_.GetLegacyImportFilter(), tx->legacyImportFilter + "|");
  EXPECT_EQ(table_.GetMvfImportFilter(), tx->mvfImportFilter + "|");

  // 6200 already has a row, so this just sets its flag. The save list now holds both products in
  // row order, while the open filter stays that of 1400.
  table_.AddProduct(6200, true);
  table_.BuildFileFilters();
  EXPECT_EQ(table_.GetOpenFilter(), tx->openFilter);
  EXPECT_EQ(table_.GetSaveFilter(),
            tx->saveFilter + "|" + table_.FindProduct(6200)->saveFilter + "|");
}

// The return value tells whether a row was added, not whether the flag changed. An unknown code
// such as 4242 still gets a row, with an empty model name and a major version of 0.
TEST_F(ProductTableTest, AddingAKnownCodeOnlyChangesItsFlag) {
  EXPECT_FALSE(table_.AddProduct(1400, true));
  EXPECT_EQ(table_.GetCount(), 11u);
  EXPECT_FALSE(table_.AddProduct(8, true));
  EXPECT_EQ(table_.GetCount(), 11u);
  EXPECT_TRUE(table_.FindProduct(8)->enabled);
  EXPECT_TRUE(table_.AddProduct(4242, false));
  EXPECT_EQ(table_.GetCount(), 12u);
  EXPECT_EQ(table_.FindProduct(4242)->modelName, "");
  EXPECT_EQ(table_.FindProduct(4242)->xmlMajor, 0);
}

TEST_F(ProductTableTest, LookupsAndEnabledPositions) {
  EXPECT_EQ(table_.GetProductExtension(9), "");
  EXPECT_EQ(table_.FindProduct(9), nullptr);
  EXPECT_EQ(table_.GetProductExtension(7), "mvf");
  EXPECT_EQ(table_.GetEnabledProductIndex(6200), -1);
  // Positions among the enabled products start at 1, and -1 means not enabled. With one product
  // enabled, both 0 and 2 are out of range and throw.
  EXPECT_EQ(table_.GetEnabledProductIndex(1400), 1);
  EXPECT_EQ(table_.GetEnabledProductAt(1), 1400);
  EXPECT_THROW(table_.GetEnabledProductAt(2), std::out_of_range);
  EXPECT_THROW(table_.GetEnabledProductAt(0), std::out_of_range);
  EXPECT_FALSE(table_.HasSeveralProducts());
  EXPECT_EQ(table_.GetRegions(), std::vector<std::string>{"US"});

  // Enabled as 8 and then 7, but listed as 1400, 7, 8: positions follow the rows, not the order of
  // the calls. The three products give two regions, so a repeated region is listed once.
  table_.AddProduct(8, true);
  table_.AddProduct(7, true);
  EXPECT_TRUE(table_.HasSeveralProducts());
  EXPECT_EQ(table_.GetEnabledProducts(), (std::vector<enumDCT>{1400, 7, 8}));
  EXPECT_EQ(table_.GetRegions(), (std::vector<std::string>{"US", "European"}));
  EXPECT_EQ(table_.GetEnabledProductIndex(8), 3);
  EXPECT_EQ(table_.GetEnabledProductAt(2), 7);
}

// MakeProductInfo can describe code 9 although the built table has no row for it, so a lookup in
// the table finds nothing.
TEST(ProductInfo, CodeNineIsKnownToTheBuilderOnly) {
  tagProductInfo nine = MakeProductInfo(9);
  EXPECT_EQ(nine.modelName, "TX0600");
  EXPECT_EQ(nine.xmlMajor, 3);
  EXPECT_EQ(nine.xmlMinor, 1);
  tagProductInfo none;
  EXPECT_EQ(none.productCode, 0);
  EXPECT_FALSE(none.enabled);
  EXPECT_TRUE(none.modelName.empty());
}

TEST(HardKeyTable, TheTargetRemoteHas21Keys) {
  CHardKeyTable table;
  table.BuildHardKeyTable(1400);
  table.BuildHardKeyTable(1400);  // rebuilt, not appended
  std::vector<const tagHardKeyInfo*> keys;
  ASSERT_EQ(table.GetHardKeyInfo(keys), 21u);
  // Stops the test before the fixed indexes below, up to 20, could run past the end.
  ASSERT_EQ(keys.size(), 21u);
  EXPECT_EQ(keys.front()->key, HK_VOLUMEUP);
  EXPECT_EQ(keys.back()->key, HK_POWER);
  // Counted over the whole table, so a second preselected key or a missing double-click key fails
  // as well as a wrong one.
  int selected = 0, doubleClick = 0;
  for (const auto* k : keys) {
    if (k->initiallySelected) {
      ++selected;
      EXPECT_EQ(k->key, HK_PAGEUP);
    }
    if (k->doubleClick) {
      ++doubleClick;
      EXPECT_TRUE(k->key == HK_FIRM1 || k->key == HK_FIRM2 || k->key == HK_FIRM3 ||
                  k->key == HK_FIRM4 || k->key == HK_FIRM5);
    }
  }
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(doubleClick, 5);
  // Spot checks of positions, bitmaps and controls.
  EXPECT_EQ(keys[17]->key, HK_CURSOROK);
  EXPECT_EQ(keys[17]->controlId, 1405);
  EXPECT_EQ(keys[20]->normalBitmap, 475);
  EXPECT_EQ(keys[20]->selectedBitmap, 476);
  EXPECT_EQ(keys[8]->x, 5);
  EXPECT_EQ(keys[8]->y, 187);
  EXPECT_EQ(CHardKeyTable::GetDeviceBitmapId(), 427);

  // Appends to what the caller already holds.
  std::size_t n = table.GetHardKeyInfo(keys);
  // The result is the number appended by this call, not the new size, which is 21 + 21 = 42.
  EXPECT_EQ(n, 21u);
  EXPECT_EQ(keys.size(), 42u);
}

TEST(HardKeyTable, OtherModelsHaveNone) {
  CHardKeyTable table;
  table.BuildHardKeyTable(1400);
  // Building for a model without hard keys must also clear the 21 keys left by the build before
  // it.
  table.BuildHardKeyTable(6200);
  std::vector<const tagHardKeyInfo*> keys;
  EXPECT_EQ(table.GetHardKeyInfo(keys), 0u);
}

}  // namespace
