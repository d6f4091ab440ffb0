// What a canvas widget needs to know of an executed, undone or redone
// command: which pages and elements it changed, gathered in one place from
// the commands' own getters.
#pragma once

#include <vector>

class CCommand;
class CDataElement;
class CDeviceElement;
class CGroupElement;
class CItemElement;
class CPageElement;

struct tagCommandFacts {
  int hint = 0;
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

tagCommandFacts GetCommandFacts(CCommand* command);
