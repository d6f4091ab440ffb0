/*
 * Checks the functions that turn an enumeration number into its constant's spelling. A
 * parameterised test runs a table of function, value and expected name, while two plain tests look
 * at gaps, totals and the link to the real constants. A number without a name is expected to give
 * an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/datamodel/Enumerations.h"

namespace {

struct NameCase {
  const char* (*fn)(int);
  int value;
  const char* name;
};

class EnumerationNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EnumerationNames, NameOfValue) {
  const auto& c = GetParam();
  // EXPECT_STREQ treats null and "" as different, so a lookup has to return a real empty string
  // for an unnamed value.
  EXPECT_STREQ(c.fn(c.value), c.name) << c.value;
}

// Many entries pair the last named value with the one after it, such as 4 and 5 for
// DeviceTypeName, so a table that grows or shrinks is noticed.
INSTANTIATE_TEST_SUITE_P(
    Table, EnumerationNames,
    ::testing::Values(
        NameCase{ElementTypeName, 0, "ELEMENT_UNKNOWN"}, NameCase{ElementTypeName, 8, "ELEMENT_EXTENDER"},
        NameCase{ElementTypeName, 9, ""}, NameCase{DeviceTypeName, 4, "DEVICETYPE_LUTRON"},
        NameCase{DeviceTypeName, 5, ""}, NameCase{PageTypeName, 8, "PAGETYPE_WMCEPC"},
        NameCase{PageTypeName, 9, ""}, NameCase{TransparencyName, 5, "TRANSPARENCY_PIXEL"},
        NameCase{TransparencyName, -1, ""}, NameCase{NetworkAddressName, 1, "NETWORKADDRESS_HOSTNAME"},
        NameCase{NetworkAddressName, 2, ""}, NameCase{ExtenderPortName, 4, "EXTENDERPORT_ETHERNET"},
        NameCase{ExtenderPortName, 5, ""}, NameCase{AliasTypeName, 0, ""},
        NameCase{AliasTypeName, 1, "ALIAS_JUMP"}, NameCase{AliasTypeName, 4, "ALIAS_DEVICE"},
        NameCase{AliasTypeName, 5, ""}, NameCase{IrCodeSourceName, 0, "IRCODE_DB"},
        NameCase{IrCodeSourceName, 1, "IRCODE_IR"}, NameCase{IrCodeSourceName, 2, ""},
        NameCase{SystemObjectName, 14, "SYSTEM_OBJECT_ACTIVITYNAME"},
        NameCase{SystemObjectName, 15, ""}, NameCase{StatusFieldName, 0, "STATUSFIELD_DATETIMESTATUS"},
        NameCase{StatusFieldName, 25, "STATUSFIELD_WIFISTATUS"}, NameCase{StatusFieldName, 26, ""},
        NameCase{GidName, 0, "GID_NONE"}, NameCase{GidName, 1026, ""},
        NameCase{GidName, 25222, "GID_NO_IR"}, NameCase{GidName, 1040, "GID_PAGE_FORWARD"},
        NameCase{GidName, 1, ""}, NameCase{GidName, 261, ""}, NameCase{GidName, 262, ""},
        NameCase{HardKeyName, 0, "HK_INVALID"}, NameCase{HardKeyName, 33, "HK_POWER"},
        NameCase{HardKeyName, 34, ""}, NameCase{HardKeyName, -1, ""},
        NameCase{HardKeyName, 25, "HK_HOME_OR_TX06EXIT"}));

TEST(EnumerationNames, HardKeyGaps) {
  for (int gap : {18, 21, 26, 27, 28, 29}) EXPECT_STREQ(HardKeyName(gap), "") << gap;
  int named = 0;
  for (int v = 0; v <= 33; ++v) named += std::string(HardKeyName(v)).empty() ? 0 : 1;
  // 0 to 33 is 34 values; the six gaps above leave 28 names.
  EXPECT_EQ(named, 28);
}

TEST(EnumerationNames, NameMatchesConstant) {
  // The names are the constants' own spelling.
  EXPECT_STREQ(GidName(GID_BATTERYLOW), "GID_BATTERYLOW");
  EXPECT_STREQ(HardKeyName(HK_QUICKROVE_OR_TX06HOME), "HK_QUICKROVE_OR_TX06HOME");
  EXPECT_STREQ(StatusFieldName(STATUSFIELD_PAGENAMESTATUS), "STATUSFIELD_PAGENAMESTATUS");
  EXPECT_STREQ(SystemObjectName(SYSTEM_OBJECT_USB), "SYSTEM_OBJECT_USB");
  int namedGids = 0;
  // Reads the first character directly, so GidName must not return null for any value up to 30000.
  // That range includes the highest one tested, 25222.
  for (int v = 0; v <= 30000; ++v) namedGids += GidName(v)[0] != '\0';
  EXPECT_EQ(namedGids, 30);
}

}  // namespace
