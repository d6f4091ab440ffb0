#include "Elements.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "ObjectRegistry.h"
#include "TextForms.h"
#include "raycode/RayCode.h"

namespace binforge {

namespace {

std::unique_ptr<String> PlainString(std::string_view text) {
  auto s = std::make_unique<String>();
  s->setText(text, false, {});
  return s;
}

std::unique_ptr<ScriptObject> MakeScript(std::string_view text) {
  auto s = std::make_unique<ScriptObject>();
  if (!text.empty()) s->text = std::string(text);
  return s;
}

template <typename List>
void VisitAll(const List& list, Visitor& v) {
  for (auto* r : list)
    if (r) r->accept(v);
}
void VisitOne(CFObject* r, Visitor& v) {
  if (r) r->accept(v);
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int IndexOf(std::string_view text, std::initializer_list<const char*> words) {
  int i = 0;
  for (const char* w : words) {
    if (IEquals(text, w)) return i;
    ++i;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------------ text forms

uint32_t PackColour(std::string_view text) {
  int v[3] = {-1, -1, -1};
  const std::string t(text);
  std::sscanf(t.c_str(), "%d %d %d", &v[0], &v[1], &v[2]);
  const uint32_t r = static_cast<uint32_t>(v[0]), g = static_cast<uint32_t>(v[1]),
                 b = static_cast<uint32_t>(v[2]);
  return (((b << 8) | g) << 8) | r;
}

uint32_t PackTransparency(std::string_view text) {
  int v[3] = {-1, -1, -1};
  const std::string t(text);
  if (std::sscanf(t.c_str(), "%d %d %d", &v[0], &v[1], &v[2]) < 1) return 0;
  const uint32_t r = static_cast<uint32_t>(v[0]), g = static_cast<uint32_t>(v[1]),
                 b = static_cast<uint32_t>(v[2]);
  return ((((r << 8) | g) << 8) | b) << 8;
}

uint8_t DirectionCode(std::string_view w) {
  static constexpr std::pair<std::string_view, uint8_t> kWords[] = {
      {"VERTICAL", 1},      {"HORIZONTAL", 0},    {"LEFT", 3},
      {"RIGHT", 2},         {"DOWN", 1},          {"UP", 0},
      {"LEFT_TO_RIGHT", 0}, {"RIGHT_TO_LEFT", 1}, {"TOP_TO_BOTTOM", 2},
      {"BOTTOM_TO_TOP", 3},
  };
  for (const auto& [word, code] : kWords)
    if (w == word) return code;
  return 0;
}

std::vector<uint8_t> DecodeSerialCommand(std::string_view text, bool hex) {
  std::vector<uint8_t> out;
  if (hex) {
    std::string_view rest = text;
    while (!rest.empty()) {
      const size_t sp = rest.find(' ');
      const std::string_view piece = rest.substr(0, sp);
      out.push_back(static_cast<uint8_t>(StrToUL(piece, 16) & 0xFF));
      if (sp == std::string_view::npos) break;
      rest.remove_prefix(sp + 1);
    }
    return out;
  }
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(static_cast<uint8_t>(c));
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) {  // a backslash that ends the text stands for itself
      out.push_back(0x5C);
      ++i;
      continue;
    }
    const char e = text[i + 1];
    switch (e) {
      case '\\':
        out.push_back(0x5C);
        break;
      case 'e':
        out.push_back(0x1B);
        break;
      case 'n':
        out.push_back(0x0A);
        break;
      case 'r':
        out.push_back(0x0D);
        break;
      case 't':
        out.push_back(0x09);
        break;
      case 'x': {
        const std::string_view digits = text.substr(i + 2, 2);
        out.push_back(static_cast<uint8_t>(StrToUL(digits, 16) & 0xFF));
        i += 2 + digits.size();
        continue;
      }
      default:
        out.push_back(0);
        break;
    }
    i += 2;
  }
  return out;
}

bool ParseCountedBytes(std::string_view text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const size_t semi = text.find(';');
  if (semi != std::string_view::npos) text = text.substr(0, semi);
  std::string t(text);
  const char* p = t.c_str();
  char* end = nullptr;
  const long count = std::strtol(p, &end, 10);
  if (end == p || count <= 0) return false;
  // Never more bytes than the text can hold: each takes at least two characters.
  if (static_cast<unsigned long>(count) > t.size()) return false;
  p = end;
  for (long i = 0; i < count; ++i) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    const unsigned long b = std::strtoul(p, &end, 16);
    if (end == p) return false;
    bytes.push_back(static_cast<uint8_t>(b & 0xFF));
    p = end;
  }
  return true;
}

std::vector<uint8_t> ConvertIrCodeText(std::string_view text, bool isProtected, int32_t& format) {
  format = 0;
  std::vector<uint8_t> result;
  const std::string t(text);
  // The translator writes what it reports and reads no further than the lengths, so
  // the buffers need no clearing, and one pair per thread serves every code (taking
  // and freeing 64 kB per action makes the allocator merge its free memory each time).
  static thread_local const auto inBuf =
      std::make_unique_for_overwrite<uint8_t[]>(RAYCODE_OUTPUT_ROOM);
  static thread_local const auto outBuf =
      std::make_unique_for_overwrite<uint8_t[]>(RAYCODE_OUTPUT_ROOM);
  IrData in{0, 0, inBuf.get()};
  if (isProtected) {
    if (ConvertFromString(t.c_str(), &in) == 0 && in.len <= RAYCODE_OUTPUT_ROOM) {
      result.assign(inBuf.get(), inBuf.get() + in.len);
      format = IR_FORMAT_PROTECTED;
    }
    return result;
  }
  std::vector<uint8_t> own;
  if (ConvertFromString(t.c_str(), &in) != 0) {
    if (!ParseCountedBytes(text, own) || own.size() > RAYCODE_OUTPUT_ROOM) return result;
    std::copy(own.begin(), own.end(), inBuf.get());
    in.format = IR_FORMAT_UNKNOWN;
    in.len = static_cast<uint16_t>(own.size());
  }
  IrData out{0, 0, outBuf.get()};
  if (ConvertToECF(&in, &out) == 0 && out.len <= RAYCODE_OUTPUT_ROOM) {
    result.assign(outBuf.get(), outBuf.get() + out.len);
    format = IR_FORMAT_ECF;
  }
  return result;
}

// ------------------------------------------------------------------ images, sounds

void Bitmap::accept(Visitor& v) { v.visitBitmap(*this); }

void Bitmap::setNumber(Prop p, uint32_t v) {
  if (p == Prop::TransparentIndex) transparentIndex = static_cast<int32_t>(v);
  if (p == Prop::TransparentColour) transparency = static_cast<int32_t>(v);
  if (p == Prop::Alpha) alpha = 1;
}

void Bitmap::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p == Prop::FileName) path = std::string(text);
}

void SoundElement::accept(Visitor& v) { v.visitSound(*this); }

void SoundElement::open(const std::string& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return;
  const std::streamoff n = in.tellg();
  if (n < 0) return;
  path = p;
  // The record's length field is 32 bits; a larger file is not a sound.
  length = n > 0xFFFFFFF0 ? 0 : static_cast<uint32_t>(n);
}

// ------------------------------------------------------------------ extenders

void Port::accept(Visitor& v) { v.visitPort(*this); }
void Port::setNumber(Prop p, uint32_t v) {
  if (p == Prop::PortKind) kind = static_cast<int32_t>(v);
}

void Extender::accept(Visitor& v) {
  for (auto& port : ports) port->accept(v);
  if (name) name->accept(v);
  if (ident) ident->accept(v);
  v.visitExtender(*this);
}

void Extender::setNumber(Prop p, uint32_t v) {
  if (p == Prop::ExtenderKind) kind = static_cast<int32_t>(v);
}

void Extender::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p == Prop::ExtenderName) name = PlainString(text);
  if (p == Prop::ExtenderIdent) ident = PlainString(text);
  if (p == Prop::IpAddress) ipAddress = std::string(text);
}

Port* Extender::addPort(int32_t number) {
  ports.push_back(std::make_unique<Port>());
  ports.back()->number = number;
  return ports.back().get();
}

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
      setExtras().subType = static_cast<int32_t>(v);
      break;
    case Prop::SelectionStyle:
      setExtras().selectionStyle = static_cast<int32_t>(v);
      break;
    case Prop::Direction:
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
      for (Bitmap* b : {extras().bullet, extras().selectedBullet, extras().itemImage, extras().selectedItemImage, extras().expand})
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
      for (Bitmap* b : {extras().background, extras().indicator, extras().middleSlider, extras().leftSlider, extras().rightSlider})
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

const RealItemExtras& RealItem::extras() const {
  static const RealItemExtras kNone;
  return extras_ ? *extras_ : kNone;
}

RealItemExtras& RealItem::setExtras() {
  if (!extras_) extras_ = std::make_unique<RealItemExtras>();
  return *extras_;
}

// ------------------------------------------------------------------ keys

void HardKey::setNumber(Prop p, uint32_t v) {
  switch (p) {
    case Prop::KeyId:
      keyId = static_cast<int32_t>(v);
      break;
    case Prop::Gid:
      gid = static_cast<uint16_t>(v);
      gidSet = true;
      break;
    case Prop::NoPunchThrough:
      noPunchThrough = 1;
      break;
    case Prop::ReadOnly:
      readOnly = v != 0;
      break;
    case Prop::Hidden:
      hidden = v != 0;
      break;
    case Prop::FunctionId:
      functionId = static_cast<uint8_t>(v);
      break;
    case Prop::ActiveScript:
      activeScript = true;
      break;
    default:
      break;
  }
}

void HardKey::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p == Prop::Script) script = MakeScript(text);
  if (p == Prop::ScriptName) scriptName = PlainString(text);
}

void HardKey::setRecord(Prop p, CFObject* r) {
  if (p == Prop::KeyActionList) {
    if (auto* l = dynamic_cast<ActionList*>(r)) actionLists.assign(1, l);
  } else if (p == Prop::Label && isFirm()) {
    if (auto* s = dynamic_cast<String*>(r)) labels.assign(1, s);
  }
}

void HardKey::accept(Visitor& v) {
  if (isFirm()) {
    if (script) script->accept(v);
    VisitAll(labels, v);
  } else {
    if (scriptName) scriptName->accept(v);
    if (script) script->accept(v);
  }
  VisitAll(actionLists, v);
  v.visitKey(*this);
}

// ------------------------------------------------------------------ action lists

void ActionList::accept(Visitor& v) {
  VisitAll(actions, v);
  v.visitActionList(*this);
}

void ActionList::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Action)
    if (auto* a = dynamic_cast<Action*>(r)) actions.push_back(a);
}

std::unique_ptr<ActionList> ActionList::clone() const {
  auto c = std::make_unique<ActionList>();
  c->isCopy = 1;
  c->setXmlId(getXmlId());
  for (const Action* a : actions) {
    c->owned.push_back(a->clone());
    c->actions.push_back(c->owned.back().get());
  }
  return c;
}

// ------------------------------------------------------------------ actions

namespace {
template <typename T>
std::unique_ptr<T> CloneBase(const T& src) {
  auto c = std::make_unique<T>();
  c->typeCode = src.typeCode;
  c->isCopy = 1;
  c->setXmlId(src.getXmlId());
  return c;
}
}  // namespace

void IRCode::accept(Visitor& v) {
  if (ownedName)
    ownedName->accept(v);
  else if (!isDb())
    VisitAll(names, v);
  v.visitAction(*this);
}

void IRCode::setNumber(Prop p, uint32_t v) {
  switch (p) {
    case Prop::WhilePressed:
      whilePressed = 1;
      break;
    case Prop::NrRepeats:
      repeats = static_cast<uint8_t>(v);
      break;
    case Prop::Duration:
      duration = static_cast<uint16_t>(v);
      break;
    case Prop::Protected:
      isProtected = 1;
      break;
    case Prop::NoExtender:
      useModuleExtender = 0;
      break;
    case Prop::Port:
      port = static_cast<int32_t>(v);
      break;
    case Prop::DeviceId:
      deviceId = static_cast<uint8_t>(v);
      break;
    case Prop::BrandId:
      brandId = static_cast<uint16_t>(v);
      break;
    case Prop::CodeSetId:
      codeSetId = static_cast<uint16_t>(v);
      break;
    case Prop::FunctionId:
      functionId = static_cast<uint8_t>(v);
      break;
    default:
      break;
  }
}

void IRCode::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p != Prop::Code || isDb()) return;
  code = ConvertIrCodeText(text, isProtected != 0, format);
  codeProblem.reset();
  if (code.empty()) {
    char* why = VKQ_GetLastError();
    std::string_view shown = text;
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back())))
      shown.remove_suffix(1);
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.front())))
      shown.remove_prefix(1);
    codeProblem = std::make_unique<std::string>(
        "the code " + std::string(shown.substr(0, 60)) + (shown.size() > 60 ? "..." : "") +
        " cannot be turned into a signal");
    if (why && *why) *codeProblem += std::string(" (") + why + ")";
    RayCode_Free(why);
  }
}

void IRCode::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Name && !isDb()) {
    if (auto* s = dynamic_cast<String*>(r)) names.push_back(s);
  } else if (p == Prop::Extender) {
    extender = r;
  }
}

std::unique_ptr<Action> IRCode::clone() const {
  auto c = std::make_unique<IRCode>();
  c->typeCode = isDb() ? TYPE_DBCODE : TYPE_IRCODE;
  c->isCopy = 1;
  c->setXmlId(getXmlId());
  c->duration = duration;
  if (isDb()) {
    c->deviceId = deviceId;
    c->codeSetId = codeSetId;
    c->brandId = brandId;
    c->functionId = functionId;
    c->extender = extender;
    c->port = port;
  } else {
    c->format = format;
    c->code = code;
    c->repeats = repeats;
    c->whilePressed = whilePressed;
    if (!names.empty() && names.front()) c->ownedName = names.front()->copy();
  }
  return c;
}

void Delay::accept(Visitor& v) { v.visitAction(*this); }
void Delay::setNumber(Prop p, uint32_t v) {
  if (p == Prop::DelayValue) value = static_cast<int32_t>(v);
}
void Delay::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Extender) extender = r;
}
std::unique_ptr<Action> Delay::clone() const {
  auto c = CloneBase(*this);
  c->value = value;
  return c;
}

void Alias::accept(Visitor& v) { v.visitAction(*this); }
void Alias::setNumber(Prop p, uint32_t v) {
  if (p == Prop::KeyId) keyId = static_cast<int32_t>(v);
  if (p == Prop::SpecialCode) special = static_cast<int32_t>(v);
}
void Alias::setRecord(Prop p, CFObject* r) {
  if (p == Prop::ModuleRef) module = dynamic_cast<Module*>(r);
  if (p == Prop::PageRef) page = dynamic_cast<Page*>(r);
  if (p == Prop::ButtonRef) button = r;
}
std::unique_ptr<Action> Alias::clone() const {
  auto c = CloneBase(*this);
  c->module = module;
  c->page = page;
  c->button = button;
  c->keyId = keyId;
  c->special = special;
  return c;
}

void SoundAction::accept(Visitor& v) {
  VisitOne(sound, v);
  v.visitAction(*this);
}
void SoundAction::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p == Prop::SoundFile) soundPath = std::string(text);
}
void SoundAction::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Sound) sound = dynamic_cast<SoundElement*>(r);
}
std::unique_ptr<Action> SoundAction::clone() const {
  auto c = CloneBase(*this);
  c->soundPath = soundPath;
  c->sound = sound;  // one sound record per file, shared through the registry
  c->value = value;
  return c;
}

void SerialAction::accept(Visitor& v) {
  if (ownedName)
    ownedName->accept(v);
  else
    VisitOne(name, v);
  v.visitAction(*this);
}
void SerialAction::setNumber(Prop p, uint32_t v) {
  switch (p) {
    case Prop::Port:
      port = static_cast<int32_t>(v);
      break;
    case Prop::RepeatCount:
      repeatCount = static_cast<int32_t>(v);
      break;
    case Prop::RepeatDelay:
      repeatDelay = static_cast<int32_t>(v);
      break;
    case Prop::Parity:
      parity = static_cast<int32_t>(v);
      break;
    case Prop::HexMode:
      hex = static_cast<uint8_t>(v);
      break;
    default:
      break;
  }
}
void SerialAction::setText(Prop p, std::string_view text, const FontMapping&) {
  int i;
  switch (p) {
    case Prop::Speed:
      i = IndexOf(text, {"300", "1200", "2400", "4800", "9600", "14400", "19200", "28800", "31250",
                         "38400", "57600", "115200"});
      if (i >= 0) speed = i;
      break;
    case Prop::DataBits:
      i = IndexOf(text, {"5", "6", "7", "8"});
      if (i >= 0) dataBits = i;
      break;
    case Prop::StopBits:
      i = IndexOf(text, {"1", "1.5", "2"});
      if (i >= 0) stopBits = i;
      break;
    case Prop::CommandString:
      commandText = std::string(text);
      command = DecodeSerialCommand(text, hex != 0);
      break;
    default:
      break;
  }
}
void SerialAction::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Name) name = dynamic_cast<String*>(r);
  if (p == Prop::Extender) extender = r;
}
std::unique_ptr<Action> SerialAction::clone() const {
  auto c = CloneBase(*this);
  c->repeatCount = repeatCount;
  c->repeatDelay = repeatDelay;
  c->extender = extender;
  c->port = port;
  if (name)
    c->ownedName = name->copy();
  else if (ownedName)
    c->ownedName = ownedName->copy();
  c->commandText = commandText;
  c->hex = hex;
  c->command = command;
  c->speed = speed;
  c->dataBits = dataBits;
  c->stopBits = stopBits;
  c->parity = parity;
  return c;
}

void RelayAction::accept(Visitor& v) { v.visitAction(*this); }
void RelayAction::setNumber(Prop p, uint32_t v) {
  if (p == Prop::Port) port = static_cast<int32_t>(v);
  if (p == Prop::RelayCommand) command = static_cast<int32_t>(v);
}
void RelayAction::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Extender) extender = r;
}
std::unique_ptr<Action> RelayAction::clone() const {
  auto c = CloneBase(*this);
  c->command = command;
  c->extender = extender;
  c->port = port;
  return c;
}

void PowerSenseAction::accept(Visitor& v) { v.visitAction(*this); }
void PowerSenseAction::setNumber(Prop p, uint32_t v) {
  switch (p) {
    case Prop::Port:
      port = static_cast<int32_t>(v);
      break;
    case Prop::SenseMode:
      mode = static_cast<int32_t>(v);
      break;
    case Prop::Test:
      hasTest = true;
      testOn = 0;
      testType = v == 1 ? TYPE_TEST_B : TYPE_TEST_A;
      break;
    case Prop::TestOn:
      if (hasTest) testOn = static_cast<uint8_t>(v);
      break;
    default:
      break;
  }
}
void PowerSenseAction::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Extender) extender = r;
}
std::unique_ptr<Action> PowerSenseAction::clone() const {
  auto c = CloneBase(*this);
  c->extender = extender;
  c->port = port;
  c->mode = mode;
  c->hasTest = hasTest;
  c->testType = testType;
  c->testOn = testOn;  // the copy tests for the same state as its source
  return c;
}

// ------------------------------------------------------------------ registration

void RegisterElementClasses(ObjectRegistry& reg) {
  struct ItemType {
    uint16_t type;
    const char* message;
  };
  static constexpr ItemType kItems[] = {
      {TYPE_BUTTON, "Creation of button with id = %d failed.\n"},
      {TYPE_SCROLLBUTTON, "Creation of scrollbutton with id = %d failed.\n"},
      {TYPE_SCROLLBAR, "Creation of scrollbar with id = %d failed.\n"},
      {TYPE_SLIDERBAR, "Creation of sliderbar with id = %d failed.\n"},
      {TYPE_LISTBOX, "Creation of listbox with id = %d failed.\n"},
      {TYPE_PROGRESSBAR, "Creation of progressbar with id = %d failed.\n"},
      {TYPE_PANEL, "Creation of panel with id = %d failed.\n"},
      {TYPE_STATUSFIELD, "Creation of statusfield with id = %d failed.\n"},
      {TYPE_SYSTEMCHECKBOX, "Creation of systemcheckbox with id = %d failed.\n"},
      {TYPE_FRAME, "Creation of Frame with id = %d failed.\n"},
  };
  for (const ItemType& t : kItems)
    reg.RegisterClass(Kind::Item,
                      {t.type, 1, [] { return std::make_unique<RealItem>(); }, t.message});
  reg.RegisterClass(Kind::Key, {TYPE_HARDKEY, 1, [] { return std::make_unique<HardKey>(); },
                                "Creation of hardkey with id = %d failed.\n"});
  reg.RegisterClass(Kind::Key, {TYPE_FIRMKEY, 1, [] { return std::make_unique<HardKey>(); },
                                "Creation of firmkey with id = %d failed.\n"});
  auto action = [&reg](uint16_t type, int cls, auto make, const char* message) {
    reg.RegisterClass(Kind::Action, {type, cls, make, message});
  };
  auto alias = [] { return std::make_unique<Alias>(); };
  action(TYPE_BUTTONALIAS, 1, alias, "Creation of action buttonalias with id = %d failed.\n");
  action(TYPE_KEYALIAS, 1, alias, "Creation of action keyalias with id = %d failed.\n");
  action(TYPE_SPECIALACTION, 1, alias, "Creation of action Special Action with id = %d failed.\n");
  action(TYPE_JUMP, 1, alias, "Creation of action jumpalias with id = %d failed.\n");
  action(
      TYPE_DELAY, 2, [] { return std::make_unique<Delay>(); },
      "Creation of action delay with id = %d failed.\n");
  action(
      TYPE_SOUNDACTION, 3, [] { return std::make_unique<SoundAction>(); },
      "Creation of action Sound Action with id = %d failed.\n");
  auto ir = [] { return std::make_unique<IRCode>(); };
  for (uint16_t t : {TYPE_IRCODE, TYPE_IRCODE_B, TYPE_IRCODE_C, TYPE_DBCODE})
    action(t, 4, ir,
           t == TYPE_DBCODE ? "Creation of action dbcode with id = %d failed.\n"
                            : "Creation of action ircode with id = %d failed.\n");
  action(
      TYPE_SERIALACTION, 5, [] { return std::make_unique<SerialAction>(); },
      "Creation of action Serial Action with id = %d failed.\n");
  action(
      TYPE_RELAYACTION, 6, [] { return std::make_unique<RelayAction>(); },
      "Creation of action Relay Action with id = %d failed.\n");
  action(
      TYPE_POWERSENSE, 7, [] { return std::make_unique<PowerSenseAction>(); },
      "Creation of action PowerSense Action with id = %d failed.\n");
}

}  // namespace binforge
