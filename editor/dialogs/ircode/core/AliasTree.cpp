/*
 * Builds the tree of possible jump or alias targets and decides whether a selected element may
 * become one. BuildAliasTree walks the devices and their pages, and in alias mode also their keys
 * and buttons, giving each item a pointer to its model element. ChooseAliasTarget takes such an
 * element and applies the stricter rules, since the tree also lists entries that it refuses, such
 * as the current element itself. For aliases it finishes with AliasLeadsBackTo, which searches the
 * action lists for a loop. Nothing is kept between calls, and the items hold raw model pointers,
 * so a tree must not be used after its elements are gone.
 */
#include "AliasTree.h"

#include <set>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

namespace ircode {

namespace {

// These types are left out of the alias tree but stay available as devices in jump mode.
bool IsSpecialDevice(int type) { return type >= 3 && type <= 6; }

// The order of the tests matters: type 4 gives icon 11 even when hidden, and only a hidden normal
// device gets icon 2.
int DeviceIcon(CDeviceElement* d) {
  const int type = d->GetDeviceType();
  if (type == DEVICETYPE_HOME) return 0;
  if (type >= 3 && type <= 6) return 7 + type;  // 10 .. 13
  if (type == DEVICETYPE_NORMAL && d->IsHidden()) return 2;
  return 1;
}

// Each break character becomes its own blank, so a label with "\r\n" between two words shows two
// blanks there.
std::string OneLine(std::string text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

// Walks depth first, so the buttons of a nested group appear at that group's place. It appends to
// "out" without clearing it, which lets the caller add group buttons to a list already begun.
void CollectButtons(CGroupElement* group, std::vector<CButtonElement*>& out) {
  for (int i = 0; i < group->GetItemCount(false); ++i) {
    CItemElement* item = group->GetItem(i, false);
    if (auto* b = dynamic_cast<CButtonElement*>(item)) out.push_back(b);
    if (auto* g = dynamic_cast<CGroupElement*>(item)) CollectButtons(g, out);
  }
}

// Pages and other elements without actions give null, which ends that path in AliasLeadsBackTo.
CActionListProperty* ActionListOf(CDataElement* element) {
  if (auto* b = dynamic_cast<CButtonElement*>(element)) return b->GetActionList();
  if (auto* k = dynamic_cast<CKeyElement*>(element)) return k->GetActionList();
  return nullptr;
}

}  // namespace

std::vector<tagAliasTreeItem> BuildAliasTree(CDataManager& manager, int mode,
                                             CDataElement* current,
                                             const tagAliasTargets& targets) {
  const bool alias = mode == ALIASMODE_ALIAS;
  std::vector<CDeviceElement*> devices;
  if (CDeviceElement* home = manager.GetHomeDevicePtr()) devices.push_back(home);
  for (int i = 0; i < manager.GetDeviceCountEx(true); ++i) {
    CDeviceElement* d = manager.GetDeviceAt(i, true);
    // The home device was put first already; comparing pointers keeps it from appearing twice.
    if (!d || d->IsDeleted() || d == manager.GetHomeDevicePtr()) continue;
    if (alias && IsSpecialDevice(d->GetDeviceType())) continue;
    devices.push_back(d);
  }
  // The page of the element being edited, marked in jump mode.
  CPageElement* currentPage = dynamic_cast<CPageElement*>(current);
  // A button stands for the page it lies on, so jump mode marks that page while one of its buttons
  // is edited.
  if (auto* b = dynamic_cast<CButtonElement*>(current)) currentPage = b->GetParentPage();

  std::vector<tagAliasTreeItem> tree;
  for (CDeviceElement* d : devices) {
    tagAliasTreeItem device;
    device.element = d;
    device.icon = DeviceIcon(d);
    device.text = d->GetLabel();
    if (d->GetDeviceType() == DEVICETYPE_NORMAL && d->IsHidden())
      device.text = "[" + device.text + "]";
    if (d == current) device.text += TXT_CURRENT_MARK;
    // Only the deepest remembered target is flagged. With device, page and button all set, neither
    // the device nor the page is flagged, only the button's item.
    device.expandAndSelect = d == targets.device && !targets.page && !targets.key;
    if (alias) {
      for (int i = 0; i < d->GetKeyCount(); ++i) {
        CKeyElement* k = d->GetKey(i);
        if (!k || !k->IsDefaultHardKey() || !k->IsProgrammable()) continue;
        tagAliasTreeItem key;
        key.element = k;
        key.text = k->GetHardKeyName().empty() ? k->GetLabel() : k->GetHardKeyName();
        const bool special = d->GetDeviceType() == 3 || d->GetDeviceType() == 4;
        key.icon = (k == current || special) ? 9 : 8;
        if (k == current) key.text += TXT_CURRENT_MARK;
        key.expandAndSelect = k == targets.key;
        device.children.push_back(std::move(key));
      }
    }
    for (int i = 0; i < d->GetPageCount(true); ++i) {
      CPageElement* p = d->GetPage(i, true);
      if (!p || p->IsDeleted()) continue;
      tagAliasTreeItem page;
      page.element = p;
      page.text = p->GetLabel();
      if (p->IsHidden()) {
        page.text = "[" + page.text + "]";
        page.icon = 4;
      } else {
        // Reached only for visible pages, so a hidden home page has icon 4 and not 3.
        page.icon = p->GetPageType() == PAGETYPE_HOME ? 3 : 5;
      }
      if (!alias && p == currentPage) page.text += TXT_CURRENT_MARK;
      page.expandAndSelect = p == targets.page && !targets.button;
      if (alias) {
        std::vector<CButtonElement*> buttons;
        std::vector<CGroupElement*> groups;
        for (int j = 0; j < p->GetItemCount(false); ++j) {
          CItemElement* item = p->GetItem(j, false);
          if (auto* b = dynamic_cast<CButtonElement*>(item)) buttons.push_back(b);
          if (auto* g = dynamic_cast<CGroupElement*>(item)) groups.push_back(g);
        }
        // Group buttons follow all buttons lying directly on the page, wherever the group stands
        // among the items.
        for (CGroupElement* g : groups) CollectButtons(g, buttons);
        for (CButtonElement* b : buttons) {
          tagAliasTreeItem button;
          button.element = b;
          button.text = OneLine(b->GetLabel());
          button.icon = b == current ? 7 : 6;
          if (b == current) button.text += TXT_CURRENT_MARK;
          button.expandAndSelect = b == targets.button;
          page.children.push_back(std::move(button));
        }
      }
      device.children.push_back(std::move(page));
    }
    tree.push_back(std::move(device));
  }
  return tree;
}

// Uses an explicit stack instead of recursion. If B aliases C and C aliases the current element, B
// puts C on the stack and C's action then gives true. The target itself is not compared with
// "current"; ChooseAliasTarget has already refused that case.
bool AliasLeadsBackTo(CDataElement* target, CDataElement* current) {
  std::set<CDataElement*> seen;
  std::vector<CDataElement*> todo{target};
  while (!todo.empty()) {
    CDataElement* element = todo.back();
    todo.pop_back();
    // The seen set is what ends the search when other elements alias each other in a circle that
    // never touches the current one.
    if (!element || !seen.insert(element).second) continue;
    CActionListProperty* list = ActionListOf(element);
    if (!list) continue;
    for (int i = 0; i < list->GetActionCount(); ++i) {
      auto* a = dynamic_cast<CAliasAction*>(list->GetAction(i));
      if (!a) continue;
      CDataElement* next = nullptr;
      // Other alias types leave "next" null and are not followed.
      if (a->GetAliasType() == ALIAS_BUTTON) next = a->GetButton();
      if (a->GetAliasType() == ALIAS_KEY) next = a->GetKey();
      if (!next) continue;
      if (next == current) return true;
      todo.push_back(next);
    }
  }
  return false;
}

// The result starts as refused, and "accepted" is set only after every test has passed. Each
// refusal returns with a message.
tagAliasChoice ChooseAliasTarget(int mode, CDataElement* selected, CDataElement* current) {
  tagAliasChoice c;
  if (mode == ALIASMODE_JUMP) {
    auto* page = dynamic_cast<CPageElement*>(selected);
    const int type = page ? page->GetPageType() : -1;
    if (!page || !(type == PAGETYPE_NORMAL || type == PAGETYPE_HOME || type == PAGETYPE_ESCIENT ||
                   type == PAGETYPE_LUTRON || type == PAGETYPE_IMERGE || type == PAGETYPE_WMCEPC)) {
      c.message = TXT_JUMP_NEEDS_PAGE;
      return c;
    }
    c.accepted = true;
    c.kind = ALIAS_JUMP;
    c.targets.page = page;
    c.targets.device = page->GetParentDevice();
    return c;
  }
  // If the current button itself is selected, this test fails, the key test fails as well, and the
  // choice ends in the refusal below.
  if (auto* b = dynamic_cast<CButtonElement*>(selected); b && b != current) {
    c.kind = ALIAS_BUTTON;
    c.targets.button = b;
    c.targets.page = b->GetParentPage();
    // A button without a parent page is still accepted, with page and device left null.
    c.targets.device = c.targets.page ? c.targets.page->GetParentDevice() : nullptr;
  } else if (auto* k = dynamic_cast<CKeyElement*>(selected);
             k && k != current && k->IsProgrammable() && k->GetParentDevice() &&
             k->GetParentDevice()->GetDeviceType() != 3 &&
             k->GetParentDevice()->GetDeviceType() != 4) {
    // A key counts only if it is programmable and has a parent device whose type is neither 3 nor
    // 4.
    c.kind = ALIAS_KEY;
    c.targets.key = k;
    c.targets.device = k->GetParentDevice();
  } else {
    c.message = TXT_ALIAS_NEEDS_TARGET;
    return c;
  }
  // Kind and targets are already filled in at this point, so a loop has to reset them or the
  // refused choice would still carry a target.
  if (AliasLeadsBackTo(selected, current)) {
    c.kind = -1;
    c.targets = {};
    c.message = TXT_ALIAS_LOOPS;
    return c;
  }
  c.accepted = true;
  return c;
}

}  // namespace ircode
