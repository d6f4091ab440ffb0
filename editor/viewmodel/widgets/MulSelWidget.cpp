/*
 * Lets several selected widgets act as one: hit tests, bounds, drags and the align, move and group
 * commands all loop over the members, which are never deleted here. Each change of membership
 * updates the selected and primary flags and then rebuilds m_zOrder, the back-to-front list of
 * member indices that point lookups and drag payloads read. The first member is the reference: it
 * carries the primary flag, and edge and centre alignments measure the others against it. The
 * command builders only work out elements and target positions and hand back a command; they move
 * nothing themselves.
 */
#include "MulSelWidget.h"

#include <algorithm>
#include <unordered_map>

#include "WidgetView.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/PageElement.h"
#include "model/strings/StringTable.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "services/dnd/DragObject.h"

namespace {

constexpr int IDS_MULTIPLE_SELECTION = 33129;

std::string MultipleSelectionText() {
  const char* text = LoadStringById(IDS_MULTIPLE_SELECTION);
  // A missing string and an empty one both fall back to the English text.
  return (text && *text) ? text : "Multiple selection";
}

// Null when the widget's element is not an item. Callers test for this and skip such members
// instead of failing.
CItemElement* ItemOf(const CWidget* widget) {
  return dynamic_cast<CItemElement*>(widget->GetElement());
}

}  // namespace

// The result holds indices into the given vector, not a renumbered list, so a skipped
// multiple-selection widget leaves a gap in the numbers. Callers can therefore use each entry
// directly on their own m_children.
std::vector<int> OrderWidgets(const std::vector<CWidget*>& widgets, bool columnOrder) {
  std::vector<int> order;
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i]->GetWidgetType() != WIDGET_MULSEL) order.push_back(static_cast<int>(i));
  // Insertion sort: widgets at equal positions keep their order.
  for (size_t i = 1; i < order.size(); ++i) {
    const int current = order[i];
    const tagPosition c = widgets[current]->GetScreenPos();
    size_t j = i;
    while (j > 0) {
      const tagPosition p = widgets[order[j - 1]]->GetScreenPos();
      // The second coordinate only breaks ties in the first. Widgets at (50,10), (10,10) and
      // (0,40) come out as 1, 0, 2 in reading order and as 2, 1, 0 in column order.
      const bool before = columnOrder ? (c.x < p.x || (c.x == p.x && c.y < p.y))
                                      : (c.y < p.y || (c.y == p.y && c.x < p.x));
      if (!before) break;
      order[j] = order[j - 1];
      --j;
    }
    order[j] = current;
  }
  return order;
}

CMulSelWidget::CMulSelWidget(IWidgetView* view) : CCompositeWidget(view) {
  // The page widget owns the members, so this composite must not treat them as its own to delete.
  m_ownsChildren = false;
  // Set directly because SetSelected is overridden to do nothing. Code that scans the page's
  // children for unselected ones relies on this widget counting as selected.
  m_selected = true;
}

CMulSelWidget::~CMulSelWidget() {
  // The members belong to the page and may already be gone.
  m_children.clear();
}

// A point in the gap between members is a miss, even though it lies inside the bounding box of the
// selection.
bool CMulSelWidget::HitTest(const tagPosition& point) const {
  for (CWidget* member : m_children)
    if (member->HitTest(point)) return true;
  return false;
}

// Every member has to meet the rectangle, unlike HitTest, where one is enough. An empty selection
// must be refused first, or the loop would fall through to true.
bool CMulSelWidget::IntersectsRect(const tagCanvasRect& rect) const {
  if (m_children.empty()) return false;
  for (CWidget* member : m_children)
    if (!member->IntersectsRect(rect)) return false;
  return true;
}

bool CMulSelWidget::IntersectsRectAt(const tagPosition& topLeft, const tagCanvasRect& rect,
                                     float factor) const {
  if (m_children.empty()) return false;
  for (CWidget* member : m_children) {
    const tagPosition pos = member->GetScreenPos();
    // Carries the member's offset from the selection's corner over to the new corner, scaled by
    // the factor. With a factor of 2, a member 10 to the right of the corner is tested 20 to the
    // right of topLeft.
    const tagPosition at{topLeft.x + ScaleTrunc(pos.x - m_x, factor),
                         topLeft.y + ScaleTrunc(pos.y - m_y, factor)};
    if (!member->IntersectsRectAt(at, rect, factor)) return false;
  }
  return true;
}

tagPosition CMulSelWidget::GetElementPos() const {
  if (m_children.empty()) return {};
  int left = 0, top = 0;
  bool first = true;
  for (CWidget* member : m_children) {
    const tagPosition p = member->GetElementPos();
    // The first member sets both minimums whatever its values. Starting from 0 alone would give a
    // wrong corner when all the members lie at positive positions.
    if (first || p.x < left) left = p.x;
    if (first || p.y < top) top = p.y;
    first = false;
  }
  return {left, top};
}

// Measures from the corner GetElementPos finds to the furthest right and bottom edges. Members at
// x 10 with width 20 and x 50 with width 30 give 80 - 10 = 70.
tagDimension CMulSelWidget::GetElementSize() const {
  if (m_children.empty()) return {};
  const tagPosition topLeft = GetElementPos();
  int right = topLeft.x, bottom = topLeft.y;
  for (CWidget* member : m_children) {
    const tagPosition p = member->GetElementPos();
    const tagDimension s = member->GetElementSize();
    right = std::max(right, p.x + s.width);
    bottom = std::max(bottom, p.y + s.height);
  }
  return {right - topLeft.x, bottom - topLeft.y};
}

// Tells whether the members already stand as the given alignment would place them. An empty
// selection or a kind outside 0 to 9 answers true, the same cases in which MakeAlignCommand
// returns no command.
bool CMulSelWidget::IsCentred(int kind, const tagDimension& area) const {
  if (m_children.empty() || kind > 9 || kind < 0) return true;
  const tagCanvasRect first = m_children.front()->GetRect();
  auto all = [this](auto pred) {
    return std::all_of(m_children.begin(), m_children.end(),
                       [&](CWidget* m) { return pred(m->GetRect()); });
  };
  switch (kind) {
    case ALIGN_LEFT:
      return all([&](const tagCanvasRect& r) { return r.x == first.x; });
    case ALIGN_TOP:
      return all([&](const tagCanvasRect& r) { return r.y == first.y; });
    case ALIGN_RIGHT:
      return all([&](const tagCanvasRect& r) { return r.Right() == first.Right(); });
    case ALIGN_BOTTOM:
      return all([&](const tagCanvasRect& r) { return r.Bottom() == first.Bottom(); });
    case ALIGN_HCENTRE:
      // Halves are rounded down separately, just as MakeAlignCommand does when it computes the
      // target. A first member at x 10 with width 40 has its centre at 30; one of width 11 is
      // placed at 25, and 25 + 5 is again 30.
      return all(
          [&](const tagCanvasRect& r) { return r.x + r.width / 2 == first.x + first.width / 2; });
    case ALIGN_VCENTRE:
      return all(
          [&](const tagCanvasRect& r) { return r.y + r.height / 2 == first.y + first.height / 2; });
    case ALIGN_CENTRE_VERTICALLY:
    case ALIGN_CENTRE_HORIZONTALLY:
      // Centring on the page does not involve the first member, so each member answers for itself
      // against the area.
      return std::all_of(m_children.begin(), m_children.end(),
                         [&](CWidget* m) { return m->IsCentred(kind, area); });
    default:
      // The two spread kinds do not look at positions: they report true for one or two members and
      // false from three upwards.
      return m_children.size() < 3;
  }
}

std::unique_ptr<COleDragObject> CMulSelWidget::GetDragObject(const tagKeyModifiers& keys) const {
  auto payload = std::make_unique<COleDragObject>();
  payload->m_operation = keys.control ? DRAG_COPY_SELECTION : DRAG_MOVE_SELECTION;
  // Elements go in from back to front rather than in the order they were selected, so whoever
  // reads the payload gets them in stacking order.
  for (int index : m_zOrder) payload->m_elements.push_back(m_children[index]->GetElement());
  payload->m_widget = const_cast<CMulSelWidget*>(this);
  // The source page is taken from the first member alone. It stays unset here when there are no
  // members or the first one is not an item.
  if (!m_children.empty())
    if (CItemElement* item = ItemOf(m_children.front())) payload->m_element = item->GetParentPage();
  payload->m_zoomIndex = GetZoomIndex();
  return payload;
}

// The selection itself takes no drops; the frontmost member under the point decides, and a gap
// between members refuses.
bool CMulSelWidget::CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const {
  CWidget* member = GetWidgetAt(point);
  return member && member->CanAcceptDrop(payload, point);
}

void CMulSelWidget::ShowInStatusBar() {
  if (!m_view) return;
  const tagPosition pos = GetElementPos();
  const tagDimension size = GetElementSize();
  m_view->ShowPositionInStatusBar(pos.x, pos.y, size.width, size.height, false);
  m_view->ShowTextInStatusBar(MultipleSelectionText());
}

int CMulSelWidget::InsertChildAt(int index, CWidget* member) {
  // The present first member must give up the primary flag before the insertion, while front()
  // still finds it. Afterwards the newcomer at position 0 takes the flag, so two members do not
  // hold it together.
  if (index <= 0 && !m_children.empty()) m_children.front()->SetPrimary(false);
  member->SetSelected(true);
  const int at = CCompositeWidget::InsertChildAt(index, member);
  if (at == 0) member->SetPrimary(true);
  Relayout();
  // m_zOrder holds positions in m_children, and an insertion shifts those behind it. Without the
  // rebuild, hit tests would reach the wrong member.
  UpdateZOrder();
  return at;
}

int CMulSelWidget::AddChild(CWidget* member) {
  const int at = CCompositeWidget::AddChild(member);
  member->SetSelected(true);
  // Position 0 means the selection was empty, so only the first member added becomes primary.
  if (at == 0) member->SetPrimary(true);
  Relayout();
  UpdateZOrder();
  return at;
}

// Sets the same flags as AddChild, but leaves the layout and the z-order walk over the page until
// all the members are in. An empty list still refreshes both.
void CMulSelWidget::AddMembers(const std::vector<CWidget*>& members) {
  for (CWidget* member : members) {
    const int at = CCompositeWidget::AddChild(member);
    member->SetSelected(true);
    if (at == 0) member->SetPrimary(true);
  }
  Relayout();
  UpdateZOrder();
}

// A widget that is not a member is ignored and keeps its flags. The selection may be left with one
// member or none; this class does not dissolve itself.
void CMulSelWidget::RemoveChild(CWidget* member) {
  const int index = IndexOfChild(member);
  if (index < 0) return;
  CCompositeWidget::RemoveChild(member);
  member->SetSelected(false);
  if (member->IsPrimary()) {
    member->SetPrimary(false);
    // The primary flag passes to the new first member, which keeps it in line with the member that
    // alignments use as their reference.
    if (!m_children.empty()) m_children.front()->SetPrimary(true);
  }
  Relayout();
  UpdateZOrder();
}

// Clears the flags but leaves the widgets alive. This must run before the selection is thrown away
// if its members are to stop looking selected.
void CMulSelWidget::RemoveAllChildren() {
  for (CWidget* member : m_children) {
    member->SetSelected(false);
    member->SetPrimary(false);
  }
  m_children.clear();
  Relayout();
  UpdateZOrder();
}

CWidget* CMulSelWidget::GetWidgetAt(const tagPosition& point) const {
  const int index = GetWidgetIndexAt(point);
  return index >= 0 ? m_children[index] : nullptr;
}

// Walks m_zOrder from its end, where the frontmost member is. The value returned is a position in
// m_children, not in the z-order.
int CMulSelWidget::GetWidgetIndexAt(const tagPosition& point) const {
  for (auto it = m_zOrder.rbegin(); it != m_zOrder.rend(); ++it)
    if (m_children[*it]->HitTest(point)) return *it;
  return -1;
}

std::vector<CItemElement*> CMulSelWidget::GetMemberItems() const {
  std::vector<CItemElement*> items;
  for (CWidget* member : m_children)
    if (CItemElement* item = ItemOf(member)) items.push_back(item);
  return items;
}

// Collects one element and one target position per item member, in matching order, and wraps them
// in a command. Returns null for an empty selection or a kind outside 0 to 9. Edge and centre
// kinds work on screen rectangles and convert back, while page centring works in element units
// throughout.
std::unique_ptr<CMulSelPositionCommand> CMulSelWidget::MakeAlignCommand(
    int kind, int context, const tagDimension& area) const {
  if (m_children.empty() || kind > 9 || kind < 0) return nullptr;
  std::vector<CItemElement*> elements;
  std::vector<tagPosition> positions;
  const tagCanvasRect first = m_children.front()->GetRect();
  if (kind <= ALIGN_VCENTRE) {
    for (size_t i = 0; i < m_children.size(); ++i) {
      CWidget* member = m_children[i];
      CItemElement* item = ItemOf(member);
      if (!item) continue;
      elements.push_back(item);
      if (i == 0) {
        // The reference member stays put. Its stored position is used as it is, because a trip
        // through screen coordinates and back could shift it by rounding.
        positions.push_back(member->GetElementPos());
        continue;
      }
      const tagCanvasRect r = member->GetRect();
      tagPosition point{r.x, r.y};
      switch (kind) {
        case ALIGN_LEFT:
          point.x = first.x;
          break;
        case ALIGN_RIGHT:
          // Lines up right edges: with the first member ending at 100, one of width 30 goes to x
          // 70. The other coordinate keeps its current value.
          point.x = first.Right() - r.width;
          break;
        case ALIGN_HCENTRE:
          point.x = first.x + first.width / 2 - r.width / 2;
          break;
        case ALIGN_TOP:
          point.y = first.y;
          break;
        case ALIGN_BOTTOM:
          point.y = first.Bottom() - r.height;
          break;
        default:
          point.y = first.y + first.height / 2 - r.height / 2;
          break;
      }
      positions.push_back(member->ScreenToLogical(point));
    }
  } else if (kind == ALIGN_CENTRE_VERTICALLY || kind == ALIGN_CENTRE_HORIZONTALLY) {
    for (CWidget* member : m_children) {
      CItemElement* item = ItemOf(member);
      if (!item) continue;
      const tagPosition p = member->GetElementPos();
      const tagDimension s = member->GetElementSize();
      elements.push_back(item);
      if (kind == ALIGN_CENTRE_VERTICALLY)
        positions.push_back({p.x, (area.height - s.height) / 2});
      else
        positions.push_back({(area.width - s.width) / 2, p.y});
    }
  } else if (kind == ALIGN_SPREAD_VERTICALLY) {
    DistributeVertically(elements, positions);
  } else {
    DistributeHorizontally(elements, positions);
  }
  return std::make_unique<CMulSelPositionCommand>(elements, context, positions);
}

void CMulSelWidget::DistributeHorizontally(std::vector<CItemElement*>& elements,
                                           std::vector<tagPosition>& positions) const {
  Distribute(true, elements, positions);
}

void CMulSelWidget::DistributeVertically(std::vector<CItemElement*>& elements,
                                         std::vector<tagPosition>& positions) const {
  Distribute(false, elements, positions);
}

// Sorts the members into lines, then spaces each line over the full extent of the selection. The
// ordering matters: reading order brings rows from top to bottom and column order brings columns
// from left to right, so only the latest line has to be checked for each new member.
void CMulSelWidget::Distribute(bool horizontal, std::vector<CItemElement*>& elements,
                               std::vector<tagPosition>& positions) const {
  const std::vector<int> order =
      horizontal ? GetMembersInReadingOrder() : GetMembersInColumnOrder();
  if (order.empty()) return;
  const tagCanvasRect sel = GetRect();
  // Rows (or columns) of member indices; each opens with a band across the
  // selection at its first member's height (or width).
  std::vector<std::vector<int>> lines;
  tagCanvasRect band;
  for (int index : order) {
    const tagCanvasRect r = m_children[index]->GetRect();
    // Because the band spans the whole selection, in practice only the cross direction decides.
    // With a row opened by a member from y 10 to 30, one starting at y 25 joins it and one at y 30
    // opens a new row. The band is not widened by those who join.
    const bool overlaps = !lines.empty() && r.x < band.Right() && band.x < r.Right() &&
                          r.y < band.Bottom() && band.y < r.Bottom();
    if (!overlaps) {
      lines.push_back({index});
      band = horizontal ? tagCanvasRect{sel.x, r.y, sel.width, r.height}
                        : tagCanvasRect{r.x, sel.y, r.width, sel.height};
      continue;
    }
    auto& line = lines.back();
    // Members reach a row by their top edge, not from left to right, so each is slotted in along
    // the line. Equal positions go after those already there.
    auto at = std::find_if(line.begin(), line.end(), [&](int other) {
      const tagCanvasRect o = m_children[other]->GetRect();
      return horizontal ? o.x > r.x : o.y > r.y;
    });
    line.insert(at, index);
  }
  for (const auto& line : lines) {
    const int n = static_cast<int>(line.size());
    int sum = 0;
    for (int index : line) {
      const tagCanvasRect r = m_children[index]->GetRect();
      sum += horizontal ? r.width : r.height;
    }
    const int span = horizontal ? sel.width : sel.height;
    // The outer members touch the ends and the rest is shared. Widths 30, 50 and 20 in a span of
    // 200 leave 100, so the gap is 50 and the offsets are 0, 80 and 180. If the widths exceed the
    // span the gap is negative and the members overlap. A lone member has no gap and is centred
    // below.
    const int gap = n > 1 ? (span - sum) / (n - 1) : 0;
    int next = horizontal ? sel.x : sel.y;
    for (int index : line) {
      CWidget* member = m_children[index];
      CItemElement* item = ItemOf(member);
      const tagCanvasRect r = member->GetRect();
      tagPosition point{r.x, r.y};
      const int size = horizontal ? r.width : r.height;
      const int place = n == 1 ? (horizontal ? sel.x : sel.y) + (span - size) / 2 : next;
      (horizontal ? point.x : point.y) = place;
      next = place + size + gap;
      // Tested only after next has moved on, so a member without an item still takes up its room
      // in the line.
      if (!item) continue;
      elements.push_back(item);
      positions.push_back(member->ScreenToLogical(point));
    }
  }
}

std::unique_ptr<CMulSelPositionCommand> CMulSelWidget::MakeMoveCommand(const tagPosition& screenPos,
                                                                       int context) const {
  if (m_children.empty()) return nullptr;
  const tagPosition target = ScreenToLogical(screenPos);
  const tagPosition current = GetLogicalPos();
  // One shift, taken from the selection's own corner and applied to all the members, keeps their
  // distances from one another unchanged.
  const tagPosition delta{target.x - current.x, target.y - current.y};
  std::vector<CItemElement*> elements;
  std::vector<tagPosition> positions;
  for (CWidget* member : m_children) {
    CItemElement* item = ItemOf(member);
    if (!item) continue;
    const tagPosition p = member->GetElementPos();
    elements.push_back(item);
    positions.push_back({p.x + delta.x, p.y + delta.y});
  }
  return std::make_unique<CMulSelPositionCommand>(elements, context, positions);
}

std::unique_ptr<CGroupCommand> CMulSelWidget::MakeGroupCommand(CPageElement* page) const {
  if (m_children.empty()) return nullptr;
  CItemArray items = GetMemberItems();
  // Null also when CanGroupTogether turns these items down, so callers must check the result.
  if (!CanGroupTogether(items)) return nullptr;
  return std::make_unique<CGroupCommand>(items, page);
}

bool CMulSelWidget::ContainsGroup() const {
  return std::any_of(m_children.begin(), m_children.end(),
                     [](CWidget* m) { return m->GetWidgetType() == WIDGET_GROUP; });
}

bool CMulSelWidget::ContainsStatusField() const {
  return std::any_of(m_children.begin(), m_children.end(),
                     [](CWidget* m) { return m->GetWidgetType() == WIDGET_STATUSFIELD; });
}

std::vector<int> CMulSelWidget::GetMembersInReadingOrder() const {
  return OrderWidgets(m_children, false);
}

std::vector<int> CMulSelWidget::GetMembersInColumnOrder() const {
  return OrderWidgets(m_children, true);
}

void CMulSelWidget::UpdateZOrder() {
  // One walk over the page's items gives every member's absolute index (a
  // lookup per member would make select-all cubic on a full page).
  std::unordered_map<const CItemElement*, int> absolute;
  CPageElement* indexed = nullptr;
  std::vector<std::pair<int, int>> keyed;
  for (size_t i = 0; i < m_children.size(); ++i) {
    CItemElement* item = ItemOf(m_children[i]);
    CPageElement* page = item ? item->GetParentPage() : nullptr;
    // A member without an item or a page, or not found on its page, keeps -1 and sorts behind all
    // the others.
    int key = -1;
    if (page) {
      // The index table is rebuilt only when the page changes from one member to the next, so
      // members of a single page share one walk.
      if (page != indexed) {
        indexed = page;
        absolute.clear();
        const int count = page->GetItemCount(true);
        for (int at = 0; at < count; ++at) absolute[page->GetItem(at, true)] = at;
      }
      auto it = absolute.find(item);
      if (it != absolute.end()) key = it->second;
    }
    keyed.emplace_back(key, static_cast<int>(i));
  }
  // Keys 7, 2 and 5 give the order 1, 2, 0, which makes member 0 the frontmost.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  m_zOrder.clear();
  for (const auto& [key, index] : keyed) m_zOrder.push_back(index);
}
