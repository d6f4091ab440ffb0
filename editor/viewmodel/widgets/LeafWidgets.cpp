/*
 * Builds the canvas widgets for buttons, panels, status fields and groups and keeps them in step
 * with their elements. A constructor copies the element's look into a label and an image, then
 * Relayout turns page geometry into a screen rectangle. Later changes arrive through OnCommand,
 * which filters by hint and by element and hands over to OnElementNotify, where the changed
 * properties are read again from the element. Groups pass such notices on to one widget per
 * member. Drops are answered with a command that is returned to the caller, not run here.
 */
#include "LeafWidgets.h"

#include <algorithm>

#include "WidgetFactory.h"
#include "WidgetView.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/ButtonCommands.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PanelCommands.h"
#include "services/dnd/DragObject.h"

namespace {

// What a leaf shows of its element.
struct tagItemLook {
  // ReadLook fills these fields by position from braced lists, so a change of order here must be
  // repeated in each of its lists.
  std::string text;
  tagTextAlignment alignment;
  tagColor textColor;
  tagFont font;
  // Borrowed from the element; null when a status field has no picture.
  CImageSource* image = nullptr;
  tagColor backColor;
  tagDimension dimension;
  tagTransparency transparency;
  tagPosition position;
};

// The battery field shows its last picture, other fields their first: with 4 sources the battery
// takes index 3 and the others index 0. Without sources the result is null, so index -1 is not
// asked for.
CImageSource* StatusFieldPicture(CStatusFieldElement* field) {
  const int count = field->GetImageSourceCount();
  if (count <= 0) return nullptr;
  const int index = field->GetGid().gid == GID_STATUS_BATTERY ? count - 1 : 0;
  return field->GetImageSourceAt(index);
}

// An item that is none of the three kinds yields the default look. Status fields have no label of
// their own here, so their default format text stands in for it.
tagItemLook ReadLook(CItemElement* item) {
  tagItemLook look;
  if (auto* b = dynamic_cast<CButtonElement*>(item)) {
    look = {b->GetLabel(),     b->GetTextAlignment(), b->GetTextColor(),
            b->GetFont(),      b->GetImageSource(),   b->GetBackgroundColor(),
            b->GetDimension(), b->GetTransparency(),  b->GetPosition()};
  } else if (auto* p = dynamic_cast<CPanelElement*>(item)) {
    look = {p->GetLabel(),     p->GetTextAlignment(), p->GetTextColor(),
            p->GetFont(),      p->GetImageSource(),   p->GetBackgroundColor(),
            p->GetDimension(), p->GetTransparency(),  p->GetPosition()};
  } else if (auto* s = dynamic_cast<CStatusFieldElement*>(item)) {
    look = {
        s->GetDefaultFormatText(), s->GetTextAlignment(),   s->GetTextColor(), s->GetFont(),
        StatusFieldPicture(s),     s->GetBackgroundColor(), s->GetDimension(), s->GetTransparency(),
        s->GetPosition()};
  }
  return look;
}

// Wraps the model's drag payload for drag and drop and adds where the drag began: widget, page and
// zoom. Null comes back when the element offers no payload or no drag object can be made from it.
// The payload is owned by this call and freed with it; the drag object alone goes on.
std::unique_ptr<COleDragObject> PayloadOf(std::unique_ptr<CDragPayload> payload,
                                          const CWidget* widget, CItemElement* item,
                                          int zoomIndex) {
  if (!payload) return nullptr;
  auto object = COleDragObject::FromPayload(*payload);
  if (!object) return nullptr;
  // The drag object keeps a non-const widget pointer, while the GetDragObject methods that call
  // this are const.
  object->m_widget = const_cast<CWidget*>(widget);
  // This field carries the source page, not the dragged item.
  object->m_element = item->GetParentPage();
  object->m_zoomIndex = zoomIndex;
  return object;
}

// The first dragged element as a T, when it is a different element than
// the widget's own.
template <class T>
T* OtherSource(const COleDragObject* payload, const CDataElement* own) {
  // Looks at the first element alone. An empty list, another element type or a drop on the source
  // itself gives null, which the OnDrop methods treat as nothing to do.
  if (!payload || payload->m_elements.empty()) return nullptr;
  auto* source = dynamic_cast<T*>(payload->m_elements.front());
  return source == own ? nullptr : source;
}

}  // namespace

// ---------------------------------------------------------------- CItemWidget

CItemWidget::CItemWidget(CItemElement* item, IWidgetView* view) : CWidget(view), m_item(item) {
  // The screen rectangle is not set here: the derived constructors call Relayout once the image
  // has its size. The label receives this widget as its owner, the interface that answers for zoom
  // index and size.
  const tagItemLook look = ReadLook(item);
  m_label =
      std::make_unique<CWidgetLabel>(this, look.text, look.alignment, look.textColor, look.font);
  m_image = std::make_unique<CWidgetImage>(look.image, look.backColor);
  m_image->SetSize(look.dimension);
  m_image->SetTransparency(look.transparency);
  m_image->SetOrigin(look.position);
}

CItemWidget::~CItemWidget() = default;

CDataElement* CItemWidget::GetElement() const { return m_item; }

bool CItemWidget::IsWidgetOf(const CDataElement* element) const {
  return element && element == m_item;
}

void CItemWidget::CollectElements(std::vector<CDataElement*>& out) const { out.push_back(m_item); }

tagPosition CItemWidget::GetElementPos() const { return m_item->GetItemPosition(); }

tagDimension CItemWidget::GetElementSize() const { return m_item->GetItemDimension(); }

// Scales the page position and adds the canvas origin: x 20 at factor 0.5 with origin 10 gives 10
// + 10 = 20. Width and height come from the image, not from the element, so a size change must
// reach m_image before this is called.
void CItemWidget::Relayout() {
  const float f = GetZoomFactor();
  const tagPosition pos = m_item->GetItemPosition();
  // The image needs the current factor before its scaled size is read, or the rectangle would keep
  // the size of the former zoom.
  m_image->SetZoomFactor(f);
  const tagDimension size = m_image->GetScaledSize();
  SetScreenRect(ScaleTrunc(pos.x, f) + m_origin.x, ScaleTrunc(pos.y, f) + m_origin.y, size.width,
                size.height);
}

// Does not ask for a repaint; callers invalidate before it for the old place and after it for the
// new one.
void CItemWidget::ReadPosition() {
  m_image->SetOrigin(m_item->GetItemPosition());
  Relayout();
}

// Works out the size for a given zoom index without changing the zoom stored in the image.
tagDimension CItemWidget::GetLabelSizeAtZoom(int zoomIndex) const {
  return m_image->GetScaledSize(PainterZoomFactor(zoomIndex));
}

// The point must hit the widget first; after that the model element decides by the kind of
// payload. The converted payload lives just for this call.
bool CItemWidget::CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const {
  if (!payload || !HitTest(point)) return false;
  const CDragPayload model = payload->AsPayload();
  return m_item->CanDrop(&model);
}

void CItemWidget::ShowInStatusBar() {
  // The values shown below are the element's page units, not the zoomed screen rectangle.
  if (!m_view) return;
  const tagPosition pos = m_item->GetItemPosition();
  const tagDimension size = m_item->GetItemDimension();
  m_view->ShowPositionInStatusBar(pos.x, pos.y, size.width, size.height, false);
  m_view->ShowKindInStatusBar(m_item->GetElementType());
}

CDataElement* CItemWidget::GetCommandElement(CCommand* command) const {
  return command ? command->GetFacts().element : nullptr;
}

// Returns true when the change was to this widget's own element and has been taken over. The hint
// is tested first, so the facts are gathered just for hints this kind of widget takes.
bool CItemWidget::OnCommand(CCommand* command) {
  if (!command) return false;
  bool systemCheck = false;
  if (!TakesHint(command->GetHint(), systemCheck)) return false;
  const tagCommandFacts facts = command->GetFacts();
  // This comes before the element test on purpose of effect: a change to another item on a system
  // page also shows in this view's background, so the refresh must not depend on owning the
  // element.
  if (systemCheck && facts.page && facts.page->GetPageType() == PAGETYPE_SYSTEM && m_view)
    m_view->RequestRefresh();
  if (facts.element != m_item) return false;
  OnElementNotify(facts.hint);
  return true;
}

// ---------------------------------------------------------------- CButtonWidget

CButtonWidget::CButtonWidget(CButtonElement* button, IWidgetView* view)
    : CItemWidget(button, view) {
  Relayout();
}

// The constructor accepts nothing but a CButtonElement for m_item, so a static cast is enough.
CButtonElement* CButtonWidget::GetButton() const { return static_cast<CButtonElement*>(m_item); }

// Decides which commands OnCommand passes on. Changes of label, alignment, font and actions skip
// the system page check; changes of picture, colour, transparency and geometry ask for it. For a
// refused hint systemCheck is left as the caller set it. The group and multi-selection position
// hints are refused here and reach the button through OnElementNotify instead.
bool CButtonWidget::TakesHint(int hint, bool& systemCheck) const {
  switch (hint) {
    case HINT_BUTTON_ACTION_LIST:
    case HINT_BUTTON_ACTION_LIST_COPIED:
    case HINT_BUTTON_ACTION_LINKED:
    case HINT_BUTTON_LABEL:
    case HINT_BUTTON_TEXT_ALIGNMENT:
    case HINT_BUTTON_TEXT_FONT:
      systemCheck = false;
      return true;
    case HINT_BUTTON_APPEARANCE_COPIED:
    case HINT_BUTTON_IMAGE:
    case HINT_BUTTON_POSITION:
    case HINT_BUTTON_SIZE:
    case HINT_BUTTON_TEXT_COLOR:
    case HINT_BUTTON_TRANSPARENCY:
      systemCheck = true;
      return true;
    default:
      return false;
  }
}

std::unique_ptr<COleDragObject> CButtonWidget::GetDragObject(const tagKeyModifiers& keys) const {
  return PayloadOf(GetButton()->GetDragObject(keys), this, m_item, GetZoomIndex());
}

// Reads the current values from the element rather than from the command, so execute, undo and
// redo take the same path. Cases that alter the rectangle invalidate first, while it still covers
// the old area; the shared call at the end covers the new one. An unknown hint returns without a
// repaint.
void CButtonWidget::OnElementNotify(int hint) {
  CButtonElement* b = GetButton();
  switch (hint) {
    // An action list command can carry a new label as well, as the database drop in OnDrop does,
    // so the text is read again here.
    case HINT_BUTTON_ACTION_LIST:
    case HINT_BUTTON_LABEL:
      m_label->SetText(b->GetLabel());
      break;
    case HINT_BUTTON_ACTION_LIST_COPIED:
    // No part of the stored look is read again; the button is just repainted.
    case HINT_BUTTON_ACTION_LINKED:
      break;
    case HINT_BUTTON_APPEARANCE_COPIED:
      Invalidate();
      m_label->SetTextColor(b->GetTextColor());
      m_label->SetFont(b->GetFont());
      m_label->SetAlignment(b->GetTextAlignment());
      m_image->SetTransparency(b->GetTransparency());
      m_image->ChangeImage(b->GetImageSource());
      m_image->SetSize(b->GetDimension());
      m_image->SetFillColor(b->GetBackgroundColor());
      // Comes after SetSize, because Relayout takes its width and height from the image.
      Relayout();
      break;
    case HINT_BUTTON_IMAGE:
      Invalidate();
      m_image->ChangeImage(b->GetImageSource());
      // The size is read again along with the picture, so a dimension that changed with it is
      // followed.
      m_image->SetSize(b->GetDimension());
      Relayout();
      break;
    case HINT_BUTTON_POSITION:
    // Sent by the owning group's OnElementNotify, which forwards its own hint unchanged.
    case HINT_GROUP_POSITION:
    case HINT_MULSEL_POSITION:
      Invalidate();
      ReadPosition();
      break;
    case HINT_BUTTON_SIZE:
      Invalidate();
      m_image->SetSize(b->GetDimension());
      Relayout();
      break;
    case HINT_BUTTON_TEXT_ALIGNMENT:
      m_label->SetAlignment(b->GetTextAlignment());
      break;
    case HINT_BUTTON_TEXT_COLOR:
      m_label->SetTextColor(b->GetTextColor());
      // The text colour hint also covers the background colour, so both are read again.
      m_image->SetFillColor(b->GetBackgroundColor());
      break;
    case HINT_BUTTON_TEXT_FONT:
      m_label->SetFont(b->GetFont());
      break;
    case HINT_BUTTON_TRANSPARENCY:
      m_image->SetTransparency(b->GetTransparency());
      break;
    default:
      return;
  }
  Invalidate();
}

// Changes the shown text and not the element; the next label notice puts the element's own label
// back.
void CButtonWidget::SetLabelText(const std::string& text) {
  m_label->SetText(text);
  Invalidate();
}

// Chooses a command by the kind of drag and returns it for the caller to run; null means the drop
// changes nothing. The action cases set record to false and the appearance cases leave it alone,
// so the caller must give it a value beforehand.
std::unique_ptr<CCommand> CButtonWidget::OnDrop(const COleDragObject* payload,
                                                const tagPosition& /*point*/, bool& record,
                                                CPageElement* page) {
  if (!payload) return nullptr;
  CButtonElement* self = GetButton();
  switch (payload->m_operation) {
    case DRAG_ACTION_LIST: {
      CButtonElement* source = OtherSource<CButtonElement>(payload, self);
      if (!source) return nullptr;
      record = false;
      return std::make_unique<CButtonActionListCopyCommand>(source, self, page);
    }
    case DRAG_BUTTON_APPEARANCE: {
      CButtonElement* source = OtherSource<CButtonElement>(payload, self);
      if (!source) return nullptr;
      return std::make_unique<CButtonAppearanceCopyCommand>(source, self, page);
    }
    case DRAG_LINKED_ACTION: {
      CButtonElement* source = OtherSource<CButtonElement>(payload, self);
      if (!source) return nullptr;
      record = false;
      return std::make_unique<CButtonLinkActionCommand>(source, self, page);
    }
    case DRAG_DATABASE_FUNCTION: {
      auto* function = dynamic_cast<const CDeviceFunctionOleDragObject*>(payload);
      CDataManager* manager = self->GetDataManager();
      // Both checks stand before CreateIrAction, so a drop refused here creates no action.
      if (!function || !manager) return nullptr;
      CIrAction* action = manager->CreateIrAction();
      if (!action) return nullptr;
      action->SetIrType(IRCODE_DB);
      action->SetProtected(function->m_protectedCode);
      // A protected code is handed on as the string it came in; any other is first parsed into a
      // CBasicIrCode.
      if (function->m_protectedCode) {
        action->SetProtectedCode(function->m_irCode);
      } else {
        CBasicIrCode code;
        code.FromString(function->m_irCode);
        action->SetIrCode(code);
      }
      action->SetBrand(function->m_brand);
      action->SetDevice(function->m_deviceType);
      action->SetModel(function->m_model);
      action->SetFunction(function->m_function);
      tagIrDuration duration;
      // A duration of 0 means none was given and keeps the default tagIrDuration. A value of 500
      // gives kind IRDURATION_DURATION with value 500.
      if (function->m_duration != 0) {
        duration.kind = IRDURATION_DURATION;
        duration.value = function->m_duration;
      }
      action->SetDuration(duration);
      // With Shift held the function's name becomes the button's label and the flag passed below
      // is true; a function named Play then labels the button Play. Without Shift the flag is
      // false and the label is empty.
      const std::string label = function->m_shiftDown ? function->m_function : std::string();
      std::vector<CActionProperty*> actions{action};
      record = false;
      return std::make_unique<CButtonActionListCommand>(self, page, actions, function->m_shiftDown,
                                                        label);
    }
    case DRAG_GALLERY_BUTTON_APPEARANCE: {
      auto* gallery = dynamic_cast<const CGalButtonOleDragObject*>(payload);
      // The gallery keeps a button element (its gallery button) there.
      auto* source = gallery ? gallery->m_button : nullptr;
      // The source comes from m_button and not from the element list, so the test against the
      // button itself is repeated here instead of using OtherSource.
      if (!source || source == self) return nullptr;
      return std::make_unique<CButtonAppearanceCopyCommand>(source, self, page);
    }
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- CPanelWidget

CPanelWidget::CPanelWidget(CPanelElement* panel, IWidgetView* view) : CItemWidget(panel, view) {
  Relayout();
}

CPanelElement* CPanelWidget::GetPanel() const { return static_cast<CPanelElement*>(m_item); }

// Splits hints as the button does: text, alignment and font changes skip the system page check,
// the others ask for it. Position hints of groups and multi-selections are refused and come
// through OnElementNotify.
bool CPanelWidget::TakesHint(int hint, bool& systemCheck) const {
  switch (hint) {
    case HINT_PANEL_LABEL:
    case HINT_PANEL_TEXT_ALIGNMENT:
    case HINT_PANEL_TEXT_FONT:
      systemCheck = false;
      return true;
    case HINT_PANEL_APPEARANCE_COPIED:
    case HINT_PANEL_IMAGE:
    case HINT_PANEL_POSITION:
    case HINT_PANEL_SIZE:
    case HINT_PANEL_TEXT_COLOR:
    case HINT_PANEL_TRANSPARENCY:
      systemCheck = true;
      return true;
    default:
      return false;
  }
}

std::unique_ptr<COleDragObject> CPanelWidget::GetDragObject(const tagKeyModifiers& keys) const {
  return PayloadOf(GetPanel()->GetDragObject(keys), this, m_item, GetZoomIndex());
}

// Follows the same scheme as the button: read from the element, invalidate before and after a
// change of geometry, and return without repainting for a hint it does not know.
void CPanelWidget::OnElementNotify(int hint) {
  CPanelElement* p = GetPanel();
  switch (hint) {
    case HINT_PANEL_LABEL:
      m_label->SetText(p->GetLabel());
      break;
    case HINT_PANEL_APPEARANCE_COPIED:
      Invalidate();
      m_label->SetTextColor(p->GetTextColor());
      m_label->SetFont(p->GetFont());
      m_label->SetAlignment(p->GetTextAlignment());
      m_image->SetTransparency(p->GetTransparency());
      m_image->ChangeImage(p->GetImageSource());
      m_image->SetSize(p->GetDimension());
      m_image->SetFillColor(p->GetBackgroundColor());
      // Must follow SetSize, as the rectangle is taken from the image.
      Relayout();
      break;
    case HINT_PANEL_IMAGE:
      Invalidate();
      m_image->ChangeImage(p->GetImageSource());
      m_image->SetSize(p->GetDimension());
      Relayout();
      break;
    case HINT_PANEL_POSITION:
    // Forwarded by a group that moved; the panel's own position in the element is already the new
    // one when it is read here.
    case HINT_GROUP_POSITION:
    case HINT_MULSEL_POSITION:
      Invalidate();
      ReadPosition();
      break;
    case HINT_PANEL_SIZE:
      Invalidate();
      m_image->SetSize(p->GetDimension());
      Relayout();
      break;
    case HINT_PANEL_TEXT_ALIGNMENT:
      m_label->SetAlignment(p->GetTextAlignment());
      break;
    case HINT_PANEL_TEXT_COLOR:
      m_label->SetTextColor(p->GetTextColor());
      // The background colour has no hint of its own here and is renewed with the text colour.
      m_image->SetFillColor(p->GetBackgroundColor());
      break;
    case HINT_PANEL_TEXT_FONT:
      m_label->SetFont(p->GetFont());
      break;
    case HINT_PANEL_TRANSPARENCY:
      m_image->SetTransparency(p->GetTransparency());
      break;
    default:
      return;
  }
  Invalidate();
}

void CPanelWidget::SetLabelText(const std::string& text) {
  m_label->SetText(text);
  Invalidate();
}

// Takes the appearance of another panel and nothing else. The record flag is left as the caller
// set it.
std::unique_ptr<CCommand> CPanelWidget::OnDrop(const COleDragObject* payload,
                                               const tagPosition& /*point*/, bool& /*record*/,
                                               CPageElement* page) {
  if (!payload || payload->m_operation != DRAG_PANEL_APPEARANCE) return nullptr;
  CPanelElement* source = OtherSource<CPanelElement>(payload, GetPanel());
  if (!source) return nullptr;
  return std::make_unique<CPanelAppearanceCopyCommand>(source, GetPanel(), page);
}

// ---------------------------------------------------------------- CStatusFieldWidget

CStatusFieldWidget::CStatusFieldWidget(CStatusFieldElement* field, IWidgetView* view)
    : CItemWidget(field, view) {
  Relayout();
}

CStatusFieldElement* CStatusFieldWidget::GetStatusField() const {
  return static_cast<CStatusFieldElement*>(m_item);
}

bool CStatusFieldWidget::TakesHint(int hint, bool& systemCheck) const {
  // Set even for a hint that is refused; OnCommand returns in that case before it looks at the
  // flag.
  systemCheck = true;
  return hint == HINT_STATUS_FIELD_POSITION;
}

std::unique_ptr<COleDragObject> CStatusFieldWidget::GetDragObject(
    const tagKeyModifiers& keys) const {
  return PayloadOf(GetStatusField()->GetDragObject(keys), this, m_item, GetZoomIndex());
}

// Position is the one property followed after construction. Text, picture and colours stay as the
// constructor read them.
void CStatusFieldWidget::OnElementNotify(int hint) {
  if (hint != HINT_STATUS_FIELD_POSITION && hint != HINT_GROUP_POSITION &&
      hint != HINT_MULSEL_POSITION)
    return;
  // Marks the old place; the second call, after the move, marks the new one.
  Invalidate();
  ReadPosition();
  Invalidate();
}

// ---------------------------------------------------------------- CGroupWidget

CGroupWidget::CGroupWidget(CGroupElement* group, IWidgetView* view)
    : CWidget(view), m_group(group) {
  // One widget is made per member, in the group's order. Members that are null or for which the
  // factory returns nothing are left out, so there can be fewer widgets than items. Count and
  // access use the same false flag, which keeps the index in step with the count.
  CWidgetFactory* factory = CWidgetFactory::GetInstance();
  const int count = group->GetItemCount(false);
  for (int i = 0; i < count; ++i) {
    CItemElement* member = group->GetItem(i, false);
    if (!member) continue;
    if (auto widget = factory->CreateItemWidget(member, view))
      m_members.push_back(std::move(widget));
  }
  // Sets the group's own rectangle from the group element; the member widgets are not touched.
  Relayout();
}

// In a destructor this virtual call runs the version of this class, not an override further down.
CGroupWidget::~CGroupWidget() { DeleteMembers(); }

CDataElement* CGroupWidget::GetElement() const { return m_group; }

bool CGroupWidget::IsWidgetOf(const CDataElement* element) const {
  return element && element == m_group;
}

// Asks the members alone, so the group's own element does not count as contained; IsWidgetOf
// answers for that.
bool CGroupWidget::ContainsElement(const CDataElement* element) const {
  for (const auto& member : m_members)
    if (member->ContainsElement(element)) return true;
  return false;
}

// Reports the group as one element; the members are not added.
void CGroupWidget::CollectElements(std::vector<CDataElement*>& out) const {
  out.push_back(m_group);
}

// A point in a gap between members misses, even inside the group's rectangle. CanAcceptDrop
// depends on this, so drops in gaps are refused too.
bool CGroupWidget::HitTest(const tagPosition& point) const {
  for (const auto& member : m_members)
    if (member->HitTest(point)) return true;
  return false;
}

tagPosition CGroupWidget::GetElementPos() const { return m_group->GetPosition(); }

tagDimension CGroupWidget::GetElementSize() const { return m_group->GetDimension(); }

void CGroupWidget::SetHidden(bool hidden) {
  for (auto& member : m_members) member->SetHidden(hidden);
  CWidget::SetHidden(hidden);
}

// The members hold screen positions of their own, so the origin has to reach them as well as the
// group.
void CGroupWidget::SetOrigin(const tagPosition& origin) {
  for (auto& member : m_members) member->SetOrigin(origin);
  CWidget::SetOrigin(origin);
}

// Members and group shift by the same amount, which keeps the offsets that IntersectsRectAt
// computes from m_x and m_y valid.
void CGroupWidget::OffsetBy(const tagPosition& delta) {
  for (auto& member : m_members) member->OffsetBy(delta);
  CWidget::OffsetBy(delta);
}

// Lays out the group's rectangle alone, from the group element's bounds. Below zoom 1 the extent
// runs from the scaled first pixel to the scaled last one: x 10, width 21 at 0.5 gives 15 - 5 + 1
// = 11, where scaling the width and cutting it would give 10.
void CGroupWidget::Relayout() {
  const tagPosition p = m_group->GetPosition();
  const tagDimension s = m_group->GetDimension();
  const float f = GetZoomFactor();
  const int x = ScaleTrunc(p.x, f) + m_origin.x;
  const int y = ScaleTrunc(p.y, f) + m_origin.y;
  if (f < 1.0f) {
    // The last page pixel is always covered.
    SetScreenRect(x, y, ScaleTrunc(p.x + s.width - 1, f) - ScaleTrunc(p.x, f) + 1,
                  ScaleTrunc(p.y + s.height - 1, f) - ScaleTrunc(p.y, f) + 1);
  } else {
    // From zoom 1 up the plain product is right: width 20 at factor 2 gives 40, while the formula
    // above, with x 10, would give 58 - 20 + 1 = 39.
    SetScreenRect(x, y, ScaleTrunc(s.width, f), ScaleTrunc(s.height, f));
  }
}

// True when each member meets the rectangle, with the group imagined at topLeft; one miss is
// enough for false, and so is a group without members. The factor scales the present screen
// offsets: a member at x 30 in a group at x 10, with topLeft.x 100 and factor 2, is tested at 100
// + 40 = 140.
bool CGroupWidget::IntersectsRectAt(const tagPosition& topLeft, const tagCanvasRect& rect,
                                    float factor) const {
  if (m_members.empty()) return false;
  for (const auto& member : m_members) {
    const tagPosition pos = member->GetScreenPos();
    const tagPosition at{topLeft.x + ScaleTrunc(pos.x - m_x, factor),
                         topLeft.y + ScaleTrunc(pos.y - m_y, factor)};
    if (!member->IntersectsRectAt(at, rect, factor)) return false;
  }
  return true;
}

// Passes a move on to the members, which each read their new position from their own element. The
// group's rectangle is invalidated before and after, since it changes in between.
void CGroupWidget::OnElementNotify(int hint) {
  if (hint != HINT_GROUP_POSITION && hint != HINT_MULSEL_POSITION) return;
  Invalidate();
  for (auto& member : m_members) member->OnElementNotify(hint);
  Relayout();
  Invalidate();
}

// Takes the group position hint alone; a multi-selection move has to come in through
// OnElementNotify. As with single items, the system page refresh is requested before the element
// is compared, so moving another group there triggers it too.
bool CGroupWidget::OnCommand(CCommand* command) {
  if (!command || command->GetHint() != HINT_GROUP_POSITION) return false;
  const tagCommandFacts facts = command->GetFacts();
  if (facts.page && facts.page->GetPageType() == PAGETYPE_SYSTEM && m_view)
    m_view->RequestRefresh();
  if (facts.element != m_group) return false;
  OnElementNotify(HINT_GROUP_POSITION);
  return true;
}

void CGroupWidget::ShowInStatusBar() {
  if (!m_view) return;
  const tagPosition pos = m_group->GetPosition();
  const tagDimension size = m_group->GetDimension();
  m_view->ShowPositionInStatusBar(pos.x, pos.y, size.width, size.height, false);
  m_view->ShowKindInStatusBar(m_group->GetElementType());
}

std::unique_ptr<COleDragObject> CGroupWidget::GetDragObject(const tagKeyModifiers& keys) const {
  return PayloadOf(m_group->GetDragObject(keys), this, m_group, GetZoomIndex());
}

bool CGroupWidget::CanAcceptDrop(const COleDragObject* payload, const tagPosition& point) const {
  if (!payload || !HitTest(point)) return false;
  const CDragPayload model = payload->AsPayload();
  return m_group->CanDrop(&model);
}

// Builds the command without running it; the group and its member widgets stay as they are.
std::unique_ptr<CUngroupCommand> CGroupWidget::MakeUngroupCommand(CPageElement* page) const {
  return std::make_unique<CUngroupCommand>(m_group, page);
}

void CGroupWidget::DeleteMembers() { m_members.clear(); }

// Above zoom 1 the marker moves one pixel in at the top left with the same size: a widget at x 10,
// width 40 gives x 11, width 39. At zoom 1 and below it is x 10, width 39.
tagCanvasRect CGroupWidget::GetSelectionMarkerRect() const {
  if (GetZoomFactor() > 1.0f) return {m_x + 1, m_y + 1, m_width - 1, m_height - 1};
  return {m_x, m_y, m_width - 1, m_height - 1};
}
