// The device tree of a project window: which items it shows, how it follows
// the document's commands, where new devices and pages go, which commands
// are enabled and what a drop does. No wxWidgets here: the window is a thin
// tree control behind IDeviceTreeAdapter, so every decision is tested
// headless against a fake tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/datamodel/DragPayload.h"
#include "model/datamodel/ValueTypes.h"
#include "model/undoredo/UpdateHint.h"
#include "services/CommandIds.h"
#include "services/SelectionKinds.h"
#include "services/host/ViewHost.h"

class CCommand;
class CDataElement;
class CDeviceElement;
class CPageElement;
class CClipboard;

// A tree item handle; 0 is no item.
using TreeItem = std::uintptr_t;

// The tree control as the device tree uses it. Roots have parent 0.
class IDeviceTreeAdapter {
 public:
  virtual ~IDeviceTreeAdapter() = default;
  // Inserts under parent (0: among the roots) right after `after`, or first
  // when `after` is 0.
  virtual TreeItem InsertItem(TreeItem parent, TreeItem after, const std::string& text, int image,
                              CDataElement* data) = 0;
  virtual TreeItem AppendItem(TreeItem parent, const std::string& text, int image,
                              CDataElement* data) = 0;
  // Deletes the item with its children.
  virtual void DeleteItem(TreeItem item) = 0;
  virtual void DeleteAllItems() = 0;
  virtual TreeItem GetParent(TreeItem item) const = 0;
  // parent 0: the first root.
  virtual TreeItem GetFirstChild(TreeItem parent) const = 0;
  virtual TreeItem GetLastChild(TreeItem parent) const = 0;
  virtual TreeItem GetNextSibling(TreeItem item) const = 0;
  virtual TreeItem GetPrevSibling(TreeItem item) const = 0;
  virtual CDataElement* GetItemData(TreeItem item) const = 0;
  virtual std::string GetItemText(TreeItem item) const = 0;
  virtual void SetItemText(TreeItem item, const std::string& text) = 0;
  virtual int GetItemImage(TreeItem item) const = 0;
  virtual void SetItemImage(TreeItem item, int image) = 0;
  virtual bool IsExpanded(TreeItem item) const = 0;
  virtual void Expand(TreeItem item) = 0;
  virtual void Collapse(TreeItem item) = 0;
  // The caret item, 0 when none.
  virtual TreeItem GetSelection() const = 0;
  virtual void SelectItem(TreeItem item) = 0;
  virtual void ClearSelection() = 0;
  virtual void SetDropHighlight(TreeItem item) = 0;  // 0 removes it
  virtual TreeItem GetDropHighlight() const = 0;
  virtual TreeItem HitTest(int x, int y) const = 0;
  virtual bool HasFocus() const = 0;
  // Brackets a batch of changes (the window freezes its drawing).
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

// What the tree asks of the window and the user beyond the tree control.
class IDeviceTreeHooks {
 public:
  virtual ~IDeviceTreeHooks() = default;
  // The brand and model dialog: false on Cancel.
  virtual bool ChooseDeviceModel(std::string& /*brand*/, std::string& /*deviceType*/,
                                 std::string& /*model*/) {
    return false;
  }
  // A message box by string id; information or exclamation icon.
  virtual void ShowMessage(int /*stringId*/, bool /*information*/) {}
  virtual void SetWaitCursor(bool /*wait*/) {}
  // After a copy dropped in from elsewhere: the project window comes to the
  // front and the tree takes the keyboard focus.
  virtual void ActivateTreeWindow() {}
  // Saves a device record to the user's database: 0 or more on success.
  virtual int SaveDeviceRecord(CDeviceElement* /*device*/) { return -1; }
  // Shows the device functions window (when hidden) on the device's
  // brand, device type and model.
  virtual void ShowDeviceFunctions(const std::string& /*brand*/, const std::string& /*deviceType*/,
                                   const std::string& /*model*/) {}
};

// Strings of the tree.
enum : int {
  IDS_TREE_KEYS = 32865,
  IDS_TREE_SHOW_PAGE_AGAIN = 32959,
  IDS_TREE_EXPAND = 32977,    // shown while the item is collapsed
  IDS_TREE_COLLAPSE = 32978,  // shown while the item is expanded
  IDS_TREE_SHOW_PAGE = 32979,
  IDS_SAVE_DEVICE_FAILED = 33334,
  IDS_SAVE_DEVICE_DONE = 33335,
};
const char* LoadTreeString(int id);

// Images of the tree's image list.
enum : int { TREE_IMAGE_COUNT = 13 };

struct tagTreeCommandUi {
  bool enabled = false;
  bool checked = false;
  int textId = 0;  // a string id replacing the item's text, 0 keeps it
};

struct tagTreeContextMenu {
  int subMenu = -1;  // -1: no menu
  int defaultCommand = 0;
  std::vector<int> commands;  // 0 stands for a separator
};

// Labels are cut to this many characters in the tree.
constexpr std::size_t TREE_LABEL_LIMIT = 200;

class CDeviceView : public IDocumentView, public IPropertySelectionView {
 public:
  CDeviceView(IDeviceTreeAdapter* tree, IDeviceTreeHooks* hooks = nullptr);
  ~CDeviceView() override;
  CDeviceView(const CDeviceView&) = delete;
  CDeviceView& operator=(const CDeviceView&) = delete;

  // Takes the document's configuration and history, registers with the
  // document and builds the tree.
  void OnInitialUpdate(IViewDocument* document);
  // Unregisters from the document (the window is closing).
  void Detach();
  IViewDocument* GetDocument() const { return m_document; }

  // ---- building ----
  virtual void RebuildTree();
  virtual void AddSystemDeviceItems();
  virtual void AddHomeDeviceItems();
  static std::string FormatHiddenLabel(const std::string& text) { return "[" + text + "]"; }
  static std::string FormatKeysLabel(const std::string& text);
  static std::string CutLabel(const std::string& text);

  // ---- update handlers, by the command's hint ----
  void OnDocumentUpdate(void* sender, int hint, void* object) override;
  // Brings the tree in step after a command of the given hint (the
  // command may be null when it is not known).
  void ApplyUpdate(int hint, CCommand* command);

  // ---- items ----
  virtual TreeItem InsertDeviceItem(CDeviceElement* device);
  virtual TreeItem InsertDeviceItemAfter(CDeviceElement* device, TreeItem after);
  virtual TreeItem InsertPageItem(CPageElement* page, CDeviceElement* device);
  virtual TreeItem InsertPageItemAt(CPageElement* page, TreeItem deviceItem, TreeItem after);
  virtual TreeItem RemoveDeviceItem(CDeviceElement* device);
  virtual TreeItem RemovePageItem(CPageElement* page, CDeviceElement* device);
  TreeItem FindDeviceItem(const CDeviceElement* device) const;
  TreeItem FindPageItem(const CPageElement* page, TreeItem deviceItem) const;
  int GetItemKind(TreeItem item) const;
  static int GetElementKind(CDataElement* element, bool hasParent);
  static int GetKindImage(int kind);
  // The text an item of this kind shows for the element (cut, bracketed).
  static std::string GetItemLabel(CDataElement* element, int kind);

  // ---- selection ----
  virtual void SelectItem(TreeItem item);
  virtual bool OnSelectionChanged();
  int GetSelectionKind() const { return m_selectedKind; }
  CDataElement* GetSelectedElement() const { return m_selectedElement; }
  TreeItem GetSelectedItem() const { return m_selectedItem; }
  void GetSelectedDeviceAndPage(CDeviceElement*& device, CPageElement*& page) const;
  void UpdateSelectedItemLabel(const std::string& text);
  void OnActivateView(bool active);

  // ---- what the properties window reads ----
  int GetPropertyViewKind() const override { return VIEWKIND_TREE; }
  int GetPropertySelectionKind() const override { return m_selectedKind; }
  void GetPropertySelection(CDeviceElement*& device, CPageElement*& page,
                            CDataElement*& element) const override {
    GetSelectedDeviceAndPage(device, page);
    element = nullptr;
  }
  void PreviewPropertyLabel(CDataElement* /*element*/, const std::string& text) override {
    UpdateSelectedItemLabel(text);
  }
  IViewDocument* GetPropertyDocument() const override { return m_document; }
  void ExpandAllItems();
  void CollapseAllItems();
  void SelectNext();

  // ---- editing ----
  // Runs a tree command; false when it is not the tree's or did nothing.
  bool OnCommand(int id);
  tagTreeCommandUi GetCommandUi(int id) const;
  tagTreeContextMenu GetContextMenu(int kind) const;
  virtual bool CopyToClipboard(int kind);
  virtual bool PlaceDevice(CDeviceElement*& device, TreeItem& item) const;
  virtual bool PlacePage(CDeviceElement*& device, TreeItem& deviceItem, CPageElement*& page,
                         TreeItem& pageItem) const;
  virtual void PlaceAndInsertDevice(CDeviceElement* device, int deviceType);
  virtual void PlaceAndInsertPage(CPageElement* page);
  void OnEditCut();
  void OnEditDelete();
  void OnEditPaste();
  void OnEditMoveDownInList();
  void OnEditMoveUpInList();
  void OnHide();
  void OnDoubleClick(TreeItem item);
  void OnContextSaveDeviceToMyDB();

  // ---- drag and drop ----
  // The payload of a drag starting at the selected item, or null.
  std::unique_ptr<CDragPayload> MakeDragPayload(const tagKeyModifiers& modifiers) const;
  bool CanDrop(const CDragPayload& payload, int x, int y) const;
  bool DoDrop(const CDragPayload& payload, int x, int y);
  void DoDragOver(int x, int y);
  void DoDragLeave();

  CDataManager* GetConfiguration() const { return m_configuration; }
  CClipboard* GetClipboard() const;

 protected:
  // Executes and records; on success applies the change here and
  // broadcasts. The command is deleted when refused; a log line is written
  // when `failure` is given.
  bool Submit(std::unique_ptr<CCommand> command, const char* failure = nullptr,
              const char* method = nullptr);
  void RefreshProperties();
  void ShowStatusKind();

  // Reconciling items with the model; each returns the item to select.
  TreeItem SyncDevices();
  TreeItem SyncPages(TreeItem deviceItem);
  TreeItem SyncAllPages();
  TreeItem RefreshDeviceVisibility();
  TreeItem RefreshPageVisibility(TreeItem deviceItem);
  void RewriteDeviceTexts(TreeItem deviceItem);
  std::vector<CDeviceElement*> ShownDevices() const;
  std::vector<CPageElement*> ShownPages(CDeviceElement* device, bool systemDevice) const;
  CDeviceElement* ParentDeviceOf(TreeItem item) const;
  int HomePageCount() const;
  bool CanPasteInto(int clipboardKind) const;

  IDeviceTreeAdapter* m_tree;
  IDeviceTreeHooks* m_hooks;
  IDeviceTreeHooks m_noHooks;
  IViewDocument* m_document = nullptr;
  CDataManager* m_configuration = nullptr;
  CCommandList* m_history = nullptr;
  int m_selectedKind = TREEKIND_NONE;
  CDataElement* m_selectedElement = nullptr;
  TreeItem m_selectedItem = 0;
};
