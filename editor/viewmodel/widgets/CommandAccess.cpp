/*
 * Turns a command of unknown concrete type into one flat tagCommandFacts. GetCommandFacts copies
 * the hint and undo state, then runs a chain of dynamic_cast tests in which the first match fills
 * the fields that kind of command has. Swap commands are templates, so TrySwap tests one
 * instantiation at a time at the end of the chain. Whatever no branch sets keeps its default from
 * the struct. A last step derives the page from the element when the command named none.
 */
#include "widgets/CommandAccess.h"

#include "undoredo/ButtonCommands.h"
#include "undoredo/DeviceCommands.h"
#include "undoredo/ItemCommands.h"
#include "undoredo/MultiSelectionCommands.h"
#include "undoredo/PageCommands.h"
#include "undoredo/PanelCommands.h"

namespace {

// Writes facts.element on a match and leaves facts untouched otherwise. The caller joins the calls
// with ||, so the first match ends the search and the branch body can stay empty. A new element
// and value pair needs its own call there, or its commands yield facts without an element.
template <class Element, class Value>
bool TrySwap(CCommand* command, tagCommandFacts& facts) {
  if (auto* swap = dynamic_cast<CSwapCommand<Element, Value>*>(command)) {
    facts.element = swap->GetTarget();
    return true;
  }
  return false;
}

}  // namespace

tagCommandFacts GetCommandFacts(CCommand* command) {
  tagCommandFacts facts;
  // A null command gives the defaults: no element, no page, savedIndex -1.
  if (!command) return facts;
  facts.hint = command->GetHint();
  facts.undone = command->IsUndone();

  // Order matters in this chain: a class that derives from two tested types takes the earlier
  // branch, so a derived type must be tested before its base.
  if (auto* c = dynamic_cast<CPanelPasteAndReorderCommand*>(command)) {
    facts.element = c->GetItem();
    facts.page = c->GetPage();
  } else if (auto* c = dynamic_cast<CItemInsertCommandBase*>(command)) {
    facts.element = c->GetItem();
    facts.page = c->GetPage();
  } else if (auto* c = dynamic_cast<CItemCutCommandBase*>(command)) {
    facts.element = c->GetItem();
    facts.page = c->GetPage();
    facts.savedIndex = c->GetSavedIndex();
  } else if (auto* c = dynamic_cast<CItemDeleteCommandBase*>(command)) {
    facts.element = c->GetItem();
    facts.page = c->GetPage();
  } else if (auto* c = dynamic_cast<CItemMoveCommandBase*>(command)) {
    facts.element = c->GetItem();
    facts.page = c->GetSourcePage();
    facts.targetPage = c->GetTargetPage();
  } else if (auto* c = dynamic_cast<CItemReorderCommand*>(command)) {
    facts.element = c->GetItem();
    facts.page = c->GetPage();
  } else if (auto* c = dynamic_cast<CGroupCommand*>(command)) {
    facts.items = c->GetItems();
    facts.page = c->GetPage();
    facts.group = c->GetGroup();
    // The group is stored as element too, so code that looks at element alone still finds it.
    facts.element = facts.group;
  } else if (auto* c = dynamic_cast<CUngroupCommand*>(command)) {
    facts.group = c->GetGroup();
    facts.element = facts.group;
    facts.page = c->GetPage();
    // The member list comes as a pointer and may be null; items then stays empty.
    if (const CItemArray* members = c->GetMembers()) facts.items = *members;
  } else if (auto* c = dynamic_cast<CMulSelCommandBase*>(command)) {
    facts.items = c->GetItems();
    facts.page = c->GetPage();
    // A second cast inside the branch, because the target page belongs to the move alone among
    // these multi-selection commands.
    if (auto* move = dynamic_cast<CMulSelMoveCommand*>(command))
      facts.targetPage = move->GetTargetPage();
  } else if (auto* c = dynamic_cast<CMulSelPositionCommand*>(command)) {
    // Neither page nor element is set here, so the fallback at the end cannot find a page and
    // facts.page stays null.
    facts.items = c->GetItems();
  } else if (auto* c = dynamic_cast<CButtonImageCommand*>(command)) {
    facts.element = c->GetButton();
  } else if (auto* c = dynamic_cast<CButtonActionListCommand*>(command)) {
    facts.element = c->GetButton();
  } else if (auto* c = dynamic_cast<CButtonActionListCopyCommand*>(command)) {
    facts.element = c->GetTarget();
  } else if (auto* c = dynamic_cast<CButtonLinkActionCommand*>(command)) {
    facts.element = c->GetTarget();
  } else if (auto* c = dynamic_cast<CButtonAppearanceCopyCommand*>(command)) {
    facts.element = c->GetTarget();
  } else if (auto* c = dynamic_cast<CPanelAppearanceCopyCommand*>(command)) {
    facts.element = c->GetTarget();
  } else if (auto* c = dynamic_cast<CPanelTextColorCommand*>(command)) {
    facts.element = c->GetPanel();
  } else if (auto* c = dynamic_cast<CPanelImageCommand*>(command)) {
    facts.element = c->GetPanel();
  } else if (auto* c = dynamic_cast<CPageMoveCommand*>(command)) {
    facts.page = c->GetPage();
    facts.element = facts.page;
    facts.oldDevice = c->GetOldDevice();
    facts.newDevice = c->GetNewDevice();
  } else if (auto* c = dynamic_cast<CPageLabelCommand*>(command)) {
    facts.page = c->GetTarget();
    facts.element = facts.page;
  } else if (TrySwap<CButtonElement, std::string>(command, facts) ||
             TrySwap<CButtonElement, tagPosition>(command, facts) ||
             TrySwap<CButtonElement, tagDimension>(command, facts) ||
             TrySwap<CButtonElement, tagTextAlignment>(command, facts) ||
             TrySwap<CButtonElement, tagFont>(command, facts) ||
             TrySwap<CButtonElement, tagTransparency>(command, facts) ||
             TrySwap<CButtonElement, tagColor>(command, facts) ||
             TrySwap<CPanelElement, std::string>(command, facts) ||
             TrySwap<CPanelElement, tagPosition>(command, facts) ||
             TrySwap<CPanelElement, tagDimension>(command, facts) ||
             TrySwap<CPanelElement, tagTextAlignment>(command, facts) ||
             TrySwap<CPanelElement, tagFont>(command, facts) ||
             TrySwap<CPanelElement, tagTransparency>(command, facts) ||
             TrySwap<CStatusFieldElement, tagPosition>(command, facts) ||
             TrySwap<CGroupElement, tagPosition>(command, facts) ||
             TrySwap<CDeviceElement, std::string>(command, facts)) {
  }
  // Item commands that name no page change items of their element's page.
  if (!facts.page && facts.element) {
    // A position swap on a group, for instance, gets its page here, which the widgets need for
    // their system page test. The page is the parent at the time of this call. An element that is
    // not a CItemElement leaves page null.
    if (auto* item = dynamic_cast<CItemElement*>(facts.element)) facts.page = item->GetParentPage();
  }
  return facts;
}
