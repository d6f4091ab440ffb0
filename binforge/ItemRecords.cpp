// The record of every kind of item (buttons, panels, status fields, scroll
// bars, list boxes, frames, ...): the values the XML sets and the visit of
// everything an item refers to.
#include <cstdio>

#include "Elements.h"
#include "ElementsShared.h"

namespace binforge {

// ------------------------------------------------------------------ items

void RealItem::setNumber(Prop p, uint32_t v) {
  // A scroll button ignores the normal, toggle and enumeration flags and the function id; the
  // other numbers apply to it as to any item. The type code must therefore be set before the
  // properties arrive.
  const bool scrollButton = typeCode == TYPE_SCROLLBUTTON;
  switch (p) {
    case Prop::ReadOnly:
      readOnly = v != 0;
      break;
    case Prop::Hidden:
      hidden = v != 0;
      break;
    case Prop::PosX:
      // Positions, sizes and the gid keep only the low 16 bits, so 65537 is stored as 1.
      pos[0] = static_cast<uint16_t>(v);
      break;
    case Prop::PosY:
      pos[1] = static_cast<uint16_t>(v);
      break;
    case Prop::Width:
      size[0] = static_cast<uint16_t>(v);
      break;
    case Prop::Height:
      size[1] = static_cast<uint16_t>(v);
      break;
    case Prop::Gid:
      gid = static_cast<uint16_t>(v);
      // Remembers that a gid was given at all, because a gid of 0 would otherwise look like none.
      // The key and item code can then tell the two apart.
      gidSet = true;
      break;
    case Prop::TextColor:
      textColor = v;
      break;
    case Prop::BGColor:
      bgColor = v;
      break;
    case Prop::TextColorPressed:
      textColorPressed = v;
      break;
    case Prop::BGColorPressed:
      bgColorPressed = v;
      break;
    case Prop::SelectedTextColor:
      // Values that only some items have go through setExtras, which creates the extra block on
      // the first write.
      setExtras().selectedTextColor = v;
      break;
    case Prop::SelectedBGColor:
      setExtras().selectedBgColor = v;
      break;
    case Prop::BarColor:
      setExtras().barColor = v;
      break;
    case Prop::BorderColor:
      setExtras().borderColor = v;
      break;
    case Prop::TextAlign:
      // Both alignments are packed into one number: the low byte is horizontal and the next byte
      // vertical. 0x0102 gives hAlign 2 and vAlign 1.
      hAlign = static_cast<uint8_t>(v & 0xFF);
      vAlign = static_cast<uint8_t>((v >> 8) & 0xFF);
      break;
    case Prop::NormalFlag:
      if (!scrollButton) normal = true;
      break;
    case Prop::ToggleFlag:
      if (!scrollButton) toggle = true;
      break;
    case Prop::EnumFlag:
      if (!scrollButton) enumeration = true;
      break;
    case Prop::FunctionId:
      if (!scrollButton) functionId = static_cast<uint8_t>(v);
      break;
    case Prop::ActiveScript:
      // The value does not matter here: the property being present switches the script on, even
      // with v = 0. NoFill and the three button flags work the same way.
      activeScript = true;
      break;
    case Prop::NoFill:
      transparency = 1;
      break;
    case Prop::StatusKind:
      statusKind = static_cast<uint16_t>(v);
      break;
    case Prop::ListBoxSubType:
      setExtras().subType = static_cast<int32_t>(v);
      break;
    case Prop::SelectionStyle:
      setExtras().selectionStyle = static_cast<int32_t>(v);
      break;
    case Prop::Direction:
      // One-byte fields keep the low 8 bits of the value, so 300 would be stored as 44.
      setExtras().direction = static_cast<uint8_t>(v);
      break;
    case Prop::ScrollStyle:
      setExtras().scrollStyle = static_cast<uint8_t>(v);
      break;
    case Prop::TotalIndications:
      setExtras().totalIndications = static_cast<uint8_t>(v);
      break;
    case Prop::TotalSliders:
      setExtras().totalSliders = static_cast<uint8_t>(v);
      break;
    case Prop::GapSize:
      setExtras().gapSize = static_cast<uint8_t>(v);
      break;
    case Prop::LineThickness:
      setExtras().lineThickness = static_cast<uint8_t>(v);
      break;
    case Prop::Margin:
      setExtras().margin = static_cast<uint8_t>(v);
      break;
    case Prop::Adjustment:
      setExtras().adjustment = static_cast<int32_t>(v);
      break;
    default:
      break;
  }
}

// Takes the font, script name and script; any other property is ignored without an error. A
// repeated property replaces the earlier object.
void RealItem::setText(Prop p, std::string_view text, const FontMapping& mapping) {
  if (p == Prop::Font) {
    char name[20] = {0};
    int fontSize = 0;
    // sscanf needs a terminated string, which a string_view does not promise, so the text is
    // copied first.
    const std::string t(text);
    // The name ends at the first blank and holds at most 19 characters, which leaves room for the
    // terminator. "Arial 12" gives the name Arial and size 12; "Arial" alone leaves the size at 0.
    std::sscanf(t.c_str(), "%19s %d", name, &fontSize);
    font = std::make_unique<FontObject>();
    font->name = PlainString(name);
    font->size = fontSize;
  } else if (p == Prop::ScriptName) {
    scriptName = PlainString(text);
  } else if (p == Prop::Script) {
    script = MakeScript(text);
  }
  (void)mapping;
}

// Stores pointers to records without owning them. A record of the wrong class gives null in the
// dynamic_cast; lists then skip it, while the single picture slots are set to null.
void RealItem::setRecord(Prop p, CFObject* r) {
  const bool scrollButton = typeCode == TYPE_SCROLLBUTTON;
  // Every button hands over its label and action list: no picture to look for there.
  auto* b = p == Prop::Label || p == Prop::ActionList ? nullptr : dynamic_cast<Bitmap*>(r);
  switch (p) {
    case Prop::Label:
      if (auto* s = dynamic_cast<String*>(r)) {
        // Panels and system checkboxes hold one label, so the last one set wins. Other items
        // except scroll buttons collect their labels in the order given.
        if (typeCode == TYPE_PANEL || typeCode == TYPE_SYSTEMCHECKBOX) {
          labels.assign(1, s);
        } else if (!scrollButton) {
          labels.push_back(s);
        }
      }
      break;
    case Prop::Bitmap:
      // Plain buttons take no picture from this property; theirs come through BitmapNormal,
      // BitmapPressed and EnumBitmap.
      if (b && !scrollButton && typeCode != TYPE_BUTTON) images.push_back(b);
      break;
    case Prop::EnumBitmap:
      if (b && !scrollButton) setExtras().enumImages.push_back(b);
      break;
    case Prop::BitmapNormal:
    case Prop::ListBoxBitmap:
      if (b) images.push_back(b);
      break;
    case Prop::BitmapPressed:
      if (b) pressedImages.push_back(b);
      break;
    case Prop::StatusImage:
      if (b) setExtras().statusImages.push_back(b);
      break;
    case Prop::BulletBitmap:
      setExtras().bullet = b;
      break;
    case Prop::SelectedBulletBitmap:
      setExtras().selectedBullet = b;
      break;
    case Prop::ItemBitmap:
      setExtras().itemImage = b;
      break;
    case Prop::SelectedItemBitmap:
      setExtras().selectedItemImage = b;
      break;
    case Prop::ExpandBitmap:
      setExtras().expand = b;
      break;
    case Prop::SelectedExpandBitmap:
      setExtras().selectedExpand = b;
      break;
    case Prop::BackgroundImage:
      setExtras().background = b;
      break;
    case Prop::IndicatorImage:
      setExtras().indicator = b;
      break;
    case Prop::MiddleSliderImage:
      setExtras().middleSlider = b;
      break;
    case Prop::LeftSliderImage:
      setExtras().leftSlider = b;
      break;
    case Prop::RightSliderImage:
      setExtras().rightSlider = b;
      break;
    case Prop::ActionList:
      if (auto* l = dynamic_cast<ActionList*>(r); l && !scrollButton) actionLists.push_back(l);
      break;
    case Prop::Item:
      // Frame items and the scroll bar and button references below are kept as plain CFObject
      // pointers, with no check of their class.
      if (r) setExtras().frameItems.push_back(r);
      break;
    case Prop::VScrollBar:
      setExtras().vScrollBar = r;
      break;
    case Prop::HScrollBar:
      setExtras().hScrollBar = r;
      break;
    case Prop::UpLeftButton:
      setExtras().upLeft = r;
      break;
    case Prop::DownRightButton:
      setExtras().downRight = r;
      break;
    case Prop::SoftButton:
      setExtras().softButton = r;
      break;
    case Prop::ButtonRef:
      setExtras().buttonRef = r;
      break;
    default:
      break;
  }
}

// Guards the walk through items that refer to other items. An item met again while its own visit
// is still running, or one nested kMaxItemDepth deep, is reported through itemLoop and its
// children are not entered.
void RealItem::accept(Visitor& v) {
  // Counts the nested accept calls of this thread across all items. It stops long chains of
  // different items, which visiting_ alone would not catch.
  thread_local int depth = 0;
  if (visiting_ || depth >= kMaxItemDepth) {
    v.itemLoop(*this);
    return;
  }
  // Set before the children and cleared after them, so an item shared by two parents is visited
  // under both, and only a real loop is stopped.
  visiting_ = true;
  ++depth;
  acceptChildren(v);
  --depth;
  visiting_ = false;
}

// The type code selects which references are followed, and their order here is the order in which
// the visitor meets them. Children come first and visitItem last, so the visitor has seen what an
// item refers to before the item itself.
void RealItem::acceptChildren(Visitor& v) {
  switch (typeCode) {
    case TYPE_BUTTON:
      VisitAll(labels, v);
      VisitAll(images, v);
      VisitAll(pressedImages, v);
      VisitAll(actionLists, v);
      VisitAll(extras().enumImages, v);
      if (font) font->accept(v);
      if (scriptName) scriptName->accept(v);
      if (script) script->accept(v);
      break;
    case TYPE_PANEL:
      VisitAll(images, v);
      VisitAll(labels, v);
      if (font) font->accept(v);
      if (scriptName) scriptName->accept(v);
      break;
    case TYPE_STATUSFIELD:
    case TYPE_PROGRESSBAR:
      VisitAll(images, v);
      VisitAll(labels, v);
      if (font) font->accept(v);
      break;
    case TYPE_LISTBOX:
      VisitAll(images, v);
      for (Bitmap* b : {extras().bullet, extras().selectedBullet, extras().itemImage,
                        extras().selectedItemImage, extras().expand})
        VisitOne(b, v);
      VisitOne(extras().hScrollBar, v);
      VisitOne(extras().vScrollBar, v);
      VisitAll(extras().statusImages, v);
      if (font) font->accept(v);
      break;
    case TYPE_SCROLLBUTTON:
      VisitAll(images, v);
      VisitAll(pressedImages, v);
      break;
    case TYPE_SCROLLBAR:
      VisitAll(images, v);
      VisitOne(extras().upLeft, v);
      VisitOne(extras().downRight, v);
      break;
    case TYPE_SLIDERBAR:
      VisitOne(extras().softButton, v);
      for (Bitmap* b : {extras().background, extras().indicator, extras().middleSlider,
                        extras().leftSlider, extras().rightSlider})
        VisitOne(b, v);
      break;
    case TYPE_SYSTEMCHECKBOX:
      VisitOne(extras().buttonRef, v);
      VisitAll(labels, v);
      break;
    case TYPE_FRAME:
      VisitAll(extras().frameItems, v);
      return;  // a frame writes no record of its own
    default:
      break;
  }
  v.visitItem(*this);
}

// Reading never allocates: an item without extras shares one constant, empty block, so callers
// need no null check.
const RealItemExtras& RealItem::extras() const {
  static const RealItemExtras kNone;
  return extras_ ? *extras_ : kNone;
}

// Use this only to write, since it creates the block for good. The reference stays valid as long
// as the item keeps its extras.
RealItemExtras& RealItem::setExtras() {
  if (!extras_) extras_ = std::make_unique<RealItemExtras>();
  return *extras_;
}

}  // namespace binforge
