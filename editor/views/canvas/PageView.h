// The page canvas: the right-hand pane of a project window. It shows the
// opened pages of the document side by side as a grid of page thumbnails,
// each a CPageWidget that draws the page with its frame, title and items,
// and edits the current page through commands, the mouse, the keyboard and
// drag and drop.
#pragma once

#include <wx/scrolwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasDecisions.h"
#include "canvas/CanvasLayout.h"
#include "dnd/DragObject.h"
#include "host/ViewHost.h"
#include "widgets/WidgetView.h"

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

class CPageView : public wxScrolledCanvas,
                  public IWidgetView,
                  public IDocumentView,
                  public IEditorDragSource,
                  public IEditorDropTarget {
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
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPageWidget* GetPageWidget(int index) const;
  int GetCurrentPage() const { return m_currentPage; }
  CPageWidget* GetCurrentPageWidget() const { return GetPageWidget(m_currentPage); }
  void CloseAllPages();
  bool ShowPage(CPageElement* page, CDeviceElement* device);
  // The device that holds the page.
  bool ShowPage(CPageElement* page);
  void ClosePage(int index, bool refresh);
  void ClosePageOfElement(CPageElement* page, bool update);
  bool IsPageShown(CPageElement* page) const { return FindPageIndex(page) >= 0; }
  bool IsPageVisible(int index) const;
  bool IsPageOfElementVisible(CPageElement* page) const;
  bool IsPageFullyVisible(int index) const;
  int FindPageIndex(CPageElement* page) const;
  bool GetVisiblePageRange(int& first, int& last) const;
  void SelectPage(int index, bool scroll);
  void SetHighlightedPage(int index);
  int GetHighlightedPage() const { return m_highlightedPage; }
  void ScrollToPage(int index);
  void ScrollWidgetIntoView(CWidget* widget);
  void MoveCurrentPageTo(int slot);
  void ClosePagesOfDevice(CDeviceElement* device);
  // Closes every shown page the test picks; true when one was closed.
  bool ClosePagesWhere(const std::function<bool(CPageWidget*)>& closes);
  // The selection of the current page.
  int GetSelectedWidgetType() const;
  void GetSelection(CDeviceElement*& device, CPageElement*& page, CDataElement*& item) const;

  // ------------------------------------------------------------ layout
  canvas::tagCanvasPoint GetNextSlotPosition() const;
  canvas::tagCanvasPoint GetSlotPosition(int index) const;
  int HitTestVisiblePages(canvas::tagCanvasPoint logical) const;
  int HitTestPages(canvas::tagCanvasPoint logical) const;
  canvas::tagCanvasRect GetInsertMarkerRect(int slot) const;
  int GetInsertSlotAt(canvas::tagCanvasPoint logical) const;
  int GetInsertMarker() const { return m_insertMarker; }
  void Relayout(bool keepCurrentInView);
  int ComputeColumns();
  void UpdateScrollSizes();
  int GetColumns() const { return m_grid.m_columns; }
  const canvas::CCanvasGrid& GetGrid() const { return m_grid; }
  // Logical (scrolled) x, y, width, height of the visible area.
  canvas::tagCanvasRect GetVisibleArea() const;
  canvas::tagCanvasRect GetClientRectLogical() const { return GetVisibleArea(); }
  canvas::tagCanvasPoint LogicalToClient(canvas::tagCanvasPoint p) const;
  canvas::tagCanvasPoint ClientToLogical(canvas::tagCanvasPoint p) const;
  canvas::tagCanvasRect LogicalRectToClient(const canvas::tagCanvasRect& r) const;
  canvas::tagCanvasRect ClientRectToLogical(const canvas::tagCanvasRect& r) const;
  // Invalidates a rectangle given in logical pixels.
  void InvalidateLogical(const canvas::tagCanvasRect& r);

  // ------------------------------------------------------------ status
  void ShowPositionInStatusBar(int x, int y, int width, int height, bool clear) override;
  void ShowTextInStatusBar(const std::string& text) override;
  void ShowKindInStatusBar(int kind) override;
  void InvalidateWidgetRect(const tagCanvasRect& rect) override;
  void SetLabelText(CDataElement* element, const std::string& text);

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
  bool SubmitCommand(CCommand* command, bool broadcast, bool properties, bool record = true);
  // Runs a menu or tool-bar command of the canvas (cut, copy, paste,
  // delete, inserts, selection, zoom); false when it is not enabled.
  bool DoCommand(int id);
  bool IsCommandEnabled(int id) const;
  // Pictures: a file chosen in the import dialog, loaded into a new image
  // source (null on cancel or failure, which is reported and logged).
  CImageSource* ImportBitmapFromFile();
  CImageSource* LoadBitmapFile(const std::string& path, bool showMessage);
  // The selected button's state image (kind 0 normal, 1 pressed) or the
  // selected panel's image from the picture; the picture is freed in every
  // case (the command keeps its own copy).
  bool InsertImage(CImageSource* image, int kind);
  bool InsertImageFromFile(int kind);
  // Saves a picture of the selection to a file the user chooses.
  bool SaveImageToFile(CImageSource* image);
  // Writes the picture to the path (BMP and PNG as they are, other types
  // converted to BMP); remembers the folder for the next save dialog.
  static bool WriteImageFile(const CImageSource& image, const std::string& path);
  // Arrow keys (canvas::eArrowKey) pressed repeat times.
  bool OnArrowKey(int key, int repeat);
  void CommitKeyboardMove();
  // The properties window's request (WM_APP+15): the next item with
  // wrap-around, then the properties window takes the focus.
  bool SelectNextFromProperties();
  bool IsKeyboardMovePending() const { return m_keyboardMove.IsPending(); }
  // A left click at a client point with the modifier keys.
  void OnLeftDown(canvas::tagCanvasPoint client, bool shift, bool control, bool alt);
  void OnLeftUp(canvas::tagCanvasPoint client);
  void OnDoubleClick(canvas::tagCanvasPoint client);

  // ------------------------------------------------------------ updates
  void OnDocumentUpdate(void* sender, int hint, void* object) override;
  void OnActivateView(bool activate, bool otherIsEditorView);

  // ------------------------------------------------------------ drag and drop
  void DoBeginDrag() override;
  void OnDragCancelled();
  // Starts the drag of the current page's selected widget.
  void BeginItemDrag(bool shift, bool control, bool alt, canvas::tagCanvasPoint logical);
  void DoDragEnter(COleDragObject* data, tagDropPoint point) override;
  void DoDragOver(COleDragObject* data, tagDropPoint point) override;
  bool DoDrop(COleDragObject* data, tagDropPoint point) override;
  void DoDragLeave() override;
  bool CanDrop(COleDragObject* data, tagDropPoint point) override;
  int GetHoveredPage() const { return m_hoveredPage; }
  CWidget* GetFeedbackWidget() const { return m_feedbackWidget; }
  canvas::tagCanvasRect GetFeedbackRect() const { return m_feedbackRect; }

  // Draws the visible pages and the drag feedback into a graphics context
  // set up for logical coordinates (the paint handler and screenshots).
  void DrawCanvas(wxGraphicsContext* gc, const canvas::tagCanvasRect& clip);
  // The canvas area as a picture (logical rectangle).
  bool RenderToImage(const canvas::tagCanvasRect& area, class wxImage& out);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnSize(wxSizeEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnMouseDown(wxMouseEvent& event);
  void OnMouseUp(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseDouble(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);

  void Repaint(bool now = false);
  void UpdateProperties();
  void InitialUpdate();
  void ApplyMoveCommand(CCommand* command);
  bool ApplyToPages(CCommand* command, int hint);
  void SweepRemovedPages(bool& changed);
  void DragAt(COleDragObject* data, tagDropPoint point, bool enter);
  void EraseFeedback();
  void EraseMarker();
  void PopupContextMenu(canvas::tagCanvasPoint client);

 public:
  // The context menu for a click at a client point (the page and item
  // under it become current and selected); null where no menu is shown.
  std::unique_ptr<class wxMenu> BuildContextMenu(canvas::tagCanvasPoint client);

 private:
  bool SelectionCommand(int id);
  bool PasteFromClipboard();
  bool CopySelectionToClipboard();
  bool InsertFromTemplate(int templateId);
  bool InsertDefault(bool button);

  IViewDocument* m_document = nullptr;
  int m_zoomIndex = 0;
  std::vector<std::unique_ptr<CPageWidget>> m_pages;
  CImageSource* m_systemBackground = nullptr;  // owned (a reference)
  bool m_refreshPending = false;
  canvas::CCanvasGrid m_grid;
  int m_currentPage = -1;
  int m_highlightedPage = -1;
  int m_hoveredPage = -1;
  bool m_closeButtonPressed = false;
  canvas::CKeyboardMoveAccumulator m_keyboardMove;
  // Registered with the window, which owns it. Each drag of this view runs
  // its own drop source (EditorDoDragDrop) tied to this drag-source side.
  class CEditorOleDropTarget* m_dropTarget = nullptr;
  int m_insertMarker = -1;
  CDataManager* m_dataManager = nullptr;
  CCommandList* m_commandHistory = nullptr;
  canvas::tagCanvasRect m_feedbackRect;
  CWidget* m_feedbackWidget = nullptr;
  canvas::tagCanvasPoint m_feedbackPosition;
  bool m_showGrid = false;
  bool m_gridOnTop = false;
  bool m_snap = false;
  int m_gridColumns = 0;
  int m_gridRows = 0;
  int m_showBorder = 0;
  int m_borderMargin = 0;
  // The drag this view started (its operation), while it runs.
  int m_dragOperation = 0;
  // A press that may start a drag once the mouse leaves the drag rectangle.
  enum class ePendingDrag { NONE, ITEM, PAGE };
  ePendingDrag m_pendingDrag = ePendingDrag::NONE;
  canvas::tagCanvasPoint m_pressClient;
  canvas::tagCanvasPoint m_pressLogical;
  bool m_pressShift = false, m_pressControl = false, m_pressAlt = false;
  bool m_hasFocus = false;
  // What the status bar shows (also handed to the editor's services).
  std::string m_statusPosition, m_statusSize, m_statusText;

 public:
  const std::string& GetStatusPosition() const { return m_statusPosition; }
  const std::string& GetStatusSize() const { return m_statusSize; }
  const std::string& GetStatusText() const { return m_statusText; }
  // Starts the pending drag now (the mouse left the drag rectangle).
  void StartPendingDrag();
  bool HasPendingDrag() const { return m_pendingDrag != ePendingDrag::NONE; }
  void SetFocusState(bool focus) { m_hasFocus = focus; }
};
