/*
 * Copies a fixed list of key records into the table for one product code and lends out pointers to
 * them. BuildHardKeyTable has to run before GetHardKeyInfo, and running it again destroys the
 * records, so pointers fetched earlier must be dropped.
 */
#include "HardKeyTable.h"

void CHardKeyTable::BuildHardKeyTable(int productCode) {
  m_keys.clear();
  if (productCode != 1400) return;
  // The columns follow the field order of tagHardKeyInfo. The selected bitmap is usually one below
  // the normal one, but not for HK_VOLUMEUP (428, 467) or HK_POWER (475, 476), so neither can be
  // computed from the other.
  static const tagHardKeyInfo kKeys[] = {
      {HK_VOLUMEUP, 229, 6, 428, 467, 1263, false, false},
      {HK_VOLUMEDOWN, 229, 49, 466, 465, 1264, false, false},
      {HK_CHANNELUP, 302, 6, 432, 431, 1265, false, false},
      {HK_CHANNELDOWN, 302, 49, 430, 429, 1266, false, false},
      {HK_MUTE, 268, 8, 454, 453, 1267, false, false},
      {HK_MENU, 268, 51, 452, 451, 1268, false, false},
      {HK_HOME_OR_TX06EXIT, 230, 83, 448, 447, 1269, false, false},
      {HK_GUIDE, 304, 83, 446, 445, 1270, false, false},
      {HK_FIRM1, 5, 187, 436, 435, 1271, false, true},
      {HK_FIRM2, 48, 187, 438, 437, 1272, false, true},
      {HK_FIRM3, 90, 187, 440, 439, 1273, false, true},
      {HK_FIRM4, 133, 187, 442, 441, 1274, false, true},
      {HK_FIRM5, 175, 187, 444, 443, 1275, false, true},
      {HK_CURSORUP, 271, 118, 464, 463, 1276, false, false},
      {HK_CURSORDOWN, 271, 173, 434, 433, 1277, false, false},
      {HK_CURSORLEFT, 243, 146, 450, 449, 1278, false, false},
      {HK_CURSORRIGHT, 299, 146, 462, 461, 1279, false, false},
      {HK_CURSOROK, 263, 137, 456, 455, 1405, false, false},
      {HK_PAGEUP, 8, 57, 460, 459, 1432, true, false},
      {HK_PAGEDOWN, 8, 101, 458, 457, 1433, false, false},
      {HK_POWER, 52, 6, 475, 476, 1437, false, false},
  };
  for (const tagHardKeyInfo& k : kKeys) m_keys.push_back(std::make_unique<tagHardKeyInfo>(k));
}

std::size_t CHardKeyTable::GetHardKeyInfo(std::vector<const tagHardKeyInfo*>& out) const {
  // Entries already in out are kept, so the returned count can be smaller than out.size().
  for (const auto& k : m_keys) out.push_back(k.get());
  return m_keys.size();
}
