// The widgets of page items: button, panel, status field (a picture or fill
// colour with a label) and group (draws, moves and hit-tests through one
// widget per member).
#pragma once

#include <memory>
#include <vector>

#include "../painters/WidgetImage.h"
#include "../painters/WidgetLabel.h"
#include "Widget.h"

class CButtonElement;
class CGroupElement;
class CItemElement;
class CPanelElement;
class CStatusFieldElement;
// Returned by unique_ptr from MakeUngroupCommand, so code that lets such a pointer go must include
// the full class.
class CUngroupCommand;

// Common part of the button, panel and status-field widgets.
class CItemWidget : public CWidget, public IWidgetLabelOwner {
 public:
  ~CItemWidget() override;

  CDataElement* GetElement() const override;
  CItemElement* GetItem() const { return m_item; }
  bool IsWidgetOf(const CDataElement* element) const override;
  // For a single item, containing an element and being its widget are the same; groups answer
  // differently.
  bool ContainsElement(const CDataElement* element) const override { return IsWidgetOf(element); }
  void CollectElements(std::vector<CDataElement*>& out) const override;
  tagPosition GetElementPos() const override;
  tagDimension GetElementSize() const override;
  void Relayout() override;
  bool CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const override;
  void ShowInStatusBar() override;
  bool OnCommand(CCommand* command) override;

  // Refers to the object m_image owns, which the constructor creates, so the reference holds as
  // long as the widget does.
  CWidgetImage& GetImage() { return *m_image; }
  const CWidgetImage& GetImage() const { return *m_image; }
  CWidgetLabel* GetLabel() const { return m_label.get(); }

  // IWidgetLabelOwner
  int GetLabelZoomIndex() const override { return GetZoomIndex(); }
  tagDimension GetLabelSizeAtZoom(int zoomIndex) const override;

 protected:
  CItemWidget(CItemElement* item, IWidgetView* view);
  // Hints this kind takes, and those that first ask for a system background
  // refresh when the item stands on the system page.
  virtual bool TakesHint(int hint, bool& systemCheck) const = 0;
  // The element a command of a taken hint changes.
  virtual CDataElement* GetCommandElement(CCommand* command) const;
  // Reads geometry into the image and lays out.
  void ReadPosition();

  // Not owned. The methods use it without a null check, so it must be set and must outlive the
  // widget.
  CItemElement* m_item;
  // Holds a copy of text, colour, font and alignment; a change in the element shows after
  // OnElementNotify has passed it on.
  std::unique_ptr<CWidgetLabel> m_label;
  // Holds the size, origin and fill colour as last read from the element. Relayout takes the
  // widget's extent from it.
  std::unique_ptr<CWidgetImage> m_image;
};

// The one item widget that takes action hints and turns drops of actions, linked actions and
// database functions into commands, besides appearance copies.
class CButtonWidget : public CItemWidget {
 public:
  CButtonWidget(CButtonElement* button, IWidgetView* view);
  int GetWidgetType() const override { return WIDGET_BUTTON; }
  CButtonElement* GetButton() const;
  std::unique_ptr<COleDragObject> GetDragObject(const tagKeyModifiers& keys) const override;
  // The caller must initialise record, because several paths leave it unchanged, and it owns the
  // returned command. Null means there is nothing to run.
  std::unique_ptr<CCommand> OnDrop(const COleDragObject* payload, const tagPosition& point,
                                   bool& record, CPageElement* page) override;
  void OnElementNotify(int hint) override;
  void SetLabelText(const std::string& text) override;

 protected:
  bool TakesHint(int hint, bool& systemCheck) const override;
};

// Shares the button's update scheme but has no actions: the drop it answers is the appearance of
// another panel.
class CPanelWidget : public CItemWidget {
 public:
  CPanelWidget(CPanelElement* panel, IWidgetView* view);
  int GetWidgetType() const override { return WIDGET_PANEL; }
  CPanelElement* GetPanel() const;
  std::unique_ptr<COleDragObject> GetDragObject(const tagKeyModifiers& keys) const override;
  std::unique_ptr<CCommand> OnDrop(const COleDragObject* payload, const tagPosition& point,
                                   bool& record, CPageElement* page) override;
  void OnElementNotify(int hint) override;
  void SetLabelText(const std::string& text) override;

 protected:
  bool TakesHint(int hint, bool& systemCheck) const override;
};

// Declares neither OnDrop nor SetLabelText, so it keeps what CWidget does for them. After
// construction it follows position changes alone.
class CStatusFieldWidget : public CItemWidget {
 public:
  CStatusFieldWidget(CStatusFieldElement* field, IWidgetView* view);
  int GetWidgetType() const override { return WIDGET_STATUSFIELD; }
  CStatusFieldElement* GetStatusField() const;
  std::unique_ptr<COleDragObject> GetDragObject(const tagKeyModifiers& keys) const override;
  void OnElementNotify(int hint) override;

 protected:
  bool TakesHint(int hint, bool& systemCheck) const override;
};

// Derives from CWidget directly and has no label or image of its own. Its rectangle comes from the
// group element, while hits, containment and intersection are worked out from the members.
// Visibility, origin and offset must be passed to the members as well, or they would drift away
// from the group.
class CGroupWidget : public CWidget {
 public:
  CGroupWidget(CGroupElement* group, IWidgetView* view);
  ~CGroupWidget() override;

  int GetWidgetType() const override { return WIDGET_GROUP; }
  CDataElement* GetElement() const override;
  CGroupElement* GetGroup() const { return m_group; }
  bool IsWidgetOf(const CDataElement* element) const override;
  bool ContainsElement(const CDataElement* element) const override;
  void CollectElements(std::vector<CDataElement*>& out) const override;
  bool HitTest(const tagPosition& point) const override;
  tagPosition GetElementPos() const override;
  tagDimension GetElementSize() const override;
  void SetHidden(bool hidden) override;
  void SetOrigin(const tagPosition& origin) override;
  void OffsetBy(const tagPosition& delta) override;
  void Relayout() override;
  bool IntersectsRectAt(const tagPosition& topLeft, const tagCanvasRect& rect,
                        float factor) const override;
  void OnElementNotify(int hint) override;
  bool OnCommand(CCommand* command) override;
  void ShowInStatusBar() override;
  std::unique_ptr<COleDragObject> GetDragObject(const tagKeyModifiers& keys) const override;
  bool CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const override;

  // The caller owns the command and decides when to run it; page is handed to the command as
  // given.
  virtual std::unique_ptr<CUngroupCommand> MakeUngroupCommand(CPageElement* page) const;
  // Destroys the member widgets but not the elements. From then on HitTest, ContainsElement and
  // IntersectsRectAt return false, and pointers from GetMember are invalid.
  virtual void DeleteMembers();
  // The marker rectangle of the selection marker (one pixel in above zoom 1).
  tagCanvasRect GetSelectionMarkerRect() const;

  int GetMemberCount() const { return static_cast<int>(m_members.size()); }
  // The pointer stays owned by the group. An index outside 0 to GetMemberCount() - 1 throws
  // std::out_of_range.
  CWidget* GetMember(int index) const { return m_members.at(index).get(); }

  // Painting of the markers (editor_viewmodel_widgets_draw).
  void DrawHighlightMarker(wxGraphicsContext* gc);
  void DrawSelectionMarker(wxGraphicsContext* gc);

 private:
  // Not owned; it must outlive the widget, since geometry and drag data are read from it on
  // demand.
  CGroupElement* m_group;
  // Owned, in the order of the group's items. Filled once by the constructor, so a change in the
  // group's membership does not show here by itself.
  std::vector<std::unique_ptr<CWidget>> m_members;
};
