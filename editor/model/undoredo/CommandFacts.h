// What an executed, undone or redone command touched, as the views need it:
// each command family fills in its own elements (CCommand::Describe).
#pragma once

#include <vector>

#include "UpdateHint.h"

class CDataElement;
class CDeviceElement;
class CGroupElement;
class CItemElement;
class CPageElement;

struct tagCommandFacts {
  int hint = HINT_NONE;
  bool undone = false;
  // The element the command changes (the target of a copy).
  CDataElement* element = nullptr;
  // The page it names; for moves the source page.
  CPageElement* page = nullptr;
  // Moves: the target page.
  CPageElement* targetPage = nullptr;
  // Commands of several items (and the group and ungroup lists).
  std::vector<CItemElement*> items;
  // Cut: the item's index among the page's non-deleted items before.
  int savedIndex = -1;
  // Group: the new group; ungroup: the group taken apart.
  CGroupElement* group = nullptr;
  // Page moves: the device that holds the page before and after.
  CDeviceElement* oldDevice = nullptr;
  CDeviceElement* newDevice = nullptr;
};
