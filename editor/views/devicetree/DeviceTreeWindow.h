// The device tree's window: a wx tree control behind IDeviceTreeAdapter,
// the menus, keyboard and mouse, and drag and drop with the editor's
// private format. Every decision lies in CDeviceView.
#pragma once

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <memory>

#include "DeviceView.h"
#include "services/dnd/EditorDragDrop.h"

// The tree control as the device tree's adapter. Roots hang under a
// hidden root item; labels are code-page bytes converted for display.
class CWxTreeAdapter : public IDeviceTreeAdapter {
 public:
  explicit CWxTreeAdapter(wxTreeCtrl* tree);
  TreeItem InsertItem(TreeItem parent, TreeItem after, const std::string& text, int image,
                      CDataElement* data) override;
  TreeItem AppendItem(TreeItem parent, const std::string& text, int image,
                      CDataElement* data) override;
  void DeleteItem(TreeItem item) override;
  void DeleteAllItems() override;
  TreeItem GetParent(TreeItem item) const override;
  TreeItem GetFirstChild(TreeItem parent) const override;
  TreeItem GetLastChild(TreeItem parent) const override;
  TreeItem GetNextSibling(TreeItem item) const override;
  TreeItem GetPrevSibling(TreeItem item) const override;
  CDataElement* GetItemData(TreeItem item) const override;
  std::string GetItemText(TreeItem item) const override;
  void SetItemText(TreeItem item, const std::string& text) override;
  int GetItemImage(TreeItem item) const override;
  void SetItemImage(TreeItem item, int image) override;
  bool IsExpanded(TreeItem item) const override;
  void Expand(TreeItem item) override;
  void Collapse(TreeItem item) override;
  TreeItem GetSelection() const override;
  void SelectItem(TreeItem item) override;
  void ClearSelection() override;
  void SetDropHighlight(TreeItem item) override;
  TreeItem GetDropHighlight() const override { return m_drop; }
  TreeItem HitTest(int x, int y) const override;
  bool HasFocus() const override;
  void BeginBatch() override;
  void EndBatch() override;

  static TreeItem ToItem(const wxTreeItemId& id) { return reinterpret_cast<TreeItem>(id.GetID()); }
  static wxTreeItemId ToId(TreeItem item) { return wxTreeItemId(reinterpret_cast<void*>(item)); }
  wxString ToDisplay(const std::string& text) const;
  std::string FromDisplay(const wxString& text) const;
  // True while the tree changes its items or selection itself: the
  // control's selection events of that time are not the user's.
  bool IsProgrammatic() const { return m_programmatic > 0; }

 private:
  wxTreeItemId Parent(TreeItem parent) const { return parent ? ToId(parent) : m_root; }
  wxTreeCtrl* m_tree;
  wxTreeItemId m_root;
  TreeItem m_drop = 0;
  int m_programmatic = 0;
  int m_batch = 0;
};

class CDeviceTreeWindow : public wxTreeCtrl,
                          public IDeviceTreeHooks,
                          public IEditorDragSource,
                          public IEditorDropTarget {
 public:
  CDeviceTreeWindow(wxWindow* parent, IViewDocument* document);
  ~CDeviceTreeWindow() override;

  CDeviceView& GetView() { return m_view; }
  CWxTreeAdapter& GetAdapter() { return m_adapter; }
  CEditorOleDropTarget* GetOleDropTarget() { return m_dropTarget; }

  // The context menu of an item kind, its items set from the command
  // states (null for kinds without a menu).
  std::unique_ptr<wxMenu> BuildContextMenu(int kind);
  // Starts a drag of the selected item with the modifier keys given.
  wxDragResult BeginDrag(const tagKeyModifiers& modifiers);

  // Draws what is pending now, except while a scroll step moves the rows.
  void Update() override;

  // IDeviceTreeHooks
  bool ChooseDeviceModel(std::string& brand, std::string& deviceType, std::string& model) override;
  void ShowMessage(int stringId, bool information) override;
  void SetWaitCursor(bool wait) override;
  void ActivateTreeWindow() override;
  int SaveDeviceRecord(CDeviceElement* device) override;
  void ShowDeviceFunctions(const std::string& brand, const std::string& deviceType,
                           const std::string& model) override;

  // IEditorDragSource / IEditorDropTarget
  void DoBeginDrag() override {}
  void DoDragEnter(COleDragObject* data, tagDropPoint point) override;
  void DoDragOver(COleDragObject* data, tagDropPoint point) override;
  bool DoDrop(COleDragObject* data, tagDropPoint point) override;
  void DoDragLeave() override;
  bool CanDrop(COleDragObject* data, tagDropPoint point) override;

 private:
  void OnSelChanged(wxTreeEvent& event);
  void OnExpandedOrCollapsed(wxTreeEvent& event);
  void OnItemActivated(wxTreeEvent& event);
  void OnItemMenu(wxTreeEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnKeyDown(wxTreeEvent& event);
  void OnMenuCommand(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnFocus(wxFocusEvent& event);
  void ShowContextMenu(const wxTreeItemId& item, wxPoint point);
  void SquareLineEnds();

  CWxTreeAdapter m_adapter;
  CDeviceView m_view;
  CEditorOleDropTarget* m_dropTarget = nullptr;  // owned by the window
  // Wheel notches and scroll-bar steps that come together are drawn once:
  // the toolkit's scrolling draws the window and its parents before every
  // step (Update), and a fast wheel sends several steps between two
  // frames. While a step moves the rows that drawing is left out and the
  // window is frozen; thawing marks the whole window, which the toolkit
  // draws when it next paints, where the last step left the rows.
  class CScrollSteps : public wxEvtHandler {
   public:
    explicit CScrollSteps(CDeviceTreeWindow& tree) : m_tree(tree) {}
    bool ProcessEvent(wxEvent& event) override;

   private:
    CDeviceTreeWindow& m_tree;
  };
  std::unique_ptr<CScrollSteps> m_scrollSteps;  // pushed on the window
  int m_scrollStep = 0;
  int m_busy = 0;
  TreeItem m_collapsingAroundCaret = 0;
};

// The 13 pictures of the tree, 16 x 16, by image index.
wxImageList* CreateDeviceTreeImageList();
// The font of the tree's texts.
wxFont GetDeviceTreeFont();
// The menu text of a tree command.
wxString GetTreeCommandText(int id);
// wx menu ids stop below 0x8000: the tree's commands of 0x8000 and above
// take their menu id (CommandToMenuId, as every editor command), the
// standard edit commands the toolkit's own ids. 0 when a command has no
// menu id.
int TreeCommandToWxId(int command);
// The tree command of a wx menu id, 0 for none.
int WxIdToTreeCommand(int wxId);
