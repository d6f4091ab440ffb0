/*
 * Keeps the tree's rows in display order in a linked list and finds them by handle through a hash
 * map, so lookups, insertions and steps to a neighbour need no scan. The map holds iterators into
 * the list, which std::list keeps valid while other nodes come and go; a row must therefore enter
 * or leave both containers together. A handle the map lacks is tolerated: reads answer 0, -1 or an
 * empty string, and writes do nothing.
 */
#include "ActionTree.h"

std::list<CMemoryActionTree::Node>::iterator CMemoryActionTree::Find(ActionTreeItem item) {
  auto at = m_index.find(item);
  return at == m_index.end() ? m_nodes.end() : at->second;
}

std::list<CMemoryActionTree::Node>::const_iterator CMemoryActionTree::Find(
    ActionTreeItem item) const {
  auto at = m_index.find(item);
  return at == m_index.end() ? m_nodes.cend() : std::list<Node>::const_iterator(at->second);
}

ActionTreeItem CMemoryActionTree::InsertItem(ActionTreeItem after, const std::string& text,
                                             int image) {
  // With `after` 0 the row goes before begin(), which also works in an empty list. An unknown
  // `after` leaves `where` at end(), so the row is appended.
  auto where = m_nodes.begin();
  if (after) {
    where = Find(after);
    if (where != m_nodes.end()) ++where;
  }
  // Handles count up and are not reused, even after DeleteAllItems, so a stale one finds nothing
  // instead of a newer row.
  ActionTreeItem id = m_next++;
  m_index[id] = m_nodes.insert(where, Node{id, text, image, -1});
  return id;
}

ActionTreeItem CMemoryActionTree::AppendItem(const std::string& text, int image) {
  ActionTreeItem id = m_next++;
  m_index[id] = m_nodes.insert(m_nodes.end(), Node{id, text, image, -1});
  return id;
}

void CMemoryActionTree::DeleteItem(ActionTreeItem item) {
  auto it = Find(item);
  if (it == m_nodes.end()) return;
  // The selection becomes none and does not pass to a neighbour; a caller that wants one must
  // select it.
  if (m_selection == item) m_selection = 0;
  m_nodes.erase(it);
  m_index.erase(item);
}

void CMemoryActionTree::DeleteAllItems() {
  m_nodes.clear();
  m_index.clear();
  m_selection = 0;
}

ActionTreeItem CMemoryActionTree::GetFirstItem() const {
  return m_nodes.empty() ? 0 : m_nodes.front().id;
}

ActionTreeItem CMemoryActionTree::GetLastItem() const {
  return m_nodes.empty() ? 0 : m_nodes.back().id;
}

ActionTreeItem CMemoryActionTree::GetNextItem(ActionTreeItem item) const {
  auto it = Find(item);
  // The first test must come before the increment, because end() may not be advanced.
  if (it == m_nodes.end() || ++it == m_nodes.end()) return 0;
  return it->id;
}

ActionTreeItem CMemoryActionTree::GetPrevItem(ActionTreeItem item) const {
  auto it = Find(item);
  if (it == m_nodes.end() || it == m_nodes.begin()) return 0;
  return (--it)->id;
}

int CMemoryActionTree::GetItemData(ActionTreeItem item) const {
  auto it = Find(item);
  return it == m_nodes.end() ? -1 : it->data;
}

void CMemoryActionTree::SetItemData(ActionTreeItem item, int data) {
  auto it = Find(item);
  if (it != m_nodes.end()) it->data = data;
}

std::string CMemoryActionTree::GetItemText(ActionTreeItem item) const {
  auto it = Find(item);
  return it == m_nodes.end() ? std::string() : it->text;
}

void CMemoryActionTree::SetItemText(ActionTreeItem item, const std::string& text) {
  auto it = Find(item);
  if (it != m_nodes.end()) it->text = text;
}

int CMemoryActionTree::GetItemImage(ActionTreeItem item) const {
  auto it = Find(item);
  return it == m_nodes.end() ? -1 : it->image;
}

void CMemoryActionTree::SetItemImage(ActionTreeItem item, int image) {
  auto it = Find(item);
  if (it != m_nodes.end()) it->image = image;
}
