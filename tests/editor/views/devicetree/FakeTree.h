// The tree control in memory, standing for the wx tree in headless tests
// and benchmarks.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "views/devicetree/DeviceView.h"

namespace treetest {

// The tree control in memory. Handles are never reused.
class FakeTree : public IDeviceTreeAdapter {
 public:
  // A parent of 0 puts the item at the top level, where m_roots lists it instead of another node's
  // children. The parent link and the child lists must agree, because Sibling and DeleteItem go
  // from one to the other.
  struct Node {
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    std::string text;
    int image = -1;
    CDataElement* data = nullptr;
    bool expanded = false;
  };

  // An after of 0 puts the new item first, and so does an after that is not a child of this
  // parent. With children {2, 5} and after 2, a new item 6 gives {2, 6, 5}.
  TreeItem InsertItem(TreeItem parent, TreeItem after, const std::string& text, int image,
                      CDataElement* data) override {
    // Counting up before use makes the first handle 1, so 0 stays free to mean both "no item" and
    // the top level.
    TreeItem id = ++m_next;
    m_nodes[id] = Node{parent, {}, text, image, data, false};
    auto& list = Children(parent);
    auto at = after ? std::find(list.begin(), list.end(), after) : list.end();
    if (after && at != list.end())
      list.insert(at + 1, id);
    else
      list.insert(list.begin(), id);
    ++inserts;
    return id;
  }
  TreeItem AppendItem(TreeItem parent, const std::string& text, int image,
                      CDataElement* data) override {
    TreeItem id = ++m_next;
    m_nodes[id] = Node{parent, {}, text, image, data, false};
    Children(parent).push_back(id);
    ++inserts;
    return id;
  }
  void DeleteItem(TreeItem item) override {
    auto it = m_nodes.find(item);
    if (it == m_nodes.end()) return;
    // The loop runs over a copy because each nested call removes its item from this same list of
    // children.
    for (TreeItem c : std::vector<TreeItem>(it->second.children)) DeleteItem(c);
    auto& list = Children(m_nodes[item].parent);
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    if (m_selection == item) m_selection = 0;  // the control moves no caret of its own here
    if (m_drop == item) m_drop = 0;
    m_nodes.erase(item);
  }
  // m_next keeps its value, so handles given out before the clearing stay unknown afterwards.
  void DeleteAllItems() override {
    m_nodes.clear();
    m_roots.clear();
    m_selection = 0;
    m_drop = 0;
  }
  // Gives 0 for a top-level item and for an unknown handle alike, which ends upward walks such as
  // the one in Collapse.
  TreeItem GetParent(TreeItem item) const override {
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? 0 : it->second.parent;
  }
  TreeItem GetFirstChild(TreeItem parent) const override {
    const auto* list = ChildrenOf(parent);
    return list && !list->empty() ? list->front() : 0;
  }
  TreeItem GetLastChild(TreeItem parent) const override {
    const auto* list = ChildrenOf(parent);
    return list && !list->empty() ? list->back() : 0;
  }
  TreeItem GetNextSibling(TreeItem item) const override { return Sibling(item, +1); }
  TreeItem GetPrevSibling(TreeItem item) const override { return Sibling(item, -1); }
  CDataElement* GetItemData(TreeItem item) const override {
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? nullptr : it->second.data;
  }
  std::string GetItemText(TreeItem item) const override {
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? "" : it->second.text;
  }
  // The item must exist: indexing m_nodes with an unknown handle adds an entry that no child list
  // holds. The same goes for SetItemImage, Expand and Collapse.
  void SetItemText(TreeItem item, const std::string& text) override { m_nodes[item].text = text; }
  int GetItemImage(TreeItem item) const override {
    auto it = m_nodes.find(item);
    return it == m_nodes.end() ? -1 : it->second.image;
  }
  void SetItemImage(TreeItem item, int image) override { m_nodes[item].image = image; }
  bool IsExpanded(TreeItem item) const override {
    auto it = m_nodes.find(item);
    return it != m_nodes.end() && it->second.expanded;
  }
  void Expand(TreeItem item) override { m_nodes[item].expanded = true; }
  // The walk starts at the caret's parent, so a caret on the item itself stays where it is, while
  // one two levels below moves up to it. Items beneath keep their own expanded flags.
  void Collapse(TreeItem item) override {
    m_nodes[item].expanded = false;
    // As the real control: a caret inside a collapsed item moves to it.
    for (TreeItem p = GetParent(m_selection); p; p = GetParent(p))
      if (p == item) m_selection = item;
  }
  TreeItem GetSelection() const override { return m_selection; }
  // Stores the handle and nothing more: no ancestor is expanded and no notice is sent.
  void SelectItem(TreeItem item) override { m_selection = item; }
  void ClearSelection() override { m_selection = 0; }
  void SetDropHighlight(TreeItem item) override { m_drop = item; }
  TreeItem GetDropHighlight() const override { return m_drop; }
  // Points are (0, row) with one row per item in display order (expanded
  // or not: the tests address rows directly).
  TreeItem HitTest(int, int y) const override {
    // The rows are worked out anew on each call, so a row number holds only until the next
    // insertion or deletion above it.
    std::vector<TreeItem> rows;
    Flatten(0, rows);
    return y >= 0 && y < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(y)] : 0;
  }
  bool HasFocus() const override { return focus; }
  // The window freezes its drawing for a batch and draws the whole tree
  // again when the batch ends.
  void BeginBatch() override { ++batches; }

  // Row of an item for HitTest.
  int RowOf(TreeItem item) const {
    // The inverse of HitTest, from the same Flatten order; an item that is not in the tree gives
    // -1.
    std::vector<TreeItem> rows;
    Flatten(0, rows);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
  }
  // The whole tree as text: one line per item, children indented, with
  // the image index.
  std::string Dump() const {
    std::string out;
    DumpLevel(0, 0, out);
    return out;
  }
  std::vector<TreeItem> Roots() const { return m_roots; }
  std::vector<TreeItem> ChildrenList(TreeItem item) const {
    const auto* list = ChildrenOf(item);
    return list ? *list : std::vector<TreeItem>{};
  }
  std::size_t Count() const { return m_nodes.size(); }

  bool focus = true;
  // Counts InsertItem and AppendItem together and is not reset by DeleteAllItems.
  int inserts = 0;
  int batches = 0;

 private:
  // The parent must be 0 or an existing item, as indexing would create it. The reference stays
  // valid while other items come and go, because std::map does not move its entries.
  std::vector<TreeItem>& Children(TreeItem parent) {
    return parent ? m_nodes[parent].children : m_roots;
  }
  // Looks up with find, so reading never adds a node. Null means an unknown handle, whereas a leaf
  // gives an empty list.
  const std::vector<TreeItem>* ChildrenOf(TreeItem parent) const {
    if (!parent) return &m_roots;
    auto it = m_nodes.find(parent);
    return it == m_nodes.end() ? nullptr : &it->second.children;
  }
  TreeItem Sibling(TreeItem item, int step) const {
    auto it = m_nodes.find(item);
    if (it == m_nodes.end()) return 0;
    const auto* list = ChildrenOf(it->second.parent);
    auto at = std::find(list->begin(), list->end(), item);
    if (step > 0) return at + 1 == list->end() ? 0 : *(at + 1);
    return at == list->begin() ? 0 : *(at - 1);
  }
  // Depth first, each parent before its children: top-level items 1 and 4, with 2 and 3 under 1,
  // give the rows 1, 2, 3, 4.
  void Flatten(TreeItem parent, std::vector<TreeItem>& rows) const {
    for (TreeItem c : *ChildrenOf(parent)) {
      rows.push_back(c);
      Flatten(c, rows);
    }
  }
  void DumpLevel(TreeItem parent, int depth, std::string& out) const {
    for (TreeItem c : *ChildrenOf(parent)) {
      const Node& n = m_nodes.at(c);
      // Two spaces for each level: a child "Main" with image 4 under a top-level item becomes "
      // Main #4".
      out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + n.text + " #" +
             std::to_string(n.image) + "\n";
      DumpLevel(c, depth + 1, out);
    }
  }

  std::map<TreeItem, Node> m_nodes;
  std::vector<TreeItem> m_roots;
  TreeItem m_selection = 0;
  TreeItem m_drop = 0;
  TreeItem m_next = 0;
};

}  // namespace treetest
