/*
 * Records what removal notices change during one edit and puts it back on undo. The Note functions
 * append entries in the order of the changes, and Revert works through them from the last to the
 * first. Owners are kept as bare pointers that Revert follows, so they must still exist then.
 * Actions set aside belong to the journal until Revert hands them to a list; the destructor frees
 * those left over.
 */
#include "EditJournal.h"

#include <algorithm>

#include "ActionList.h"
#include "ActionProperty.h"
#include "ButtonElement.h"
#include "DeviceElement.h"
#include "KeyElement.h"

CEditJournal::~CEditJournal() {
  for (tagEntry& e : m_entries)
    if (e.kind == EKind::ACTION_SET_ASIDE) delete e.action;
}

void CEditJournal::NoteActionSetAside(CDataElement* owner, int index, CActionProperty* action) {
  tagEntry e{EKind::ACTION_SET_ASIDE};
  e.owner = owner;
  e.index = index;
  e.action = action;
  m_entries.push_back(e);
}

void CEditJournal::NoteActionExtenderDropped(CDataElement* owner, CActionProperty* action,
                                             CExtenderElement* extender) {
  tagEntry e{EKind::ACTION_EXTENDER};
  e.owner = owner;
  e.actionId = action->GetObjectId();
  e.extender = extender;
  m_entries.push_back(e);
}

void CEditJournal::NoteDeviceExtenderDropped(CDeviceElement* device, CExtenderElement* extender) {
  tagEntry e{EKind::DEVICE_EXTENDER};
  e.owner = device;
  e.extender = extender;
  m_entries.push_back(e);
}

CActionListProperty* CEditJournal::ListOf(CDataElement* owner) {
  if (!owner) return nullptr;
  switch (owner->GetElementType()) {
    case ELEMENT_BUTTON:
      return static_cast<CButtonElement*>(owner)->PeekActionList();
    case ELEMENT_KEY:
      return static_cast<CKeyElement*>(owner)->PeekActionList();
    default:
      return nullptr;
  }
}

void CEditJournal::Revert() {
  std::vector<tagEntry> entries;
  // Emptying the journal first means a note made while reverting cannot disturb the loop, and the
  // destructor cannot free an action already handed back.
  entries.swap(m_entries);
  // Lists that get a power-sense action back are paired again afterwards.
  std::vector<CActionListProperty*> relink;
  // Each index is valid for the list as it stood at that moment. From A B C, B leaves at 1 and
  // then C at 1; going backwards gives A C, then A B C, while going forwards would end as A C B.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    tagEntry& e = *it;
    switch (e.kind) {
      case EKind::ACTION_SET_ASIDE: {
        CActionListProperty* list = ListOf(e.owner);
        if (!list) {
          delete e.action;
          break;
        }
        list->InsertAction(e.index, e.action);
        e.action->TakeBack();
        if (e.action->GetKind() == ACTION_POWERSENSE &&
            std::find(relink.begin(), relink.end(), list) == relink.end())
          relink.push_back(list);
        break;
      }
      case EKind::ACTION_EXTENDER: {
        CActionListProperty* list = ListOf(e.owner);
        for (int i = 0; list && i < list->GetActionCount(); ++i) {
          CActionProperty* a = list->GetAction(i);
          if (a->GetObjectId() != e.actionId) continue;
          a->RestoreCountedExtender(e.extender);
          break;
        }
        break;
      }
      case EKind::DEVICE_EXTENDER:
        static_cast<CDeviceElement*>(e.owner)->RestoreExtender(e.extender);
        break;
    }
  }
  // Pairing waits until the end because both halves of a pair may come back through separate
  // entries.
  for (CActionListProperty* list : relink) list->RelinkPairs();
}
