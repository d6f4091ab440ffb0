// The jump and alias dialog without windows: the tree of devices, keys,
// pages and buttons it offers, and what OK accepts as a target.
#pragma once

#include <string>
#include <vector>

class CButtonElement;
class CDataElement;
class CDataManager;
class CDeviceElement;
class CKeyElement;
class CPageElement;

namespace ircode {

enum : int { ALIASMODE_JUMP = 0, ALIASMODE_ALIAS = 1 };

inline constexpr const char* TXT_CURRENT_MARK = " (this)";  // 33101
inline constexpr const char* TXT_JUMP_NEEDS_PAGE =
    "Choose a page to jump to. System, DOT and POT pages cannot be jump targets.";  // 32965
inline constexpr const char* TXT_ALIAS_NEEDS_TARGET =
    "Choose a button or a programmable key other than the one you are editing.";  // 33028
inline constexpr const char* TXT_ALIAS_LOOPS =
    "The chosen target's actions lead back to this one: played, the alias would never end.";

struct tagAliasTreeItem {
  std::string text;
  int icon = 0;
  CDataElement* element = nullptr;
  bool expandAndSelect = false;  // the item of the remembered target
  std::vector<tagAliasTreeItem> children;
};

struct tagAliasTargets {
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CKeyElement* key = nullptr;
  CButtonElement* button = nullptr;
};

std::vector<tagAliasTreeItem> BuildAliasTree(CDataManager& manager, int mode,
                                             CDataElement* current,
                                             const tagAliasTargets& targets);

struct tagAliasChoice {
  bool accepted = false;
  int kind = -1;  // ALIAS_JUMP, ALIAS_KEY or ALIAS_BUTTON
  tagAliasTargets targets;
  std::string message;  // why it was refused
};

// What OK makes of the selected item's element.
tagAliasChoice ChooseAliasTarget(int mode, CDataElement* selected, CDataElement* current);

// Whether playing the target's action list reaches the current element
// again through aliases.
bool AliasLeadsBackTo(CDataElement* target, CDataElement* current);

}  // namespace ircode
