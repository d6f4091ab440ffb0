/*
 * Copies model elements into replicas owned by the clipboard's own CDataManager, and pastes by
 * replicating those again into the target document. Each Copy clears the old content, builds
 * replicas and records a kind, which PasteFromClipboard later uses to choose how to recreate them.
 * Replicas may keep references into the source document, so attached documents must report
 * removals and be detached before they are freed. The CDataManager methods at the end are the
 * document's side and reach the clipboard through the pointer Attach sets.
 */
#include "Clipboard.h"

#include <algorithm>

#include "logbrook/Logbrook.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

int ClipboardKindOfPageType(int pageType) {
  switch (pageType) {
    case PAGETYPE_NORMAL:
      return CLIPBOARD_NORMAL_PAGE;
    case PAGETYPE_SYSTEM:
      return CLIPBOARD_SYSTEM_PAGE;
    case PAGETYPE_HOME:
      return CLIPBOARD_HOME_PAGE;
    case PAGETYPE_DOT:
      return CLIPBOARD_DOT_PAGE;
    case PAGETYPE_POT:
      return CLIPBOARD_POT_PAGE;
    case PAGETYPE_ESCIENT:
      return CLIPBOARD_ESCIENT_PAGE;
    case PAGETYPE_LUTRON:
      return CLIPBOARD_LUTRON_PAGE;
    case PAGETYPE_IMERGE:
      return CLIPBOARD_IMERGE_PAGE;
    case PAGETYPE_WMCEPC:
      return CLIPBOARD_WMCEPC_PAGE;
    default:
      // No clipboard kind is negative, so -1 marks an unknown page type; Copy replaces it with the
      // normal page kind.
      return -1;
  }
}

CClipboard::CClipboard() = default;

CClipboard::~CClipboard() {
  // Iterates over a copy of the list because Detach erases from m_documents.
  for (CDataManager* document : std::vector<CDataManager*>(m_documents)) Detach(document);
  Clear();
}

void CClipboard::Clear() {
  // References are let go first, so that deleting one replica never
  // reaches another that is already gone.
  for (CDataElement* e : m_elements)
    if (e) e->ReleaseReferences();
  // The collection is emptied before the deletes, so m_elements holds no dangling pointer while
  // destructors run.
  std::vector<CDataElement*> held(m_elements.Items());
  m_elements.RemoveAll();
  for (CDataElement* e : held) delete e;
  m_kind = CLIPBOARD_EMPTY;
}

// Takes over the replica, which Clear later deletes. A null replica returns 0 and leaves the kind
// at CLIPBOARD_EMPTY, because the callers have just cleared.
int CClipboard::Hold(CDataElement* replica, int kind) {
  if (!replica) return 0;
  m_elements.Add(replica);
  m_kind = kind;
  return m_elements.GetSize();
}

int CClipboard::Copy(CDeviceElement* device) {
  // Clearing comes first in every overload, so a null source or failed replication still empties
  // the clipboard. The source must not be an element held here, as it would be deleted before
  // being copied.
  Clear();
  if (!device) return 0;
  CDeviceElement* replica = m_manager.CreateDevice(true);
  if (!replica) return 0;
  *replica = *device;
  return Hold(replica, CLIPBOARD_DEVICE);
}

int CClipboard::Copy(CPageElement* page) {
  Clear();
  if (!page) return 0;
  int kind = ClipboardKindOfPageType(page->GetPageType());
  if (kind < 0) {
    KP_LOG(2, "CClipboard::Copy", "Received a Page of unknown type. Setting to Normal.");
    kind = CLIPBOARD_NORMAL_PAGE;
  }
  CPageElement* replica = m_manager.CreatePage();
  if (!replica) return 0;
  *replica = *page;
  return Hold(replica, kind);
}

int CClipboard::Copy(CButtonElement* button) {
  Clear();
  return button ? Hold(button->Clone(&m_manager, nullptr), CLIPBOARD_BUTTON) : 0;
}

int CClipboard::Copy(CPanelElement* panel) {
  Clear();
  return panel ? Hold(panel->Clone(&m_manager, nullptr), CLIPBOARD_PANEL) : 0;
}

int CClipboard::Copy(CStatusFieldElement* field) {
  Clear();
  return field ? Hold(field->Clone(&m_manager, nullptr), CLIPBOARD_STATUSFIELD) : 0;
}

int CClipboard::Copy(CGroupElement* group) {
  Clear();
  if (!group) return 0;
  int kind = CLIPBOARD_GROUP;
  if (group->ContainsStatusField()) {
    KP_LOG(1, "CClipboard::Copy", "Received a Group Element containing Status Field(s)");
    kind = CLIPBOARD_GROUP_STATUSFIELDS;
  }
  return Hold(group->Clone(&m_manager, nullptr), kind);
}

int CClipboard::Copy(const std::vector<CDataElement*>& selection) {
  Clear();
  if (selection.empty()) return 0;
  // One table is shared by all the clones, and Substitute runs only after the last of them, so
  // replicas can be linked to each other whatever their order in the selection.
  CSubstitutionTable table;
  bool hasGroup = false, hasStatusField = false;
  for (CDataElement* e : selection) {
    if (!e) continue;
    int type = e->GetElementType();
    // These types are passed over silently; other unsupported items are logged. Neither stops the
    // rest of the selection from being copied.
    if (type == ELEMENT_DEVICE || type == ELEMENT_PAGE || type == ELEMENT_KEY ||
        type == ELEMENT_EXTENDER)
      continue;
    auto* item = dynamic_cast<CItemElement*>(e);
    if (!item) continue;
    if (type != ELEMENT_BUTTON && type != ELEMENT_PANEL && type != ELEMENT_STATUSFIELD &&
        type != ELEMENT_GROUP) {
      KP_LOG(2, "CClipboard::Copy", "Unsupported multiple selection element received");
      continue;
    }
    CItemElement* replica = item->Clone(&m_manager, &table);
    if (!replica) {
      KP_LOG(4, "CClipboard::Copy",
             type == ELEMENT_GROUP ? "Could not replicate Group Element"
                                   : "Could not replicate Item Element");
      continue;
    }
    if (type == ELEMENT_STATUSFIELD) hasStatusField = true;
    if (type == ELEMENT_GROUP) {
      hasGroup = true;
      // A status field inside a group counts too: a button plus such a group sets both flags and
      // gives CLIPBOARD_SELECTION_GROUPS_STATUSFIELDS.
      if (static_cast<CGroupElement*>(item)->ContainsStatusField()) hasStatusField = true;
    }
    m_elements.Add(replica);
  }
  for (CDataElement* replica : m_elements) replica->Substitute(&table);
  // A selection with nothing copyable (only keys or devices) still reports
  // a multiple selection: it holds no element, so a paste adds nothing.
  m_kind = hasGroup ? (hasStatusField ? CLIPBOARD_SELECTION_GROUPS_STATUSFIELDS
                                      : CLIPBOARD_SELECTION_GROUPS)
                    : (hasStatusField ? CLIPBOARD_SELECTION_STATUSFIELDS : CLIPBOARD_SELECTION);
  // Can be less than the selection's size, since skipped and failed elements are not held.
  return m_elements.GetSize();
}

CDataElement* CClipboard::GetSingleElement() const {
  return m_elements.GetSize() == 1 ? m_elements.GetAt(0) : nullptr;
}

void CClipboard::Attach(CDataManager* document) {
  if (!document) return;
  document->SetInternalClipboard(this);
  document->SetClipboard(this);
  // Attaching the same document twice sets its pointers again but lists it once.
  if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
    m_documents.push_back(document);
}

void CClipboard::Detach(CDataManager* document) {
  // Applies to all replicas, whichever document is leaving, so links into documents that stay open
  // are dropped as well.
  for (CDataElement* e : m_elements)
    if (e) e->RemoveForeignReferences();
  // A document that has since been connected to another clipboard keeps that connection.
  if (document && document->GetInternalClipboard() == this) {
    document->SetInternalClipboard(nullptr);
    document->SetClipboard(nullptr);
  }
  m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document),
                    m_documents.end());
}

// Lets each replica react when a document removes elements it may still refer to; without this the
// references would dangle until the next Clear or Detach.
void CClipboard::NotifyElementsRemoved(CDeviceElement* device, CPageElement* page,
                                       CItemArray* items, CKeyArray* keys) {
  for (CDataElement* e : m_elements)
    if (e) e->OnElementsRemoved(device, page, items, keys);
}

void CClipboard::NotifyReferencesRemoved(CExtenderElement* extender, CExtenderElement* replacement,
                                         bool replaced, bool typeChanged) {
  for (CDataElement* e : m_elements)
    if (e) e->OnExtenderRemoved(extender, replacement, replaced, typeChanged);
}

// ---------------------------------------------------------------- the root's side

void CDataManager::CopyToClipboard(CDataElement* element) {
  // A null element or a type outside the switch leaves the current content alone, unlike the Copy
  // overloads, which clear first.
  CClipboard* clipboard = m_internalClipboard;
  if (!clipboard || !element) return;
  switch (element->GetElementType()) {
    case ELEMENT_DEVICE:
      clipboard->Copy(static_cast<CDeviceElement*>(element));
      break;
    case ELEMENT_PAGE:
      clipboard->Copy(static_cast<CPageElement*>(element));
      break;
    case ELEMENT_BUTTON:
      clipboard->Copy(static_cast<CButtonElement*>(element));
      break;
    case ELEMENT_PANEL:
      clipboard->Copy(static_cast<CPanelElement*>(element));
      break;
    case ELEMENT_STATUSFIELD:
      clipboard->Copy(static_cast<CStatusFieldElement*>(element));
      break;
    case ELEMENT_GROUP:
      clipboard->Copy(static_cast<CGroupElement*>(element));
      break;
    default:
      break;
  }
}

int CDataManager::CopySelectionToClipboard(const std::vector<CDataElement*>* elements) {
  // A null list keeps the old content, whereas an empty one reaches Copy and clears it.
  if (!m_internalClipboard || !elements) return 0;
  return m_internalClipboard->Copy(*elements);
}

int CDataManager::GetClipboardContent() const {
  return m_internalClipboard ? m_internalClipboard->GetContentKind() : CLIPBOARD_EMPTY;
}

std::unique_ptr<CObjectCollection<CDataElement>> CDataManager::PasteFromClipboard() {
  CClipboard* clipboard = m_internalClipboard;
  // Null means no clipboard is attached; a clipboard with nothing to paste gives an empty
  // collection.
  if (!clipboard) return nullptr;
  auto out = std::make_unique<CObjectCollection<CDataElement>>(257);
  int kind = clipboard->GetContentKind();
  // Null when several elements are held, which makes the casts in the single-element branches fail
  // and add nothing.
  CDataElement* single = clipboard->GetSingleElement();
  if (kind == CLIPBOARD_DEVICE) {
    if (auto* source = dynamic_cast<CDeviceElement*>(single)) {
      CDeviceElement* device = CreateDevice(false);
      *device = *source;
      out->Add(device);
    }
  } else if (kind >= CLIPBOARD_NORMAL_PAGE && kind <= CLIPBOARD_HOME_PAGE) {
    // The range ends at CLIPBOARD_HOME_PAGE, 6, so page kinds 7 to 10 add nothing to the result.
    if (auto* source = dynamic_cast<CPageElement*>(single)) {
      CPageElement* page = CreatePage();
      *page = *source;
      out->Add(page);
    }
  } else if (kind >= CLIPBOARD_BUTTON && kind <= CLIPBOARD_GROUP_STATUSFIELDS) {
    if (auto* source = dynamic_cast<CItemElement*>(single))
      if (CItemElement* item = source->Clone(this, nullptr)) out->Add(item);
  } else if (kind >= CLIPBOARD_SELECTION && kind <= CLIPBOARD_SELECTION_GROUPS_STATUSFIELDS) {
    // A fresh table for each paste keeps the links of one set of pasted items apart from those of
    // an earlier paste.
    CSubstitutionTable table;
    for (CDataElement* e : clipboard->GetElements())
      if (auto* source = dynamic_cast<CItemElement*>(e))
        if (CItemElement* item = source->Clone(this, &table)) out->Add(item);
    for (CDataElement* e : *out) e->Substitute(&table);
  }
  // Must follow Substitute, which first redirects links between pasted items. What still points
  // outside this document is then dropped, while links into this document survive, so pasting back
  // into the source can keep them.
  for (CDataElement* e : *out) e->RemoveForeignReferences();
  return out;
}
