// The flat tree control that shows an action list, as the action-list
// editor uses it, and an in-memory tree with the same behaviour for tests,
// benchmarks and pages without a window.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

// A tree item handle; 0 is no item.
using ActionTreeItem = std::uintptr_t;

// Rows are named by handle alone and carry no position: a caller learns the order by walking the
// first, last, next and previous calls, or keeps an index in the item's data.
class IActionTreeAdapter {
 public:
  virtual ~IActionTreeAdapter() = default;
  // Inserts right after `after`, or first when `after` is 0.
  virtual ActionTreeItem InsertItem(ActionTreeItem after, const std::string& text, int image) = 0;
  virtual ActionTreeItem AppendItem(const std::string& text, int image) = 0;
  virtual void DeleteItem(ActionTreeItem item) = 0;
  virtual void DeleteAllItems() = 0;
  virtual int GetCount() const = 0;
  virtual ActionTreeItem GetFirstItem() const = 0;
  virtual ActionTreeItem GetLastItem() const = 0;
  virtual ActionTreeItem GetNextItem(ActionTreeItem item) const = 0;
  virtual ActionTreeItem GetPrevItem(ActionTreeItem item) const = 0;
  virtual int GetItemData(ActionTreeItem item) const = 0;
  virtual void SetItemData(ActionTreeItem item, int data) = 0;
  virtual std::string GetItemText(ActionTreeItem item) const = 0;
  virtual void SetItemText(ActionTreeItem item, const std::string& text) = 0;
  virtual int GetItemImage(ActionTreeItem item) const = 0;
  virtual void SetItemImage(ActionTreeItem item, int image) = 0;
  // The caret item, 0 when none.
  virtual ActionTreeItem GetSelection() const = 0;
  virtual void SelectItem(ActionTreeItem item) = 0;
  // Optional: the empty default lets a tree that cannot scroll leave it out.
  virtual void EnsureVisible(ActionTreeItem /*item*/) {}
  virtual void EnableTree(bool enable) = 0;
  virtual bool IsTreeEnabled() const = 0;
  // Optional bracket around a run of changes. The defaults do nothing, so callers may not rely on
  // changes being held back until EndBatch.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

// Leaves the optional calls at their empty defaults, so each change shows at once in the next
// read.
class CMemoryActionTree : public IActionTreeAdapter {
 public:
  ActionTreeItem InsertItem(ActionTreeItem after, const std::string& text, int image) override;
  ActionTreeItem AppendItem(const std::string& text, int image) override;
  void DeleteItem(ActionTreeItem item) override;
  void DeleteAllItems() override;
  int GetCount() const override { return static_cast<int>(m_nodes.size()); }
  ActionTreeItem GetFirstItem() const override;
  ActionTreeItem GetLastItem() const override;
  ActionTreeItem GetNextItem(ActionTreeItem item) const override;
  ActionTreeItem GetPrevItem(ActionTreeItem item) const override;
  int GetItemData(ActionTreeItem item) const override;
  void SetItemData(ActionTreeItem item, int data) override;
  std::string GetItemText(ActionTreeItem item) const override;
  void SetItemText(ActionTreeItem item, const std::string& text) override;
  int GetItemImage(ActionTreeItem item) const override;
  void SetItemImage(ActionTreeItem item, int image) override;
  ActionTreeItem GetSelection() const override { return m_selection; }
  // The handle is stored without a lookup, so pass 0 or the handle of a present item.
  void SelectItem(ActionTreeItem item) override { m_selection = item; }
  // Only records the flag; a disabled tree still accepts insertions, deletions and selection.
  void EnableTree(bool enable) override { m_enabled = enable; }
  bool IsTreeEnabled() const override { return m_enabled; }

 private:
  // The id repeats the map's key so that a step through the list can answer with a handle without
  // searching the map. New rows start with data -1.
  struct Node {
    ActionTreeItem id;
    std::string text;
    int image;
    int data;
  };
  std::list<Node>::iterator Find(ActionTreeItem item);
  std::list<Node>::const_iterator Find(ActionTreeItem item) const;

  std::list<Node> m_nodes;
  // Must name exactly the nodes in m_nodes; an entry left behind after an erase would hold a
  // dangling iterator.
  std::unordered_map<ActionTreeItem, std::list<Node>::iterator> m_index;
  // Starts at 1 because 0 means no item.
  ActionTreeItem m_next = 1;
  ActionTreeItem m_selection = 0;
  bool m_enabled = true;
};
