// The remote's hard keys for the hard-keys page and the simulator: where
// each key sits on the picture of the remote, its two bitmaps, the control
// id of its button, and two flags.
#pragma once

#include <memory>
#include <vector>

#include "model/datamodel/Enumerations.h"

struct tagHardKeyInfo {
  int key = HK_INVALID;  // enumDataHardKey
  int x = 0;             // top-left corner relative to the remote's picture
  int y = 0;
  int normalBitmap = 0;
  int selectedBitmap = 0;
  int controlId = 0;
  bool initiallySelected = false;
  bool doubleClick = false;  // the firm keys, whose label is edited on the page
};

class CHardKeyTable {
 public:
  // Empties the table, then fills it for the product code (only 1400 has
  // keys; any other code leaves it empty).
  void BuildHardKeyTable(int productCode);

  // Appends the records, in order, to the caller's array and returns their
  // number. The records stay owned by the table.
  std::size_t GetHardKeyInfo(std::vector<const tagHardKeyInfo*>& out) const;

  std::size_t GetCount() const { return m_keys.size(); }

  // Bitmap resource of the remote's picture.
  static constexpr int GetDeviceBitmapId() { return 427; }

 private:
  std::vector<std::unique_ptr<tagHardKeyInfo>> m_keys;
};
