// The page canvas: the right-hand pane of a project window. It shows the
// opened pages of the document side by side as a grid of page thumbnails,
// each a CPageWidget that draws the page with its frame, title and items,
// and edits the current page through commands, the mouse, the keyboard and
// drag and drop. The window composes its parts: layout and painting
// (CPageViewLayout), the mouse and the drags it starts (CPageMouse), the
// drop target (CPageDrop), the keyboard (CPageKeyboard), the command table
// (CPageCommands), the shown pages (CPageSet) and the document updates
// (CPageUpdates); it keeps the zoom, the settings, the status and the
// system background.
#pragma once

#include <wx/scrolwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CanvasDecisions.h"
#include "CanvasLayout.h"
#include "PageCommands.h"
#include "PageDrop.h"
#include "PageKeyboard.h"
#include "PageMouse.h"
#include "PageSet.h"
#include "PageUpdates.h"
#include "PageViewLayout.h"
#include "services/dnd/DragObject.h"
#include "services/host/ViewHost.h"
#include "viewmodel/widgets/WidgetView.h"

class CCommand;
class CCommandList;
class CDataManager;
class CDataElement;
class CDeviceElement;
class CImageSource;
class CPageElement;
class CPageWidget;
class CWidget;
class wxGraphicsContext;
class wxMenu;

class CPageView : public wxScrolledCanvas,
                  public IWidgetView,
                  public IDocumentView,
                  public IEditorDragSource,
                  public IEditorDropTarget,
                  public IPropertySelectionView {
 public:
  // Registers itself with the document and runs the initial update.
  CPageView(wxWindow* parent, IViewDocument* document);
  ~CPageView() override;
  CPageView(const CPageView&) = delete;
  CPageView& operator=(const CPageView&) = delete;

  IViewDocument* GetDocument() const { return m_document; }

  // ------------------------------------------------------------ zoom
  float GetZoomFactor() const;
  int GetZoomIndex() const override { return m_zoomIndex; }
  void SetZoomIndex(int index);

  // ------------------------------------------------------------ settings
  void GetGridDisplay(bool& showGrid, bool& gridOnTop) const override {
    showGrid = m_showGrid;
    gridOnTop = m_gridOnTop;
  }
  bool IsSnapActive() const override { return m_showGrid && m_snap; }
  bool IsBorderShown() const override { return m_showBorder != 0; }
  void LoadGridSettings();
  void LoadActionIconSettings();

  // ------------------------------------------------------------ pages
  int GetPageCount() const { return m_pageSet.GetPageCount(); }
  CPageWidget* GetPageWidget(int index) const { return m_pageSet.GetPageWidget(index); }
  int GetCurrentPage() const { return m_pageSet.GetCurrentPage(); }
  CPageWidget* GetCurrentPageWidget() const { return m_pageSet.GetCurrentPageWidget(); }
  void CloseAllPages() { m_pageSet.CloseAllPages(); }
  bool ShowPage(CPageElement* page, CDeviceElement* device) {
    return m_pageSet.ShowPage(page, device);
  }
  // The device that holds the page.
  bool ShowPage(CPageElement* page);
  void ClosePage(int index, bool refresh) { m_pageSet.ClosePage(index, refresh); }
  void ClosePageOfElement(CPageElement* page, bool update) {
    m_pageSet.ClosePageOfElement(page, update);
  }
  bool IsPageShown(CPageElement* page) const { return FindPageIndex(page) >= 0; }
  bool IsPageVisible(int index) const { return m_layout.IsPageVisible(index); }
  bool IsPageOfElementVisible(CPageElement* page) const;
  bool IsPageFullyVisible(int index) const { return m_layout.IsPageFullyVisible(index); }
  int FindPageIndex(CPageElement* page) const { return m_pageSet.FindPageIndex(page); }
  bool GetVisiblePageRange(int& first, int& last) const {
    return m_layout.GetVisiblePageRange(first, last);
  }
  void SelectPage(int index, bool scroll) { m_pageSet.SelectPage(index, scroll); }
  void SetHighlightedPage(int index) { m_pageSet.SetHighlightedPage(index); }
  int GetHighlightedPage() const { return m_pageSet.GetHighlightedPage(); }
  void ScrollToPage(int index) { m_layout.ScrollToPage(index); }
  void ScrollWidgetIntoView(CWidget* widget) { m_layout.ScrollWidgetIntoView(widget); }
  void MoveCurrentPageTo(int slot) { m_pageSet.MoveCurrentPageTo(slot); }
  void ClosePagesOfDevice(CDeviceElement* device);
  // Closes every shown page the test picks; true when one was closed.
  bool ClosePagesWhere(const std::function<bool(CPageWidget*)>& closes) {
    return m_pageSet.ClosePagesWhere(closes);
  }
  // The selection of the current page.
  int GetSelectedWidgetType() const { return m_pageSet.GetSelectedWidgetType(); }

  // ------------------------------------------------------------ properties window
  int GetPropertyViewKind() const override { return VIEWKIND_CANVAS; }
  // The selected widget's type, an enumCanvasKind.
  int GetPropertySelectionKind() const override { return GetSelectedWidgetType(); }
  void GetPropertySelection(CDeviceElement*& device, CPageElement*& page,
                            CDataElement*& element) const override {
    GetSelection(device, page, element);
  }
  void PreviewPropertyLabel(CDataElement* element, const std::string& text) override {
    SetLabelText(element, text);
  }
  IViewDocument* GetPropertyDocument() const override { return m_document; }
  void GetSelection(CDeviceElement*& device, CPageElement*& page, CDataElement*& item) const {
    m_pageSet.GetSelection(device, page, item);
  }

  // ------------------------------------------------------------ layout
  canvas::tagCanvasPoint GetNextSlotPosition() const;
  canvas::tagCanvasPoint GetSlotPosition(int index) const;
  int HitTestVisiblePages(canvas::tagCanvasPoint logical) const {
    return m_layout.HitTestVisiblePages(logical);
  }
  int HitTestPages(canvas::tagCanvasPoint logical) const { return m_layout.HitTestPages(logical); }
  canvas::tagCanvasRect GetInsertMarkerRect(int slot) const;
  int GetInsertSlotAt(canvas::tagCanvasPoint logical) const;
  int GetInsertMarker() const { return m_drop.GetInsertMarker(); }
  void Relayout(bool keepCurrentInView) { m_layout.Relayout(keepCurrentInView); }
  int ComputeColumns() { return m_layout.ComputeColumns(); }
  void UpdateScrollSizes() { m_layout.UpdateScrollSizes(); }
  int GetColumns() const { return m_layout.GetGrid().m_columns; }
  const canvas::CCanvasGrid& GetGrid() const { return m_layout.GetGrid(); }
  // Logical (scrolled) x, y, width, height of the visible area.
  canvas::tagCanvasRect GetVisibleArea() const { return m_layout.GetVisibleArea(); }
  canvas::tagCanvasRect GetClientRectLogical() const { return GetVisibleArea(); }
  canvas::tagCanvasPoint LogicalToClient(canvas::tagCanvasPoint p) const {
    return m_layout.LogicalToClient(p);
  }
  canvas::tagCanvasPoint ClientToLogical(canvas::tagCanvasPoint p) const {
    return m_layout.ClientToLogical(p);
  }
  canvas::tagCanvasRect LogicalRectToClient(const canvas::tagCanvasRect& r) const {
    return m_layout.LogicalRectToClient(r);
  }
  canvas::tagCanvasRect ClientRectToLogical(const canvas::tagCanvasRect& r) const {
    return m_layout.ClientRectToLogical(r);
  }
  // Invalidates a rectangle given in logical pixels.
  void InvalidateLogical(const canvas::tagCanvasRect& r) { m_layout.InvalidateLogical(r); }

  // ------------------------------------------------------------ status
  void ShowPositionInStatusBar(int x, int y, int width, int height, bool clear) override;
  void ShowTextInStatusBar(const std::string& text) override;
  void ShowKindInStatusBar(int kind) override;
  void InvalidateWidgetRect(const tagCanvasRect& rect) override;
  void SetLabelText(CDataElement* element, const std::string& text) {
    m_pageSet.SetLabelText(element, text);
  }

  // ------------------------------------------------------------ background
  void RequestRefresh() override { m_refreshPending = true; }
  bool IsRefreshPending() const { return m_refreshPending; }
  void RefreshSystemBackground();
  CImageSource* GetSystemBackground() const { return m_systemBackground; }

  // ------------------------------------------------------------ editing
  // Submits a command built for the current page: executes it (recorded
  // unless told otherwise), lets the current page apply it, refreshes the
  // background and repaints; broadcasts and updates the properties window
  // when asked. False (and the command deleted) when it failed.
  bool SubmitCommand(std::unique_ptr<CCommand> command, bool broadcast, bool properties,
                     bool record = true);
  // Runs a menu or tool-bar command of the canvas (cut, copy, paste,
  // delete, inserts, selection, zoom); false when it is not enabled.
  bool DoCommand(int id);
  bool IsCommandEnabled(int id) const;
  // The zoom of the current index shows checked.
  bool IsCommandChecked(int id) const;
  // Pictures: a file chosen in the import dialog, loaded into a new image
  // source (null on cancel or failure, which is reported and logged).
  CImageSource* ImportBitmapFromFile() { return m_commands.ImportBitmapFromFile(); }
  CImageSource* LoadBitmapFile(const std::string& path, bool showMessage) {
    return m_commands.LoadBitmapFile(path, showMessage);
  }
  // The selected button's state image (kind 0 normal, 1 pressed) or the
  // selected panel's image from the picture; the picture is freed in every
  // case (the command keeps its own copy).
  bool InsertImage(CImageSource* image, int kind) { return m_commands.InsertImage(image, kind); }
  bool InsertImageFromFile(int kind) { return m_commands.InsertImageFromFile(kind); }
  // Saves a picture of the selection to a file the user chooses.
  bool SaveImageToFile(CImageSource* image) { return m_commands.SaveImageToFile(image); }
  // Writes the picture to the path (BMP and PNG as they are, other types
  // converted to BMP); remembers the folder for the next save dialog.
  static bool WriteImageFile(const CImageSource& image, const std::string& path) {
    return CPageCommands::WriteImageFile(image, path);
  }
  // Arrow keys (canvas::eArrowKey) pressed repeat times.
  bool OnArrowKey(int key, int repeat) { return m_keyboard.OnArrowKey(key, repeat); }
  void CommitKeyboardMove() { m_keyboard.CommitKeyboardMove(); }
  // Before a click or a selection command picks another item: the keyboard
  // move ends, and the properties window hands in what its page still holds
  // for the item chosen so far. The command that makes selects the item it
  // changed, so it has to come before the new choice, not after it.
  void CommitPendingEdits();
  // The properties window's request (WM_APP+15): the next item with
  // wrap-around, then the properties window takes the focus.
  bool SelectNextFromProperties();
  bool IsKeyboardMovePending() const { return m_keyboard.IsKeyboardMovePending(); }
  // A left click at a client point with the modifier keys.
  void OnLeftDown(canvas::tagCanvasPoint client, bool shift, bool control, bool alt) {
    m_mouse.OnLeftDown(client, shift, control, alt);
  }
  void OnLeftUp(canvas::tagCanvasPoint client) { m_mouse.OnLeftUp(client); }
  void OnDoubleClick(canvas::tagCanvasPoint client) { m_mouse.OnDoubleClick(client); }

  // ------------------------------------------------------------ updates
  void OnDocumentUpdate(void* sender, int hint, void* object) override {
    m_updates.OnDocumentUpdate(sender, hint, object);
  }
  void OnActivateView(bool activate, bool otherIsEditorView) {
    m_updates.OnActivateView(activate, otherIsEditorView);
  }
  // The user turned to the canvas (a click, a key, a command routed to it):
  // it becomes the view the properties window follows before the input
  // changes its selection, as an activated view does.
  void ActivateAsView();

  // ------------------------------------------------------------ drag and drop
  void DoBeginDrag() override { m_mouse.DoBeginDrag(); }
  void OnDragCancelled() { m_mouse.OnDragCancelled(); }
  // Starts the drag of the current page's selected widget.
  void BeginItemDrag(bool shift, bool control, bool alt, canvas::tagCanvasPoint logical) {
    m_mouse.BeginItemDrag(shift, control, alt, logical);
  }
  void DoDragEnter(COleDragObject* data, tagDropPoint point) override {
    m_drop.DragAt(data, point, true);
  }
  void DoDragOver(COleDragObject* data, tagDropPoint point) override {
    m_drop.DragAt(data, point, false);
  }
  bool DoDrop(COleDragObject* data, tagDropPoint point) override {
    return m_drop.DoDrop(data, point);
  }
  void DoDragLeave() override { m_drop.DoDragLeave(); }
  bool CanDrop(COleDragObject* data, tagDropPoint point) override {
    return m_drop.CanDrop(data, point);
  }
  int GetHoveredPage() const { return m_drop.GetHoveredPage(); }
  CWidget* GetFeedbackWidget() const { return m_drop.GetFeedbackWidget(); }
  canvas::tagCanvasRect GetFeedbackRect() const { return m_drop.GetFeedbackRect(); }
  CPageMouse& GetMouse() { return m_mouse; }
  CPageDrop& GetDrop() { return m_drop; }

  // Draws the visible pages and the drag feedback into a graphics context
  // set up for logical coordinates (the paint handler and screenshots).
  void DrawCanvas(wxGraphicsContext* gc, const canvas::tagCanvasRect& clip) {
    m_layout.DrawCanvas(gc, clip);
  }
  // The canvas area as a picture (logical rectangle).
  bool RenderToImage(const canvas::tagCanvasRect& area, class wxImage& out) {
    return m_layout.RenderToImage(area, out);
  }

  // Repaints (at once when asked) and updates the properties window.
  void Repaint(bool now = false);
  void UpdateProperties();
  CDataManager* GetDataManager() const { return m_dataManager; }
  CCommandList* GetCommandHistory() const { return m_commandHistory; }

  // The context menu for a click at a client point (the page and item
  // under it become current and selected); null where no menu is shown.
  std::unique_ptr<class wxMenu> BuildContextMenu(canvas::tagCanvasPoint client);

  const std::string& GetStatusPosition() const { return m_statusPosition; }
  const std::string& GetStatusSize() const { return m_statusSize; }
  const std::string& GetStatusText() const { return m_statusText; }
  // The canvas no longer names its selection; the kind pane is left to the
  // view that shows it now.
  void ForgetStatusText() { m_statusText.clear(); }
  // Starts the pending drag now (the mouse left the drag rectangle).
  void StartPendingDrag() { m_mouse.StartPendingDrag(); }
  bool HasPendingDrag() const { return m_mouse.HasPendingDrag(); }
  void SetFocusState(bool focus) { m_hasFocus = focus; }
  // The canvas has the keyboard (as its focus events told, or the toolkit).
  bool HasKeyboardFocus() const { return m_hasFocus || HasFocus(); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnSize(wxSizeEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnMouseDown(wxMouseEvent& event);
  void OnMouseUp(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseDouble(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  void InitialUpdate();
  void PopupContextMenu(canvas::tagCanvasPoint client);

  IViewDocument* m_document = nullptr;
  int m_zoomIndex = 0;
  CImageSource* m_systemBackground = nullptr;  // owned (a reference)
  bool m_refreshPending = false;
  // Registered with the window, which owns it. Each drag of this view runs
  // its own drop source (EditorDoDragDrop) tied to this drag-source side.
  class CEditorOleDropTarget* m_dropTarget = nullptr;
  CDataManager* m_dataManager = nullptr;
  CCommandList* m_commandHistory = nullptr;
  bool m_showGrid = false;
  bool m_gridOnTop = false;
  bool m_snap = false;
  int m_gridColumns = 0;
  int m_gridRows = 0;
  int m_showBorder = 0;
  int m_borderMargin = 0;
  bool m_hasFocus = false;
  // What the status bar shows (also handed to the editor's services).
  std::string m_statusPosition, m_statusSize, m_statusText;

  // The parts (after the state they use).
  CPageSet m_pageSet{*this};
  CPageViewLayout m_layout{*this};
  CPageKeyboard m_keyboard{*this};
  CPageMouse m_mouse{*this};
  CPageDrop m_drop{*this};
  CPageCommands m_commands{*this};
  CPageUpdates m_updates{*this};
};

// How the canvas shows its context menu at a client point; the toolkit's
// own popup unless a test plays the user's choice instead.
using CanvasPopupRunner = std::function<void(wxWindow& window, wxMenu& menu, wxPoint client)>;
void SetCanvasPopupRunner(CanvasPopupRunner runner);
