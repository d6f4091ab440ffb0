// The record of every kind of item (buttons, panels, status fields, scroll
// bars, list boxes, frames, ...): the values the XML sets and the visit of
// everything an item refers to.
#include <cstdio>

#include "Elements.h"
#include "ElementsShared.h"

namespace binforge {

// ------------------------------------------------------------------ items

void RealItem::setNumber(Prop p, uint32_t v) {
  const bool scrollButton = typeCode == TYPE_SCROLLBUTTON;
  switch (p) {
    case Prop::ReadOnly:
      readOnly = v != 0;
      break;
    case Prop::Hidden:
      hidden = v != 0;
      break;
    case Prop::PosX:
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
      selectedTextColor = v;
      break;
    case Prop::SelectedBGColor:
      selectedBgColor = v;
      break;
    case Prop::BarColor:
      barColor = v;
      break;
    case Prop::BorderColor:
      borderColor = v;
      break;
    case Prop::TextAlign:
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
      activeScript = true;
      break;
    case Prop::NoFill:
      transparency = 1;
      break;
    case Prop::StatusKind:
      statusKind = static_cast<uint16_t>(v);
      break;
    case Prop::ListBoxSubType:
      subType = static_cast<int32_t>(v);
      break;
    case Prop::SelectionStyle:
      selectionStyle = static_cast<int32_t>(v);
      break;
    case Prop::Direction:
      direction = static_cast<uint8_t>(v);
      break;
    case Prop::ScrollStyle:
      scrollStyle = static_cast<uint8_t>(v);
      break;
    case Prop::TotalIndications:
      totalIndications = static_cast<uint8_t>(v);
      break;
    case Prop::TotalSliders:
      totalSliders = static_cast<uint8_t>(v);
      break;
    case Prop::GapSize:
      gapSize = static_cast<uint8_t>(v);
      break;
    case Prop::LineThickness:
      lineThickness = static_cast<uint8_t>(v);
      break;
    case Prop::Margin:
      margin = static_cast<uint8_t>(v);
      break;
    case Prop::Adjustment:
      adjustment = static_cast<int32_t>(v);
      break;
    default:
      break;
  }
}

void RealItem::setText(Prop p, std::string_view text, const FontMapping& mapping) {
  if (p == Prop::Font) {
    char name[20] = {0};
    int fontSize = 0;
    const std::string t(text);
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

void RealItem::setRecord(Prop p, CFObject* r) {
  const bool scrollButton = typeCode == TYPE_SCROLLBUTTON;
  // Every button hands over its label and action list: no picture to look for there.
  auto* b = p == Prop::Label || p == Prop::ActionList ? nullptr : dynamic_cast<Bitmap*>(r);
  switch (p) {
    case Prop::Label:
      if (auto* s = dynamic_cast<String*>(r)) {
        if (typeCode == TYPE_PANEL || typeCode == TYPE_SYSTEMCHECKBOX) {
          labels.assign(1, s);
        } else if (!scrollButton) {
          labels.push_back(s);
        }
      }
      break;
    case Prop::Bitmap:
      if (b && !scrollButton && typeCode != TYPE_BUTTON) images.push_back(b);
      break;
    case Prop::EnumBitmap:
      if (b && !scrollButton) enumImages.push_back(b);
      break;
    case Prop::BitmapNormal:
    case Prop::ListBoxBitmap:
      if (b) images.push_back(b);
      break;
    case Prop::BitmapPressed:
      if (b) pressedImages.push_back(b);
      break;
    case Prop::StatusImage:
      if (b) statusImages.push_back(b);
      break;
    case Prop::BulletBitmap:
      bullet = b;
      break;
    case Prop::SelectedBulletBitmap:
      selectedBullet = b;
      break;
    case Prop::ItemBitmap:
      itemImage = b;
      break;
    case Prop::SelectedItemBitmap:
      selectedItemImage = b;
      break;
    case Prop::ExpandBitmap:
      expand = b;
      break;
    case Prop::SelectedExpandBitmap:
      selectedExpand = b;
      break;
    case Prop::BackgroundImage:
      background = b;
      break;
    case Prop::IndicatorImage:
      indicator = b;
      break;
    case Prop::MiddleSliderImage:
      middleSlider = b;
      break;
    case Prop::LeftSliderImage:
      leftSlider = b;
      break;
    case Prop::RightSliderImage:
      rightSlider = b;
      break;
    case Prop::ActionList:
      if (auto* l = dynamic_cast<ActionList*>(r); l && !scrollButton) actionLists.push_back(l);
      break;
    case Prop::Item:
      if (r) frameItems.push_back(r);
      break;
    case Prop::VScrollBar:
      vScrollBar = r;
      break;
    case Prop::HScrollBar:
      hScrollBar = r;
      break;
    case Prop::UpLeftButton:
      upLeft = r;
      break;
    case Prop::DownRightButton:
      downRight = r;
      break;
    case Prop::SoftButton:
      softButton = r;
      break;
    case Prop::ButtonRef:
      buttonRef = r;
      break;
    default:
      break;
  }
}

void RealItem::accept(Visitor& v) {
  thread_local int depth = 0;
  if (visiting_ || depth >= kMaxItemDepth) {
    v.itemLoop(*this);
    return;
  }
  visiting_ = true;
  ++depth;
  acceptChildren(v);
  --depth;
  visiting_ = false;
}

void RealItem::acceptChildren(Visitor& v) {
  switch (typeCode) {
    case TYPE_BUTTON:
      VisitAll(labels, v);
      VisitAll(images, v);
      VisitAll(pressedImages, v);
      VisitAll(actionLists, v);
      VisitAll(enumImages, v);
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
      for (Bitmap* b : {bullet, selectedBullet, itemImage, selectedItemImage, expand})
        VisitOne(b, v);
      VisitOne(hScrollBar, v);
      VisitOne(vScrollBar, v);
      VisitAll(statusImages, v);
      if (font) font->accept(v);
      break;
    case TYPE_SCROLLBUTTON:
      VisitAll(images, v);
      VisitAll(pressedImages, v);
      break;
    case TYPE_SCROLLBAR:
      VisitAll(images, v);
      VisitOne(upLeft, v);
      VisitOne(downRight, v);
      break;
    case TYPE_SLIDERBAR:
      VisitOne(softButton, v);
      for (Bitmap* b : {background, indicator, middleSlider, leftSlider, rightSlider})
        VisitOne(b, v);
      break;
    case TYPE_SYSTEMCHECKBOX:
      VisitOne(buttonRef, v);
      VisitAll(labels, v);
      break;
    case TYPE_FRAME:
      VisitAll(frameItems, v);
      return;  // a frame writes no record of its own
    default:
      break;
  }
  v.visitItem(*this);
}

}  // namespace binforge
