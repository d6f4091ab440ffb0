// The page widget's reactions to commands, its drop handling and the
// commands it builds for the canvas.
#include <algorithm>
#include <cmath>

#include "LeafWidgets.h"
#include "MulSelWidget.h"
#include "PageWidget.h"
#include "WidgetCommands.h"
#include "WidgetView.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/MultiSelectionCommands.h"
#include "model/undoredo/PanelCommands.h"
#include "services/dnd/DragObject.h"

namespace {

// A move between pages names two pages, the one left (facts.page) and the one reached
// (facts.targetPage). OnCommand reads targetPage only for these hints.
bool IsMoveHint(int hint) {
  return hint == HINT_BUTTON_MOVED || hint == HINT_GROUP_MOVED || hint == HINT_MULSEL_MOVED ||
         hint == HINT_PANEL_MOVED;
}

// Hints that change which items a page holds, their order, or the place of a whole multiple
// selection. The list must stay in step with the switch in ApplyStructuralReaction: a hint listed
// here alone clears the selection and does nothing more, and one handled there alone never gets
// there, because OnCommand passes it to the children instead.
bool IsStructuralHint(int hint) {
  switch (hint) {
    case HINT_BUTTON_CUT:
    case HINT_BUTTON_DELETED:
    case HINT_BUTTON_INSERTED:
    case HINT_BUTTON_MOVED:
    case HINT_BUTTON_PASTED:
    case HINT_GROUPED:
    case HINT_UNGROUPED:
    case HINT_GROUP_CUT:
    case HINT_GROUP_PASTED:
    case HINT_GROUP_DELETED:
    case HINT_GROUP_MOVED:
    case HINT_MULSEL_CUT:
    case HINT_MULSEL_PASTED:
    case HINT_MULSEL_DELETED:
    case HINT_MULSEL_POSITION:
    case HINT_MULSEL_MOVED:
    case HINT_PANEL_CUT:
    case HINT_PANEL_DELETED:
    case HINT_PANEL_INSERTED:
    case HINT_PANEL_MOVED:
    case HINT_PANEL_PASTED:
    case HINT_STATUS_FIELD_CUT:
    case HINT_STATUS_FIELD_DELETED:
    case HINT_STATUS_FIELD_INSERTED:
    case HINT_STATUS_FIELD_PASTED:
    case HINT_ITEM_REORDERED:
    case HINT_PANEL_PASTED_AND_REORDERED:
      return true;
    default:
      return false;
  }
}

bool IsSystemPage(const CPageElement* page) {
  return page && page->GetPageType() == PAGETYPE_SYSTEM;
}

// Rounds toward zero, not down: 2.7 gives 2 and -2.7 gives -2. Positions left of or above the page
// origin therefore round toward the origin.
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// How many items an item adds to a page's count.
int AddedCount(CItemElement* item) {
  // A group counts as its items, because the page limit is compared with the expanded count. An
  // empty group still counts as one.
  if (auto* group = dynamic_cast<CGroupElement*>(item))
    return std::max(1, group->GetItemCount(false));
  return 1;
}

// Picks the position command by the item's dynamic type. Null, or a kind not listed, gives
// nullptr, which callers pass on as "nothing to do".
std::unique_ptr<CCommand> PositionCommand(CItemElement* item, CPageElement* page,
                                          const tagPosition& pos) {
  if (auto* b = dynamic_cast<CButtonElement*>(item))
    return std::make_unique<CButtonPositionCommand>(b, page, pos);
  if (auto* p = dynamic_cast<CPanelElement*>(item))
    return std::make_unique<CPanelPositionCommand>(p, page, pos);
  if (auto* s = dynamic_cast<CStatusFieldElement*>(item))
    return std::make_unique<CStatusFieldPositionCommand>(s, page, pos);
  if (auto* g = dynamic_cast<CGroupElement*>(item))
    return std::make_unique<CGroupPositionCommand>(g, page, pos);
  return nullptr;
}

// Unlike PositionCommand this reads the item at once, so it must not be null. Each of these
// commands adds one item to the page; several items go through CMulSelPasteCommand.
std::unique_ptr<CCommand> PasteCommand(CItemElement* item, CPageElement* page) {
  switch (item->GetElementType()) {
    case ELEMENT_BUTTON:
      return std::make_unique<CButtonPasteCommand>(item, page);
    case ELEMENT_PANEL:
      return std::make_unique<CPanelPasteCommand>(item, page);
    case ELEMENT_STATUSFIELD:
      return std::make_unique<CStatusFieldPasteCommand>(item, page);
    case ELEMENT_GROUP:
      return std::make_unique<CGroupPasteCommand>(item, page);
    default:
      return nullptr;
  }
}

// What a page without texts takes away from a pasted or copied item.
void StripForTextlessPage(CItemElement* item, CPageElement* page) {
  // Changes the item in place, so callers must hand in a copy and not an item still in use
  // elsewhere. A button loses its action list as well as its label, a panel just its label.
  if (!IsTextlessPageType(page->GetPageType())) return;
  if (auto* b = dynamic_cast<CButtonElement*>(item)) {
    b->DeleteActionList();
    b->SetLabel(std::string());
  } else if (auto* p = dynamic_cast<CPanelElement*>(item)) {
    p->SetLabel(std::string());
  }
}

// A new element of the same kind in the target configuration, copied from
// the source; references outside that configuration are dropped.
CItemElement* CopyIntoConfiguration(CItemElement* source, CDataManager* manager) {
  // The target's data manager creates the element first and the content is copied into it, so the
  // copy belongs to the target configuration from the start. Callers check the page limit
  // beforehand, so that a refused drop creates no element.
  if (!source || !manager) return nullptr;
  if (auto* b = dynamic_cast<CButtonElement*>(source)) {
    CButtonElement* copy = manager->CreateButton();
    copy->CopyFrom(*b);
    copy->RemoveForeignReferences();
    return copy;
  }
  if (auto* p = dynamic_cast<CPanelElement*>(source)) {
    CPanelElement* copy = manager->CreatePanel();
    copy->CopyFrom(*p);
    return copy;
  }
  if (auto* s = dynamic_cast<CStatusFieldElement*>(source)) {
    CStatusFieldElement* copy = manager->CreateStatusField();
    copy->CopyFrom(*s);
    copy->RemoveForeignReferences();
    return copy;
  }
  if (auto* g = dynamic_cast<CGroupElement*>(source)) {
    CGroupElement* copy = manager->CreateGroup();
    copy->CopyFrom(*g);
    copy->RemoveForeignReferences();
    return copy;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- reactions

bool CPageWidget::OnCommand(CCommand* command) {
  if (!command) return false;
  // A local copy of the facts, so filling in the page below does not change the command.
  // ApplyStructuralReaction fetches its own copy and does not depend on that page.
  tagCommandFacts facts = command->GetFacts();
  const int hint = facts.hint;
  if (hint == HINT_MULSEL_POSITION && !facts.page && !facts.items.empty() && facts.items.front())
    facts.page = facts.items.front()->GetParentPage();

  if (IsStructuralHint(hint) || hint == HINT_PAGE_LABEL) {
    // For a move both pages must react: one loses the item and the other gains it. Other hints
    // concern just the page they name.
    const bool concerns = facts.page == m_page || (IsMoveHint(hint) && facts.targetPage == m_page);
    if (!concerns) {
      // The command belongs to another page, but the system page is drawn behind the items of the
      // others, so a change there needs a repaint here too. The result stays false because this
      // page's own items did not change.
      if (IsSystemPage(facts.page) || (IsMoveHint(hint) && IsSystemPage(facts.targetPage))) {
        if (m_view) m_view->RequestRefresh();
      }
      return false;
    }
    if (hint == HINT_PAGE_LABEL) {
      OnElementNotify(HINT_PAGE_LABEL);
      return true;
    }
    ApplyStructuralReaction(command);
    return true;
  }

  // Any other command is offered to the children in z-order until one accepts it. The
  // multiple-selection widget is skipped, since its members are children of the page themselves.
  for (int i = 0; i < GetChildCount(); ++i) {
    CWidget* child = m_children[i];
    if (child->GetWidgetType() == WIDGET_MULSEL) continue;
    if (!child->OnCommand(command)) continue;
    // The changed item becomes the selection, so undo and redo show what they affected. When it is
    // selected already, refreshing the status bar is enough.
    if (i == m_selectedIndex)
      ShowInStatusBar();
    else
      SetSelectedIndex(i);
    return true;
  }
  return false;
}

// Brings children and selection in line with the page after a command was executed or undone. The
// order matters: drop the selection, update the children, then select again by element, never by
// an old index.
void CPageWidget::ApplyStructuralReaction(CCommand* command) {
  const tagCommandFacts facts = command->GetFacts();
  const int hint = facts.hint;
  const bool undone = facts.undone;
  // m_selectedIndex points into m_children, so it must be cleared before the cases below remove,
  // add or reorder children.
  SetSelectedIndex(-1);
  switch (hint) {
    case HINT_BUTTON_CUT:
    case HINT_GROUP_CUT:
    case HINT_PANEL_CUT:
    case HINT_STATUS_FIELD_CUT:  // cut
    case HINT_BUTTON_DELETED:
    case HINT_GROUP_DELETED:
    case HINT_PANEL_DELETED:
    case HINT_STATUS_FIELD_DELETED:  // delete
      // Undoing a cut or delete brings the item back and selects it. On execution the item is gone
      // and nothing stays selected.
      SyncChildren();
      if (undone) SelectElement(facts.element);
      break;
    case HINT_BUTTON_INSERTED:
    case HINT_BUTTON_PASTED:
    case HINT_GROUP_PASTED:
    case HINT_PANEL_INSERTED:
    case HINT_PANEL_PASTED:
    case HINT_STATUS_FIELD_INSERTED:
    case HINT_STATUS_FIELD_PASTED:  // add
      // The mirror of cut and delete: execution brings the item in and selects it, undo takes it
      // away and leaves the selection empty.
      SyncChildren();
      if (!undone) SelectElement(facts.element);
      break;
    case HINT_PANEL_PASTED_AND_REORDERED:  // add and rebuild
      // Execution also changes the panel's place in the z-order, so the children are rebuilt. On
      // undo the panel merely leaves, and a sync is enough.
      if (undone) {
        SyncChildren();
      } else {
        RebuildChildren();
        SelectElement(facts.element);
      }
      break;
    case HINT_BUTTON_MOVED:
    case HINT_GROUP_MOVED:
    case HINT_PANEL_MOVED:  // move
      // Runs on both the page left and the page reached. Execution and undo need no separate
      // cases, because the sync follows the items the page holds now.
      SyncChildren();
      SelectElement(facts.element);
      break;
    case HINT_ITEM_REORDERED:
      OnItemReorder(command);
      break;
    case HINT_GROUPED:  // group
      // Grouping replaces several children by one. Afterwards the group is selected; after undo
      // its former members are selected together again.
      RebuildChildren();
      if (undone)
        for (CItemElement* item : facts.items) AddElementToSelection(item);
      else
        SelectElement(facts.group);
      NormalizeSelection();
      InvalidateFrame();
      return;
    case HINT_UNGROUPED:  // ungroup
      // The reverse of grouping: the released items are selected after execution, the restored
      // group after undo.
      RebuildChildren();
      if (undone)
        SelectElement(facts.group);
      else
        for (CItemElement* item : facts.items) AddElementToSelection(item);
      NormalizeSelection();
      InvalidateFrame();
      return;
    case HINT_MULSEL_CUT:
    case HINT_MULSEL_DELETED:  // several: cut, delete
      SyncChildren();
      if (undone)
        for (CItemElement* item : facts.items) AddElementToSelection(item);
      break;
    case HINT_MULSEL_PASTED:  // several: paste
      SyncChildren();
      if (!undone)
        for (CItemElement* item : facts.items) AddElementToSelection(item);
      break;
    case HINT_MULSEL_MOVED:  // several: move
      // Both pages get this command, so the parent test decides who selects: just the page that
      // holds the items now, which after undo is the source page again.
      SyncChildren();
      for (CItemElement* item : facts.items)
        if (item && item->GetParentPage() == m_page) AddElementToSelection(item);
      break;
    case HINT_MULSEL_POSITION:  // several: position
      // No item came or went, so the children are kept and told of their new position. The index
      // is looked up afresh for each item, and items without a child here are skipped.
      for (CItemElement* item : facts.items) {
        const int index = ChildIndexOfItem(item);
        if (index < 0) continue;
        m_children[index]->OnElementNotify(HINT_MULSEL_POSITION);
        AddToSelection(index);
      }
      break;
    default:
      break;
  }
  NormalizeSelection();
  // The system page serves as background for other pages, so a change to it needs a repaint of the
  // view and not just of this widget.
  if (IsSystemPage(m_page) && m_view) m_view->RequestRefresh();
}

void CPageWidget::OnItemReorder(CCommand* command) {
  if (!command) return;
  const tagCommandFacts facts = command->GetFacts();
  // The rebuild reads the order the page has now, so execution and undo take the same path.
  // Indices have shifted, hence the selection by element.
  RebuildChildren();
  SelectElement(facts.element);
}

void CPageWidget::OnElementNotify(int hint) {
  // Only a new device label, a new page label or a page move touches the title. Other hints are
  // ignored here.
  if (hint != HINT_DEVICE_LABEL && hint != HINT_PAGE_LABEL && hint != HINT_PAGE_MOVED) return;
  UpdateTitleText(m_page->GetLabel());
  InvalidateTitle();
}

void CPageWidget::OnPageMoved(CCommand* command) {
  if (!command) return;
  const tagCommandFacts facts = command->GetFacts();
  // Undo puts the page back under its old device. m_device is set before the notification so that
  // the title is renewed with the right device in place; a null device leaves the previous one.
  CDeviceElement* device = facts.undone ? facts.oldDevice : facts.newDevice;
  if (device) m_device = device;
  OnElementNotify(facts.hint);
}

// Shows a text in the title without storing it in the page. The next label or page-move
// notification puts the page's own label back.
void CPageWidget::SetLabelText(const std::string& text) {
  UpdateTitleText(text);
  InvalidateTitle();
}

bool CPageWidget::CanPaste(int contentKind) const { return m_page->CanPaste(contentKind); }

// ---------------------------------------------------------------- drops

namespace {
// The hot spot was measured at the zoom of the canvas where the drag began. Dividing this page's
// factor by this one converts it: from factor 1 to 0.5 the scale is 0.5, and a hot spot of 40
// becomes 20.
float SourceFactor(const COleDragObject* payload) {
  return PainterZoomFactor(payload->m_zoomIndex);
}

// Whether a button (also one of a multiple selection) lies under the point.
bool IsButtonAt(const CPageWidget& page, const tagPosition& point) {
  CWidget* child = page.GetWidgetAt(point);
  // The multiple selection can be the topmost hit, so the search goes on to the member beneath the
  // point.
  if (auto* mulsel = dynamic_cast<CMulSelWidget*>(child)) child = mulsel->GetWidgetAt(point);
  return dynamic_cast<CButtonWidget*>(child) != nullptr;
}
}  // namespace

bool CPageWidget::CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const {
  if (!payload || !HitTest(point)) return false;
  const int code = payload->m_operation;
  const CDragPayload model = payload->AsPayload();
  // Codes 1 to 10 drag existing items, the same range that OnDrop sends to DropItems. They need
  // the dragged widget, whose outline is tested here.
  if (code >= 1 && code <= 10) {
    auto* widget = static_cast<const CWidget*>(payload->m_widget);
    if (!widget) return false;
    const double scale = GetZoomFactor() / SourceFactor(payload);
    // The top-left corner the dragged widget would have, not the pointer. With the pointer at x
    // 300, a hot spot of 40 and a scale of 0.5 it is 300 - 20 = 280.
    const tagPosition p{point.x - Trunc(payload->m_hotSpotX * scale),
                        point.y - Trunc(payload->m_hotSpotY * scale)};
    // Part of the outline must meet the page frame, so an item may hang over the edge but cannot
    // be dropped wholly outside it.
    if (!widget->IntersectsRectAt(p, GetFrameRect(), static_cast<float>(scale))) return false;
    return m_page->CanDrop(&model);
  }
  // A new item from the gallery never lands on a button, where it would
  // hide it (Shift gives a gallery button's look to it instead).
  if (code == 16 || code == 18) return !IsButtonAt(*this, point) && m_page->CanDrop(&model);
  CWidget* child = GetWidgetAt(point);
  return child && child->CanAcceptDrop(payload, point);
}

// Builds the command for a drop, or nullptr when nothing should happen. It finds the top-left
// corner, snaps it if asked, then branches: existing items to DropItems, gallery content to a new
// element, the rest to the child under the point.
std::unique_ptr<CCommand> CPageWidget::OnDrop(const COleDragObject* payload,
                                              const tagPosition& point, bool& record,
                                              CPageElement* /*page*/) {
  if (!payload) return nullptr;
  const double f = GetZoomFactor();
  const double scale = f / SourceFactor(payload);
  tagPosition p{point.x - Trunc(payload->m_hotSpotX * scale),
                point.y - Trunc(payload->m_hotSpotY * scale)};
  auto* widget = static_cast<CWidget*>(payload->m_widget);
  // Snapping works on the centre of a rectangle, so it needs the widget's size at this page's
  // zoom. Without a widget the position stays unsnapped.
  if (m_view && m_view->IsSnapActive() && widget) {
    const tagDimension size = widget->GetScaledSize(GetZoomIndex());
    int left = p.x, top = p.y, right = p.x + size.width, bottom = p.y + size.height;
    SnapRect(left, top, right, bottom);
    p = {left, top};
  }
  const int code = payload->m_operation;
  // The expanded count looks inside groups, so it can be larger than the number of child widgets.
  const int count = m_page->GetItemCountExpanded();
  const int limit = m_page->GetMaxItemCount();
  // Repeats the button test of CanAcceptDrop and adds the limit. Both come before any element is
  // created.
  if ((code == 16 || code == 18) && (count + 1 > limit || IsButtonAt(*this, point))) return nullptr;
  if ((code >= 1 && code <= 10)) return DropItems(payload, p);

  CDataManager* manager = m_page->GetDataManager();
  const tagPosition inner = m_frame.GetInnerOrigin();
  // From screen to page units: take off the inner origin, then divide by the zoom. With p.x 330,
  // an inner origin of 10 and a factor of 0.5 this gives 640. New gallery items are centred here.
  const tagPosition centre{Trunc((p.x - inner.x) / f), Trunc((p.y - inner.y) / f)};
  if (code == DRAG_GALLERY_BITMAP) {
    auto* gallery = dynamic_cast<const CGalBitmapOleDragObject*>(payload);
    // The gallery puts its bitmap there, an image source.
    auto* image = gallery ? gallery->m_bitmap : nullptr;
    if (!image || !manager) return nullptr;
    CPanelElement* panel = manager->CreatePanel();
    panel->SetImage(image);
    const tagDimension size = panel->GetDimension();
    // A panel of exactly 640 by 480 goes to the origin wherever it was dropped and is reordered as
    // well as pasted.
    if (size.width == 640 && size.height == 480) {
      panel->SetPosition({0, 0});
      return std::make_unique<CPanelPasteAndReorderCommand>(panel, m_page);
    }
    // Half the size is taken off so the centre lands on the drop point: a 100 by 50 panel dropped
    // at (320, 240) is placed at (270, 215).
    panel->SetPosition({centre.x - size.width / 2, centre.y - size.height / 2});
    return std::make_unique<CPanelPasteCommand>(panel, m_page);
  }
  if (code == DRAG_GALLERY_BUTTON) {
    auto* gallery = dynamic_cast<const CGalButtonOleDragObject*>(payload);
    // The gallery puts its gallery button there, a button element.
    auto* source = gallery ? gallery->m_button : nullptr;
    if (!source || !manager) return nullptr;
    CButtonElement* button = manager->CreateButton();
    button->CopyFrom(*source);
    // A gallery button gives its look but not its actions, so the copied action list is dropped.
    button->DeleteActionList();
    const tagDimension size = source->GetDimension();
    button->SetPosition({centre.x - size.width / 2, centre.y - size.height / 2});
    return std::make_unique<CButtonPasteCommand>(button, m_page);
  }
  // Everything else goes to the item under the point.
  CWidget* child = GetWidgetAt(point);
  if (auto* mulsel = dynamic_cast<CMulSelWidget*>(child)) child = mulsel->GetWidgetAt(point);
  if (!child) return nullptr;
  // The child gets the original pointer position, not p: the hot spot and grid corrections serve
  // only to place whole items.
  return child->OnDrop(payload, point, record, m_page);
}

std::unique_ptr<CCommand> CPageWidget::DropItems(const COleDragObject* payload,
                                                 const tagPosition& p) {
  auto* widget = static_cast<CWidget*>(payload->m_widget);
  if (!widget || payload->m_elements.empty()) return nullptr;
  const int code = payload->m_operation;
  const double f = GetZoomFactor();
  const tagPosition inner = m_frame.GetInnerOrigin();
  const int count = m_page->GetItemCountExpanded();
  const int limit = m_page->GetMaxItemCount();
  // An untyped pointer is cast without a check, so payloads with codes 1 to 10 must carry the
  // source page in m_element.
  auto* source = static_cast<CPageElement*>(payload->m_element);
  auto* first = dynamic_cast<CItemElement*>(payload->m_elements.front());
  const bool textless = IsTextlessPageType(m_page->GetPageType());

  // The element position that puts the dragged widget's top-left at p.
  const tagPosition screen = widget->GetScreenPos();
  const tagPosition mapped = widget->LogicalToScreen(inner);
  const tagPosition movedScreen{screen.x - (mapped.x - p.x), screen.y - (mapped.y - p.y)};
  const tagPosition movePos = widget->ScreenToLogical(movedScreen);
  // Where a copy goes.
  const tagPosition elementPos = widget->GetElementPos();
  // Comes to (p - inner) / f, written as a shift from the old position. With elementPos.x 100, f
  // 0.5, inner.x 10 and p.x 110: (50 + 10 - 110) / 0.5 = -100, so x becomes 200. When the scaled
  // position already matches p the shift is zero and the old value survives without rounding.
  const tagPosition copyPos{
      elementPos.x - Trunc((ScaleTrunc(elementPos.x, f) + inner.x - p.x) / f),
      elementPos.y - Trunc((ScaleTrunc(elementPos.y, f) + inner.y - p.y) / f)};

  switch (code) {
    case DRAG_MOVE_BUTTON:
    case DRAG_MOVE_PANEL:
    case DRAG_MOVE_STATUSFIELD:
    case DRAG_MOVE_GROUP: {
      if (!first) return nullptr;
      // A move within the page changes no count, so the limit is not tested. Dropping an item
      // where it already was gives no command, which keeps an empty step from being recorded.
      if (source == m_page) {
        if (movePos == first->GetItemPosition()) return nullptr;
        return PositionCommand(first, m_page, movePos);
      }
      // A status field can be moved within its page or copied to another, but not moved across
      // pages.
      if (code == DRAG_MOVE_STATUSFIELD) return nullptr;
      if (count + AddedCount(first) > limit) return nullptr;
      if (code == DRAG_MOVE_BUTTON)
        return std::make_unique<CButtonMoveCommand>(first, source, m_page, movePos);
      if (code == DRAG_MOVE_PANEL) {
        // A panel arriving on a textless page needs the variant that also clears its text. A move
        // uses the item itself, so the text is left to the command and not stripped here as for a
        // copy.
        if (textless)
          return std::make_unique<CPanelMoveClearTextCommand>(static_cast<CPanelElement*>(first),
                                                              source, m_page, movePos);
        return std::make_unique<CPanelMoveCommand>(first, source, m_page, movePos);
      }
      return std::make_unique<CGroupMoveCommand>(first, source, m_page, movePos);
    }
    case DRAG_COPY_BUTTON:
    case DRAG_COPY_PANEL:
    case DRAG_COPY_STATUSFIELD:
    case DRAG_COPY_GROUP: {
      if (!first || count + AddedCount(first) > limit) return nullptr;
      // The copy is positioned and stripped before its paste command exists, so the command holds
      // the finished element.
      CItemElement* copy = CopyIntoConfiguration(first, m_page->GetDataManager());
      if (!copy) return nullptr;
      copy->SetItemPosition(copyPos);
      StripForTextlessPage(copy, m_page);
      return PasteCommand(copy, m_page);
    }
    case DRAG_MOVE_SELECTION: {
      // One offset for the whole selection, the distance its top-left corner travels. The members
      // keep their places relative to each other.
      const tagPosition d{movePos.x - elementPos.x, movePos.y - elementPos.y};
      if (source == m_page) {
        if (d.x == 0 && d.y == 0) return nullptr;
        auto* mulsel = dynamic_cast<CMulSelWidget*>(widget);
        if (!mulsel) return nullptr;
        return mulsel->MakeMoveCommand(movedScreen, 0);
      }
      const int n = static_cast<int>(payload->m_elements.size());
      if (count + n > limit) return nullptr;
      CItemArray items;
      for (CDataElement* e : payload->m_elements)
        if (auto* item = dynamic_cast<CItemElement*>(e)) items.push_back(item);
      if (textless)
        return std::make_unique<CMulSelMoveClearTextCommand>(items, source, m_page, d.x, d.y);
      return std::make_unique<CMulSelMoveCommand>(items, source, m_page, d.x, d.y);
    }
    case DRAG_COPY_SELECTION: {
      const int n = static_cast<int>(payload->m_elements.size());
      if (count + n > limit) return nullptr;
      CDataManager* manager = m_page->GetDataManager();
      // The copies are made in two passes over one shared table. All items are cloned first,
      // because an item may refer to one cloned later; only then can Substitute work with the full
      // table.
      CSubstitutionTable table;
      CItemArray copies;
      for (CDataElement* e : payload->m_elements) {
        auto* item = dynamic_cast<CItemElement*>(e);
        if (!item) continue;
        if (CItemElement* copy = item->Clone(manager, &table)) copies.push_back(copy);
      }
      const tagPosition d{copyPos.x - elementPos.x, copyPos.y - elementPos.y};
      for (CItemElement* copy : copies) {
        copy->Substitute(&table);
        // Must follow Substitute: references between copied items are redirected first, and what
        // still points outside the configuration is then dropped.
        copy->RemoveForeignReferences();
        const tagPosition at = copy->GetItemPosition();
        // Each copy moves by the same d. If the selection goes from x 100 to x 200, a member at
        // 120 ends at 220.
        copy->SetItemPosition({at.x + d.x, at.y + d.y});
        StripForTextlessPage(copy, m_page);
      }
      if (copies.empty()) return nullptr;
      return std::make_unique<CMulSelPasteCommand>(copies, m_page);
    }
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- builders

std::unique_ptr<CCommand> CPageWidget::MakeReorderCommand(int kind) const {
  CWidget* selected = GetSelectedWidget();
  if (kind < 0 || kind > 3 || !selected) return nullptr;
  // Kinds 1 and 3 go forward, 0 and 2 backward. An item already at that end gives no command.
  const bool forward = kind == 1 || kind == 3;
  if (forward ? !CanBringForward() : !CanSendBackward()) return nullptr;
  auto* item = dynamic_cast<CItemElement*>(selected->GetElement());
  if (!item) return nullptr;
  return std::make_unique<CItemReorderCommand>(item, m_page, kind);
}

std::unique_ptr<CCommand> CPageWidget::MakeCentreCommand(int kind) const {
  if (IsSelectedCentred(kind)) return nullptr;
  const tagDimension area = GetPageArea();
  // A multiple selection is aligned by its own widget, and must be caught before the single-item
  // path below.
  if (CMulSelWidget* mulsel = GetMulSelWidget()) return mulsel->MakeAlignCommand(kind, kind, area);
  CWidget* selected = GetSelectedWidget();
  auto* item = selected ? dynamic_cast<CItemElement*>(selected->GetElement()) : nullptr;
  if (!item) return nullptr;
  const tagPosition pos = selected->GetLogicalPos();
  const tagDimension size = selected->GetElementSize();
  // Kind 6 centres vertically and keeps x, kind 7 horizontally and keeps y. In an area 480 high an
  // item 100 high gets y = (480 - 100) / 2 = 190.
  if (kind == 6) return PositionCommand(item, m_page, {pos.x, (area.height - size.height) / 2});
  if (kind == 7) return PositionCommand(item, m_page, {(area.width - size.width) / 2, pos.y});
  return nullptr;
}

std::unique_ptr<CCommand> CPageWidget::MakeMoveCommand(const tagPosition& point) const {
  if (CMulSelWidget* mulsel = GetMulSelWidget()) return mulsel->MakeMoveCommand(point, 0);
  CWidget* selected = GetSelectedWidget();
  auto* item = selected ? dynamic_cast<CItemElement*>(selected->GetElement()) : nullptr;
  if (!item) return nullptr;
  // The point is in screen coordinates and is converted by the selected widget. Unlike a drop, an
  // unchanged position is not filtered out here.
  return PositionCommand(item, m_page, selected->ScreenToLogical(point));
}

std::unique_ptr<CCommand> CPageWidget::MakeDeleteCommand() const {
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    // A multiple selection without members gives no command, so the delete command never gets an
    // empty list.
    if (mulsel->GetChildCount() == 0) return nullptr;
    return std::make_unique<CMulSelDeleteCommand>(mulsel->GetMemberItems(), m_page);
  }
  CWidget* selected = GetSelectedWidget();
  auto* item = selected ? dynamic_cast<CItemElement*>(selected->GetElement()) : nullptr;
  if (!item) return nullptr;
  switch (item->GetElementType()) {
    case ELEMENT_BUTTON:
      return std::make_unique<CButtonDeleteCommand>(item, m_page);
    case ELEMENT_PANEL:
      return std::make_unique<CPanelDeleteCommand>(item, m_page);
    case ELEMENT_STATUSFIELD:
      return std::make_unique<CStatusFieldDeleteCommand>(item, m_page);
    case ELEMENT_GROUP:
      return std::make_unique<CGroupDeleteCommand>(item, m_page);
    default:
      return nullptr;
  }
}

// Built like MakeDeleteCommand but with cut commands. A new element type needs a case in both, or
// it can be deleted but not cut, or the reverse.
std::unique_ptr<CCommand> CPageWidget::MakeCutCommand() const {
  if (CMulSelWidget* mulsel = GetMulSelWidget()) {
    if (mulsel->GetChildCount() == 0) return nullptr;
    return std::make_unique<CMulSelCutCommand>(mulsel->GetMemberItems(), m_page);
  }
  CWidget* selected = GetSelectedWidget();
  auto* item = selected ? dynamic_cast<CItemElement*>(selected->GetElement()) : nullptr;
  if (!item) return nullptr;
  switch (item->GetElementType()) {
    case ELEMENT_BUTTON:
      return std::make_unique<CButtonCutCommand>(item, m_page);
    case ELEMENT_PANEL:
      return std::make_unique<CPanelCutCommand>(item, m_page);
    case ELEMENT_STATUSFIELD:
      return std::make_unique<CStatusFieldCutCommand>(item, m_page);
    case ELEMENT_GROUP:
      return std::make_unique<CGroupCutCommand>(item, m_page);
    default:
      return nullptr;
  }
}

std::unique_ptr<CCommand> CPageWidget::MakePasteCommand(
    const std::vector<CItemElement*>& items) const {
  if (items.empty()) return nullptr;
  // Tested before the texts are stripped, so a refused paste leaves the items as they were.
  if (m_page->GetItemCountExpanded() + static_cast<int>(items.size()) > m_page->GetMaxItemCount())
    return nullptr;
  for (CItemElement* item : items) StripForTextlessPage(item, m_page);
  // A single item uses the paste command of its own kind. Several share one command, so they are
  // added and undone as one step.
  if (items.size() == 1) return PasteCommand(items.front(), m_page);
  return std::make_unique<CMulSelPasteCommand>(items, m_page);
}

std::unique_ptr<CCommand> CPageWidget::MakeGroupCommand() const {
  CMulSelWidget* mulsel = GetMulSelWidget();
  // Grouping needs a multiple selection; with one item or none selected the result is nullptr.
  return mulsel ? mulsel->MakeGroupCommand(m_page) : nullptr;
}

std::unique_ptr<CCommand> CPageWidget::MakeUngroupCommand() const {
  // The cast also covers an empty selection, since a null widget stays null, so the result is
  // nullptr unless a group is selected.
  auto* group = dynamic_cast<CGroupWidget*>(GetSelectedWidget());
  return group ? group->MakeUngroupCommand(m_page) : nullptr;
}

std::unique_ptr<CCommand> CPageWidget::MakeImageCommand(CImageSource* image, bool pressed) const {
  CWidget* selected = GetSelectedWidget();
  if (!selected) return nullptr;
  // Only a button has a pressed image, so the flag goes to the button command and is ignored for a
  // panel. Other elements take no image and give nullptr.
  if (auto* b = dynamic_cast<CButtonElement*>(selected->GetElement()))
    return std::make_unique<CButtonImageCommand>(b, m_page, image, pressed, false);
  if (auto* p = dynamic_cast<CPanelElement*>(selected->GetElement()))
    return std::make_unique<CPanelImageCommand>(p, m_page, image);
  return nullptr;
}
