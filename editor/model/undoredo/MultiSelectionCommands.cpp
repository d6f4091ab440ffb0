/*
 * Applies one edit to a whole selection and can revert it. The index vectors run parallel to
 * m_items, while m_restoreOrder lists positions in m_items by ascending page index, so TakeIndices
 * has to succeed before anything is reinserted. Cut and paste use m_holds to tell whether the
 * command or the page owns the items, and the destructor frees them only while it is set. Align
 * stands apart and just swaps positions.
 */
#include "MultiSelectionCommands.h"

#include <algorithm>
#include <numeric>

#include "model/datamodel/Enumerations.h"

// Works on local vectors and stores them at the end, so a failed check leaves the indices of an
// earlier run intact.
bool CMulSelCommandBase::TakeIndices(CPageElement* page) {
  std::size_t n = m_items.size();
  std::vector<int> absolute(n), visible(n);
  for (std::size_t i = 0; i < n; ++i) {
    CItemElement* item = m_items[i];
    if (!item) return false;
    absolute[i] = page->GetItemIndex(item, true);
    visible[i] = page->GetItemIndex(item, false);
    if (absolute[i] == -1 || visible[i] == -1 || item->IsDeleted()) return false;
  }
  // Sorts positions in m_items rather than the items themselves: absolute indices {7, 3, 5} give
  // {1, 2, 0}.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return absolute[a] < absolute[b]; });
  m_absolute = std::move(absolute);
  m_visible = std::move(visible);
  m_restoreOrder = std::move(order);
  return true;
}

bool CMulSelCommandBase::ConfirmRemoval() const {
  // The first non-null item only supplies the data manager; the question covers the whole
  // selection. With no such item there is nothing to ask and the answer is true.
  for (CItemElement* item : m_items)
    if (item) return ConfirmJumpWarning(item->GetDataManager(), nullptr, nullptr, &m_items);
  return true;
}

void CMulSelCommandBase::FreeItems() {
  // Two passes are needed because items may refer to each other: every reference is released while
  // all the items still exist.
  for (CItemElement* item : m_items)
    if (item) item->ReleaseReferences();
  for (CItemElement* item : m_items) delete item;
  m_items.clear();
}

namespace {

void TakeOut(CPageElement* page, const CItemArray& items, bool notify) {
  page->RemoveItems(items, notify && NeedsRemovalNotice(items));
  for (CItemElement* item : items) item->SetParentPage(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- cut

CMulSelCutCommand::~CMulSelCutCommand() {
  if (m_holds) FreeItems();
}

bool CMulSelCutCommand::Execute() {
  // Indices are taken before the question, so an unusable selection fails without bothering the
  // user.
  if (m_items.empty() || !TakeIndices(m_page) || !ConfirmRemoval()) return false;
  TakeOut(m_page, m_items, true);
  m_holds = true;
  return true;
}

bool CMulSelCutCommand::Undo() {
  // The sizes differ until TakeIndices has succeeded, which stops an Undo without a run.
  if (m_absolute.size() != m_items.size()) return false;
  for (int i : m_restoreOrder) m_page->InsertItem(m_items[i], m_absolute[i], true);
  m_holds = false;
  return true;
}

void CMulSelCutCommand::OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i,
                                          CKeyArray* k) {
  if (!m_holds) return;
  for (CItemElement* item : m_items) item->OnElementsRemoved(d, p, i, k);
}

// ---------------------------------------------------------------- delete

bool CMulSelDeleteCommand::Execute() {
  // TakeIndices serves as a check here; Undo does not use the indices.
  if (m_items.empty() || !TakeIndices(m_page) || !ConfirmRemoval()) return false;
  m_page->DeleteItems(m_items);
  return true;
}

bool CMulSelDeleteCommand::Undo() {
  for (CItemElement* item : m_items) m_page->UndeleteItem(item);
  return true;
}

// ---------------------------------------------------------------- paste

CMulSelPasteCommand::~CMulSelPasteCommand() {
  if (m_holds) FreeItems();
}

bool CMulSelPasteCommand::Execute() {
  if (m_items.empty()) return false;
  for (CItemElement* item : m_items) {
    // With gids false a pasted button keeps a firm-key GID and can lose only its system object,
    // unlike in the single paste.
    ClearSystemOnlyValues(item, m_page, false);
    m_page->AddItem(item);
  }
  m_holds = false;
  return true;
}

bool CMulSelPasteCommand::Undo() {
  // Undoing a paste is a removal, so it can be refused; the items then stay on the page and
  // m_holds stays false.
  if (!ConfirmRemoval()) return false;
  TakeOut(m_page, m_items, true);
  m_holds = true;
  return true;
}

void CMulSelPasteCommand::OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i,
                                            CKeyArray* k) {
  if (!m_holds) return;
  for (CItemElement* item : m_items) item->OnElementsRemoved(d, p, i, k);
}

// ---------------------------------------------------------------- move

bool CMulSelMoveCommand::Execute() {
  if (m_items.empty() || !TakeIndices(m_page)) return false;
  TakeOut(m_page, m_items, false);
  std::size_t n = m_items.size();
  m_targetAbsolute.assign(n, -1);
  m_targetVisible.assign(n, -1);
  m_cleared.assign(n, tagSystemOnlyValues{});
  // Items reach the target in their source page order, whatever the order of selection. Results
  // are stored under i, so they stay parallel to m_items.
  for (int i : m_restoreOrder) {
    CItemElement* item = m_items[i];
    m_cleared[i] = ClearSystemOnlyValues(item, m_target, false);
    m_target->AddItem(item);
    m_targetAbsolute[i] = m_target->GetItemIndex(item, true);
    m_targetVisible[i] = m_target->GetItemIndex(item, false);
    tagPosition p = item->GetItemPosition();
    // The move is an offset, so the items keep their layout: with m_dx 10 and m_dy -5, (30,40)
    // becomes (40,35), and Undo subtracts the same amounts.
    item->SetItemPosition(tagPosition{p.x + m_dx, p.y + m_dy});
  }
  return true;
}

bool CMulSelMoveCommand::Undo() {
  if (m_absolute.size() != m_items.size()) return false;
  // The whole selection is checked before the first item is taken out, so a refusal changes
  // nothing.
  for (CItemElement* item : m_items)
    if (!item || item->IsDeleted()) return false;
  TakeOut(m_target, m_items, false);
  for (int i : m_restoreOrder) {
    CItemElement* item = m_items[i];
    RestoreSystemOnlyValues(item, m_cleared[i]);
    m_page->InsertItem(item, m_absolute[i], true);
    tagPosition p = item->GetItemPosition();
    item->SetItemPosition(tagPosition{p.x - m_dx, p.y - m_dy});
  }
  m_cleared.assign(m_items.size(), tagSystemOnlyValues{});
  return true;
}

// ---------------------------------------------------------------- align

bool CMulSelPositionCommand::Execute() {
  // Each run exchanges current and stored positions, which is why Undo and Redo can both call
  // Execute. Items beyond the shorter list stay where they are.
  std::size_t n = std::min(m_items.size(), m_positions.size());
  for (std::size_t i = 0; i < n; ++i) {
    CItemElement* item = m_items[i];
    if (!item) continue;
    tagPosition current = item->GetItemPosition();
    item->SetItemPosition(m_positions[i]);
    m_positions[i] = current;
  }
  return true;
}
