// The root of the widget tree of one page on the canvas: the page's frame and
// title, one child widget per item in z-order and, while several items are
// selected, a multiple-selection widget as the last child. It lays out,
// hit-tests, keeps the selection, follows executed commands, turns drops
// into commands and builds the canvas's edit commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Widget.h"
#include "viewmodel/painters/PageChrome.h"

class CDeviceElement;
class CImageSource;
class CItemElement;
class CMulSelWidget;

// Brand pages (types 5 to 8) cannot be edited on the canvas.
bool IsBrandPageType(int pageType);
// Pages whose panels and buttons carry no text (DOT 3, POT 4).
bool IsTextlessPageType(int pageType);

class CPageWidget : public CCompositeWidget {
 public:
  static constexpr int MAX_ITEMS = 255;

  CPageWidget(CDeviceElement* device, CPageElement* page, IWidgetView* view);
  ~CPageWidget() override;

  // ---- identity and layout
  int GetWidgetType() const override { return WIDGET_PAGE; }
  CDataElement* GetElement() const override;
  CPageElement* GetPage() const { return m_page; }
  CDeviceElement* GetDevice() const { return m_device; }
  bool IsWidgetOf(const CDataElement* element) const override;
  bool ContainsElement(const CDataElement* element) const override;
  CWidget* FindWidget(const CDataElement* element) override;
  void CollectElements(std::vector<CDataElement*>& out) const override;
  void GetSelectedElements(std::vector<CDataElement*>& out) const;
  void SetOrigin(const tagPosition& origin) override;
  void Relayout() override;
  tagPosition GetElementPos() const override { return {}; }
  tagDimension GetElementSize() const override;
  tagPosition LogicalToScreen(const tagPosition& point) const override { return point; }
  tagPosition ScreenToLogical(const tagPosition& point) const override { return point; }
  // The size a page widget has at a zoom index (thumbnail layout).
  static tagDimension GetSizeAtZoom(int zoomIndex);
  tagCanvasRect GetFrameRect() const;
  tagDimension GetPageArea() const;
  tagCanvasRect GetTitleRect() const;
  bool HitTestCloseButton(const tagPosition& point) const;
  bool HitTestTitle(const tagPosition& point) const;
  const CPageFrame& GetFrame() const { return m_frame; }
  CPageFrame& GetFrame() { return m_frame; }
  const CPageTitle& GetTitle() const { return m_title; }
  CPageTitle& GetTitle() { return m_title; }
  // Snaps a rectangle (left, top, right, bottom) to the grid by its centre.
  void SnapRect(int& left, int& top, int& right, int& bottom) const;
  tagPosition GetInsertPos() const { return m_insertPos; }
  void AdvanceInsertPos();
  bool IsBrandPage() const;

  // ---- hit tests and selection
  int GetWidgetIndexAt(const tagPosition& point) const;
  CWidget* GetWidgetAt(const tagPosition& point) const;
  int IndexOfElement(const CDataElement* element) const;
  CWidget* GetSelectedWidget() const;
  CWidget* GetDropHighlightWidget() const;
  int GetSelectedIndex() const { return m_selectedIndex; }
  int GetDropHighlightIndex() const { return m_dropHighlightIndex; }
  int GetSelectedType() const;
  int GetDropHighlightType() const;
  bool IsMultiSelection() const;
  CMulSelWidget* GetMulSelWidget() const;
  bool IsSelectedCentred(int kind) const;
  bool CanBringForward() const;
  bool CanSendBackward() const;
  bool CanSelectAll() const;
  bool SelectNext();
  bool SelectPrevious();
  bool SelectAll();
  bool SetSelectedIndex(int index);
  bool SelectWidget(CWidget* widget);
  bool SelectNextWrapping();
  bool AddToSelection(int index);
  bool RemoveFromSelection(int index);
  void NormalizeSelection();
  bool ClearSelectionAt(const tagPosition& point);
  // A button press: the selection as the modifiers say. mayDrag is set true
  // when the press may start a move or drag of the selection and is left
  // alone otherwise. A Control press on a member of the multiple selection
  // waits for the release: FinishSelectAt removes the member when no drag
  // started.
  bool SelectAt(const tagKeyModifiers& keys, const tagPosition& point, bool& mayDrag);
  // The release of that press; true when it changed the selection.
  bool FinishSelectAt(bool dragStarted);
  bool HasPendingSelect() const { return m_pendingRemoval != nullptr; }
  std::vector<int> GetChildrenInReadingOrder() const;

  // ---- flags
  void SetSelected(bool selected) override;
  void SetSelectionInactive(bool inactive) override;
  void SetDropHighlight(bool highlight) override;
  void SetHidden(bool hidden) override;
  void SetCloseButtonHeld(bool held);
  bool IsCloseButtonHeld() const { return m_closeButtonHeld; }
  void InvalidateFrame();
  void InvalidateTitle();
  void ShowInStatusBar() override;
  // Title band state: 0 selected, 1 not selected, 2 inactive, 3 drop target,
  // 4 close button held.
  int GetTitleState() const;

  // ---- drag feedback
  bool DragEnterAt(const COleDragObject* payload, const tagPosition& point, bool& pageLevel);
  bool DragOverAt(const COleDragObject* payload, const tagPosition& point, bool& pageLevel);
  bool ClearDropHighlight();
  bool SetDropHighlightWidget(CWidget* widget);
  void SetDropHighlightIndex(int index);
  std::unique_ptr<COleDragObject> ConstructDragObject() const;

  // ---- commands
  bool OnCommand(CCommand* command) override;
  void OnElementNotify(int hint) override;
  void OnPageMoved(CCommand* pageMoveCommand);
  void OnItemReorder(CCommand* command);
  void SetLabelText(const std::string& text) override;
  bool CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const override;
  std::unique_ptr<CCommand> OnDrop(const COleDragObject* payload, const tagPosition& point,
                                   bool& record, CPageElement* page) override;
  bool CanPaste(int contentKind) const;

  std::unique_ptr<CCommand> MakeReorderCommand(int kind) const;
  std::unique_ptr<CCommand> MakeCentreCommand(int kind) const;
  std::unique_ptr<CCommand> MakeMoveCommand(const tagPosition& point) const;
  std::unique_ptr<CCommand> MakeDeleteCommand() const;
  std::unique_ptr<CCommand> MakeCutCommand() const;
  // The items are copies for this configuration; the command holds them.
  std::unique_ptr<CCommand> MakePasteCommand(const std::vector<CItemElement*>& items) const;
  std::unique_ptr<CCommand> MakeGroupCommand() const;
  std::unique_ptr<CCommand> MakeUngroupCommand() const;
  std::unique_ptr<CCommand> MakeImageCommand(CImageSource* image, bool pressed) const;

  void RebuildChildren();

  // ---- system page background
  // Not owned; pages other than the system page draw it behind their items.
  void SetSystemBackground(CImageSource* image);

  // ---- painting (editor_viewmodel_widgets_draw)
  void DrawPage(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawPageSelected(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawPageHighlighted(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawContent(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawDropFrame(wxGraphicsContext* gc);
  // The page's items on white with the semi-transparent line pattern, at
  // page size (the system page's picture for the other pages).
  std::unique_ptr<CImageSource> CreateBackgroundImage();

 private:
  void UpdateTitleText(const std::string& pageLabel);
  void LayoutChrome();
  // The children follow the page's non-deleted items again: widgets of
  // items that left are deleted, items that arrived get new widgets, and
  // widgets of items that stayed are kept.
  void SyncChildren();
  int ChildIndexOfItem(const CDataElement* item) const;
  void SelectElement(const CDataElement* element);
  void AddElementToSelection(const CDataElement* element);
  void ApplyStructuralReaction(CCommand* command);
  void RangeUpdate(const tagCanvasRect& span);
  // The child a drop at the point goes to (a member of the multiple
  // selection rather than the selection itself); -1 for none.
  int DropChildIndexAt(const tagPosition& point) const;
  std::unique_ptr<CCommand> DropItems(const COleDragObject* payload, const tagPosition& p);

  CPageElement* m_page;
  CDeviceElement* m_device;
  int m_selectedIndex = -1;
  int m_dropHighlightIndex = -1;
  CPageFrame m_frame;
  CPageTitle m_title;
  bool m_closeButtonHeld = false;
  tagPosition m_insertPos;
  // A Control press on this member waits for the release.
  CWidget* m_pendingRemoval = nullptr;
};
