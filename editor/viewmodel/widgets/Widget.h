// Canvas widgets: one per model element shown on the page canvas. A widget
// keeps its element's rectangle in canvas pixels at the view's zoom, its
// selection and highlight flags, and hit-tests, invalidates, reacts to
// commands and turns drops into commands.
//
// Geometry, selection and command building are headless. The Draw members
// take a wxGraphicsContext that is only forward-declared here; they are
// defined in editor_viewmodel_widgets_draw, so headless users never call
// them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/datamodel/ValueTypes.h"
#include "model/undoredo/Command.h"
#include "services/dnd/DragObject.h"
#include "viewmodel/painters/PainterTypes.h"

class CDataElement;
class CPageElement;
class IWidgetView;
class wxGraphicsContext;

enum enumWidgetType : int {
  WIDGET_BASE = 0,
  WIDGET_PAGE = 1,
  WIDGET_BUTTON = 2,
  WIDGET_PANEL = 3,
  WIDGET_STATUSFIELD = 4,
  WIDGET_GROUP = 5,
  WIDGET_MULSEL = 6,
};

// How a leaf paints itself.
enum enumWidgetDrawState : int {
  DRAWSTATE_HIDDEN = 0,       // nothing
  DRAWSTATE_HIGHLIGHTED = 1,  // drop-target marker
  DRAWSTATE_PLAIN = 2,        // not selected, or selection inactive
  DRAWSTATE_PRIMARY = 3,      // primary marker
  DRAWSTATE_SELECTED = 4,     // selection marker
};

class CWidget {
 public:
  explicit CWidget(IWidgetView* view) : m_view(view) {}
  virtual ~CWidget() = default;
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  IWidgetView* GetView() const { return m_view; }

  virtual int GetWidgetType() const { return WIDGET_BASE; }
  virtual CDataElement* GetElement() const { return nullptr; }
  virtual bool HitTest(const tagPosition& point) const;
  virtual bool ContainsElement(const CDataElement* element) const { return IsWidgetOf(element); }
  virtual void CollectElements(std::vector<CDataElement*>& /*out*/) const {}
  virtual bool IsWidgetOf(const CDataElement* /*element*/) const { return false; }
  virtual CWidget* FindWidget(const CDataElement* element);

  virtual void SetSelected(bool selected);
  bool IsSelected() const { return m_selected; }
  virtual void SetPrimary(bool primary);
  bool IsPrimary() const { return m_primary; }
  virtual void SetSelectionInactive(bool inactive);
  bool IsSelectionInactive() const { return m_selectionInactive; }
  virtual void SetHidden(bool hidden);
  bool IsHidden() const { return m_hidden; }
  virtual void SetDropHighlight(bool highlight);
  bool IsDropHighlighted() const { return m_dropHighlighted; }

  virtual void SetOrigin(const tagPosition& origin);
  tagPosition GetOrigin() const { return m_origin; }
  // Element position and size in page pixels.
  virtual tagPosition GetElementPos() const { return {}; }
  virtual tagPosition GetLogicalPos() const { return GetElementPos(); }
  virtual tagDimension GetElementSize() const { return {}; }
  tagPosition GetScreenPos() const { return {m_x, m_y}; }
  tagDimension GetScaledSize(int zoomIndex) const;
  tagDimension GetScreenSize() const { return {m_width, m_height}; }
  // x, y, width, height in canvas pixels.
  tagCanvasRect GetRect() const { return {m_x, m_y, m_width, m_height}; }
  virtual void Relayout() {}

  // Strict overlap: rectangles that only touch do not intersect.
  virtual bool IntersectsRect(const tagCanvasRect& rect) const;
  // The same for the widget's size times factor placed at topLeft.
  virtual bool IntersectsRectAt(const tagPosition& topLeft, const tagCanvasRect& rect,
                                float factor) const;
  virtual tagPosition LogicalToScreen(const tagPosition& origin) const;
  virtual tagPosition ScreenToLogical(const tagPosition& point) const;
  // Alignment kind 6 (centred vertically) or 7 (horizontally) in an area of
  // page pixels; any other kind counts as centred.
  virtual bool IsCentred(int kind, const tagDimension& area) const;
  virtual void Invalidate();
  virtual bool IntersectsRectWhenMoved(const tagPosition& delta, const tagCanvasRect& rect) const;
  // Moves by a page-pixel delta; below zoom 1 a move is not scaled down.
  virtual void OffsetBy(const tagPosition& delta);

  // Turns a drop into a command (owned by the caller), or none. The record
  // flag tells the canvas whether to keep the command in the history.
  virtual std::unique_ptr<CCommand> OnDrop(const COleDragObject* /*payload*/,
                                           const tagPosition& /*point*/, bool& /*record*/,
                                           CPageElement* /*page*/) {
    return nullptr;
  }
  // True when the widget followed the command.
  virtual bool OnCommand(CCommand* /*command*/) { return false; }
  virtual void OnElementNotify(int /*hint*/) {}
  virtual std::unique_ptr<COleDragObject> GetDragObject(const tagKeyModifiers& /*keys*/) const {
    return nullptr;
  }
  virtual bool CanAcceptDrop(const COleDragObject* /*payload*/,
                             const tagPosition& /*point*/) const {
    return false;
  }
  virtual void SetLabelText(const std::string& /*text*/) {}
  virtual void ShowInStatusBar();

  int GetZoomIndex() const;
  float GetZoomFactor() const { return PainterZoomFactor(GetZoomIndex()); }
  // Which of the drawing states applies now.
  enumWidgetDrawState GetDrawState() const;

  // Painting (editor_viewmodel_widgets_draw), dispatched by widget type.
  void Draw(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawSelected(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawHighlighted(wxGraphicsContext* gc, const tagCanvasRect& clip);
  void DrawAt(wxGraphicsContext* gc, const tagPosition& point, float factor);
  void DrawUnscaled(wxGraphicsContext* gc);

 protected:
  // Stores a flag; true when it changed.
  bool StoreFlag(bool& flag, bool value);
  void SetScreenRect(int x, int y, int width, int height) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
  }
  void SetScreenPos(int x, int y) {
    m_x = x;
    m_y = y;
  }

  IWidgetView* m_view;
  bool m_selected = false;
  bool m_primary = false;
  bool m_selectionInactive = false;
  bool m_hidden = false;
  bool m_dropHighlighted = false;
  int m_x = 0;
  int m_y = 0;
  int m_width = 0;
  int m_height = 0;
  tagPosition m_origin;
};

// A widget that owns child widgets in z-order (the first drawn first).
class CCompositeWidget : public CWidget {
 public:
  explicit CCompositeWidget(IWidgetView* view) : CWidget(view) {}
  ~CCompositeWidget() override;

  bool ContainsElement(const CDataElement* element) const override;
  bool IsWidgetOf(const CDataElement* element) const override;
  void CollectElements(std::vector<CDataElement*>& out) const override;
  void SetSelectionInactive(bool inactive) override;
  void SetHidden(bool hidden) override;
  void SetDropHighlight(bool highlight) override;
  void SetOrigin(const tagPosition& origin) override;
  void OffsetBy(const tagPosition& delta) override;
  // The bounding rectangle of the children; the origin and 0 x 0 without.
  void Relayout() override;

  virtual bool Contains(const CWidget* widget) const { return IndexOfChild(widget) >= 0; }
  virtual CWidget* FindChildWidget(const CDataElement* element);
  // Takes ownership.
  virtual int InsertChildAt(int index, CWidget* widget);
  virtual int AddChild(CWidget* widget);
  // Takes the child out; the caller owns it again.
  virtual void RemoveChild(CWidget* widget);
  virtual void RemoveAllChildren();
  virtual void DeleteChild(CWidget* widget);
  virtual void DeleteAllChildren();
  virtual int IndexOfChild(const CWidget* widget) const;
  virtual int GetChildCount() const { return static_cast<int>(m_children.size()); }
  // Throws std::invalid_argument for an index outside the children.
  virtual CWidget* GetChild(int index) const;

 protected:
  // Taking a child out without deleting it is the caller's promise to own
  // it; children are raw here so that a multiple selection can list the
  // page's widgets without owning them.
  std::vector<CWidget*> m_children;
  bool m_ownsChildren = true;
};
