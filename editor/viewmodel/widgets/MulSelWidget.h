// The multiple selection of a page: the selected item widgets (its members,
// owned by the page widget) hit-tested, dragged, aligned, moved and grouped
// as one.
#pragma once

#include <memory>
#include <vector>

#include "Widget.h"

class CGroupCommand;
class CItemElement;
class CMulSelPositionCommand;

enum enumAlignKind : int {
  ALIGN_LEFT = 0,
  ALIGN_RIGHT = 1,
  ALIGN_HCENTRE = 2,
  ALIGN_TOP = 3,
  ALIGN_BOTTOM = 4,
  ALIGN_VCENTRE = 5,
  ALIGN_CENTRE_VERTICALLY = 6,
  ALIGN_CENTRE_HORIZONTALLY = 7,
  ALIGN_SPREAD_VERTICALLY = 8,
  ALIGN_SPREAD_HORIZONTALLY = 9,
};

// Indices of widgets ordered by screen position: top edge first then left
// edge (reading order), or left first then top (column order); equal
// positions keep their order. Multiple-selection widgets are left out.
std::vector<int> OrderWidgets(const std::vector<CWidget*>& widgets, bool columnOrder);

class CMulSelWidget : public CCompositeWidget {
 public:
  explicit CMulSelWidget(IWidgetView* view);
  ~CMulSelWidget() override;

  int GetWidgetType() const override { return WIDGET_MULSEL; }
  // Always selected.
  void SetSelected(bool) override {}
  bool HitTest(const tagPosition& point) const override;
  bool IntersectsRect(const tagCanvasRect& rect) const override;
  bool IntersectsRectAt(const tagPosition& topLeft, const tagCanvasRect& rect,
                        float factor) const override;
  tagPosition GetElementPos() const override;
  tagDimension GetElementSize() const override;
  bool IsCentred(int kind, const tagDimension& area) const override;
  std::unique_ptr<COleDragObject> GetDragObject(const tagKeyModifiers& keys) const override;
  bool CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const override;
  void ShowInStatusBar() override;

  // Members are the page's widgets: these never delete them.
  int InsertChildAt(int index, CWidget* member) override;
  int AddChild(CWidget* member) override;
  void RemoveChild(CWidget* member) override;
  void RemoveAllChildren() override;
  void DeleteChild(CWidget* member) override { RemoveChild(member); }
  void DeleteAllChildren() override { RemoveAllChildren(); }

  // AddChild for several members at once, laid out once at the end.
  void AddMembers(const std::vector<CWidget*>& members);

  CWidget* GetWidgetAt(const tagPosition& point) const;
  // Frontmost member under the point (by z-order), -1 for none.
  int GetWidgetIndexAt(const tagPosition& point) const;

  virtual std::unique_ptr<CMulSelPositionCommand> MakeAlignCommand(int kind, int context,
                                                                   const tagDimension& area) const;
  virtual std::unique_ptr<CMulSelPositionCommand> MakeMoveCommand(const tagPosition& screenPos,
                                                                  int context) const;
  virtual std::unique_ptr<CGroupCommand> MakeGroupCommand(CPageElement* page) const;
  virtual bool ContainsGroup() const;
  virtual bool ContainsStatusField() const;
  virtual std::vector<int> GetMembersInReadingOrder() const;
  virtual std::vector<int> GetMembersInColumnOrder() const;
  virtual void UpdateZOrder();
  virtual void DistributeHorizontally(std::vector<CItemElement*>& elements,
                                      std::vector<tagPosition>& positions) const;
  virtual void DistributeVertically(std::vector<CItemElement*>& elements,
                                    std::vector<tagPosition>& positions) const;

  const std::vector<int>& GetZOrder() const { return m_zOrder; }
  // The members' elements in member order.
  std::vector<CItemElement*> GetMemberItems() const;

 private:
  void Distribute(bool horizontal, std::vector<CItemElement*>& elements,
                  std::vector<tagPosition>& positions) const;
  std::vector<int> m_zOrder;
};
