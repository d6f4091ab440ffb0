// Model-wide notices (an extender changed, elements removed) and the index
// of the actions that refer to an element, which decides who answers them.
#include <algorithm>
#include <unordered_map>

#include "DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/EditJournal.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

// ---------------------------------------------------------------- notices

void CDataManager::BroadcastExtenderChange(CExtenderElement* extender,
                                           CExtenderElement* replacement, bool replaced,
                                           bool typeChanged) {
  auto tell = [&](CDeviceElement* d) {
    CExtenderElement* held = d->GetExtender();
    d->OnExtenderRemoved(extender, replacement, replaced, typeChanged);
    if (m_editJournal && held && d->GetExtender() != held)
      m_editJournal->NoteDeviceExtenderDropped(d, held);
  };
  for (CDeviceElement* d : std::vector<CDeviceElement*>(m_devices.Items())) tell(d);
  if (m_systemDevice) tell(m_systemDevice);
  if (m_homeDevice) tell(m_homeDevice);
  if (m_clipboard) m_clipboard->OnExtenderChange(extender, replacement, replaced, typeChanged);
  if (m_history) m_history->OnExtenderChange(extender, replacement, replaced, typeChanged);
}

CItemArray CDataManager::ButtonsOf(const CItemArray& items) {
  // Only buttons are targets of actions: groups are expanded (nested ones
  // too), the rest is dropped.
  CItemArray open = items;
  CItemArray buttons;
  for (std::size_t i = 0; i < open.size(); ++i) {
    CItemElement* item = open[i];
    if (!item) continue;
    if (item->GetElementType() == ELEMENT_GROUP) {
      auto* group = static_cast<CGroupElement*>(item);
      for (int j = 0; j < group->GetItemCount(true); ++j) open.push_back(group->GetItem(j, true));
    } else if (item->GetElementType() == ELEMENT_BUTTON) {
      buttons.push_back(item);
    }
  }
  return buttons;
}

void CDataManager::BroadcastElementsRemoved(CDeviceElement* device, CPageElement* page,
                                            CItemArray* items, CKeyArray* keys) {
  if (items) *items = ButtonsOf(*items);
  DropAnsweringReferrers(device, page, items, keys);
  if (m_clipboard) m_clipboard->OnElementsRemoved(device, page, items, keys);
  if (m_history) m_history->OnElementsRemoved(device, page, items, keys);
}

// ---------------------------------------------------------------- who refers to an element

void CDataManager::NoteReference(const CDataElement* target, CActionProperty* action, bool refers) {
  CDataManager* m = target && action ? target->GetDataManager() : nullptr;
  if (!m) return;
  if (refers) {
    m->m_referrers[target].push_back(action);
    return;
  }
  auto it = m->m_referrers.find(target);
  if (it == m->m_referrers.end()) return;
  std::vector<CActionProperty*>& actions = it->second;
  auto at = std::find(actions.begin(), actions.end(), action);
  if (at == actions.end()) return;
  actions.erase(at);
  if (actions.empty()) m->m_referrers.erase(it);
}

const std::vector<CActionProperty*>* CDataManager::FindReferrers(const CDataElement* target) const {
  auto it = m_referrers.find(target);
  return it == m_referrers.end() ? nullptr : &it->second;
}

namespace {

// Whether the group (or the page, below) or one of its groups at any depth
// holds the item, deleted ones included, as their own walks see them.
bool GroupHolds(const CGroupElement* group, const CItemElement* wanted) {
  for (int i = 0; i < group->GetItemCount(true); ++i) {
    CItemElement* item = group->GetItem(i, true);
    if (item == wanted) return true;
    if (item && item->GetElementType() == ELEMENT_GROUP &&
        GroupHolds(static_cast<CGroupElement*>(item), wanted))
      return true;
  }
  return false;
}

bool PageHolds(const CPageElement* page, const CItemElement* wanted) {
  for (int i = 0; i < page->GetItemCount(true); ++i) {
    CItemElement* item = page->GetItem(i, true);
    if (item == wanted) return true;
    if (item && item->GetElementType() == ELEMENT_GROUP &&
        GroupHolds(static_cast<CGroupElement*>(item), wanted))
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::pair<CActionListProperty*, std::vector<CActionProperty*>>>
CDataManager::FindAnsweringReferrers(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                     CKeyArray* keys) {
  std::vector<std::pair<CActionListProperty*, std::vector<CActionProperty*>>> found;
  // With nothing named every device passes the notice over.
  if (!device && !page && !items && !keys) return found;
  std::vector<CActionProperty*> asked;
  auto listedUnder = [&](const CDataElement* target) {
    if (const std::vector<CActionProperty*>* found = FindReferrers(target))
      asked.insert(asked.end(), found->begin(), found->end());
  };
  if (device || page) {
    // A device or a page takes what lies in it along; such a removal is rare
    // enough to ask every action that refers to anything.
    for (const auto& [target, actions] : m_referrers)
      asked.insert(asked.end(), actions.begin(), actions.end());
  } else {
    if (items)
      for (CItemElement* item : *items) listedUnder(item);
    if (keys)
      for (CKeyElement* key : *keys) listedUnder(key);
  }
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());

  // The device of the configuration that holds the page. The page is only
  // compared with the devices' own lists: a parent pointer kept by an element
  // out of the configuration may point at a page already freed.
  auto ownerOfPage = [&](const CPageElement* p) -> CDeviceElement* {
    if (!p) return nullptr;
    for (CDeviceElement* d : m_devices)
      if (d->ContainsPage(p)) return d;
    for (CDeviceElement* d : {m_systemDevice, m_homeDevice})
      if (d && d->ContainsPage(p)) return d;
    return nullptr;
  };
  auto isOwnDevice = [&](const CDeviceElement* d) {
    return d && (d == m_systemDevice || d == m_homeDevice || m_devices.IndexOf(d) >= 0);
  };
  // A device passes over its own content when it alone goes.
  auto deviceSkips = [&](const CDeviceElement* d) {
    return !page && !items && !keys && (!device || device == d);
  };
  auto reached = [&](const CActionListProperty* list) {
    CDataElement* owner = list->GetParentElement();
    if (!owner) return false;
    switch (owner->GetElementType()) {
      case ELEMENT_KEY: {
        auto* key = static_cast<CKeyElement*>(owner);
        CDeviceElement* d = key->GetParentDevice();
        return key->PeekActionList() == list && isOwnDevice(d) && d->ContainsKey(key) &&
               !deviceSkips(d);
      }
      case ELEMENT_BUTTON: {
        auto* button = static_cast<CButtonElement*>(owner);
        if (button->PeekActionList() != list) return false;
        if (items && std::find(items->begin(), items->end(), button) != items->end()) return false;
        CPageElement* p = button->GetParentPage();
        CDeviceElement* d = ownerOfPage(p);
        if (!d || deviceSkips(d) || (p == page && !items)) return false;
        return PageHolds(p, button);
      }
      default:
        // Lists of other elements are not walked.
        return false;
    }
  };

  // The answering actions by list, each list's in its own order, so that
  // every list frees them as its own walk would.
  std::unordered_map<CActionListProperty*, std::vector<CActionProperty*>> doomed;
  for (CActionProperty* a : asked) {
    if (!a->OnElementsRemoved(device, page, items, keys)) continue;
    CActionListProperty* list = a->GetActionList();
    if (!list || !list->ContainsAction(a) || !reached(list)) continue;
    doomed[list].push_back(a);
  }
  for (auto& [list, actions] : doomed) {
    std::sort(actions.begin(), actions.end(),
              [list = list](CActionProperty* x, CActionProperty* y) {
                return list->IndexOfAction(x) < list->IndexOfAction(y);
              });
    found.emplace_back(list, std::move(actions));
  }
  return found;
}

void CDataManager::DropAnsweringReferrers(CDeviceElement* device, CPageElement* page,
                                          CItemArray* items, CKeyArray* keys) {
  // Every list frees its own as its own walk would.
  for (auto& [list, actions] : FindAnsweringReferrers(device, page, items, keys))
    list->DeleteAnswered(actions);
}

std::vector<CActionProperty*> CDataManager::FindVisibleReferrersGoing(CDeviceElement* device,
                                                                      CPageElement* page,
                                                                      const CItemArray* items) {
  CItemArray buttons;
  if (items) buttons = ButtonsOf(*items);
  auto found = FindAnsweringReferrers(device, page, items ? &buttons : nullptr, nullptr);
  // Only lists of what is not marked deleted, anywhere up to its device.
  auto visible = [](CActionListProperty* list) {
    CDataElement* owner = list->GetParentElement();
    if (!owner || owner->IsDeleted()) return false;
    if (owner->GetElementType() == ELEMENT_KEY) {
      CDeviceElement* d = static_cast<CKeyElement*>(owner)->GetParentDevice();
      return d && !d->IsDeleted();
    }
    auto* item = static_cast<CItemElement*>(owner);
    for (CGroupElement* g = item->GetParentGroup(); g; g = g->GetParentGroup())
      if (g->IsDeleted()) return false;
    CPageElement* p = item->GetParentPage();
    CDeviceElement* d = p ? p->GetParentDevice() : nullptr;
    return p && !p->IsDeleted() && d && !d->IsDeleted();
  };
  found.erase(std::remove_if(found.begin(), found.end(),
                             [&](const auto& entry) { return !visible(entry.first); }),
              found.end());
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
    return x.second.front()->GetObjectId() < y.second.front()->GetObjectId();
  });
  std::vector<CActionProperty*> actions;
  for (auto& [list, going] : found) actions.insert(actions.end(), going.begin(), going.end());
  return actions;
}
