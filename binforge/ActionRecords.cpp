// Action lists and the records of every kind of action: the values the XML
// sets, their visits and the copies key inheritance makes.
#include <cctype>

#include "Elements.h"
#include "ElementsShared.h"
#include "raycode/RayCode.h"

namespace binforge {

namespace {

// Compares without regard to case. The size check comes first so that both indexes stay in range,
// and the casts are needed because tolower is undefined for negative char values.
bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Gives the position of the text in the list, or -1. Callers store that position as the value, so
// the order of the words is part of the result and must not change.
int IndexOf(std::string_view text, std::initializer_list<const char*> words) {
  int i = 0;
  for (const char* w : words) {
    if (IEquals(text, w)) return i;
    ++i;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------------ action lists

void ActionList::accept(Visitor& v) {
  // The actions are visited before their list, so a visitor has met each action by the time it
  // reaches the list that refers to it.
  VisitAll(actions, v);
  v.visitActionList(*this);
}

// Appends, so a list collects its actions in the order they are set. A null record or one of
// another kind is dropped by the cast.
void ActionList::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Action)
    if (auto* a = dynamic_cast<Action*>(r)) actions.push_back(a);
}

// Makes a deep copy. The new actions belong to the copy through its owned list, while actions
// holds plain pointers to the same objects, so both lists must stay in step. The pointers remain
// good when owned grows, because only the unique_ptrs move.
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
// Copies what the action kinds have in common: type code and XML id, with the copy mark set. Each
// clone() adds the fields of its own kind, so a new field must be added there too or the copy
// keeps its default.
template <typename T>
std::unique_ptr<T> CloneBase(const T& src) {
  auto c = std::make_unique<T>();
  c->typeCode = src.typeCode;
  c->isCopy = 1;
  c->setXmlId(src.getXmlId());
  return c;
}
}  // namespace

// A clone carries its own name in ownedName and that one wins. Otherwise the names set from the
// document are visited, except for database codes, which take none.
void IRCode::accept(Visitor& v) {
  if (ownedName)
    ownedName->accept(v);
  else if (!isDb())
    VisitAll(names, v);
  v.visitAction(*this);
}

// WhilePressed, Protected and NoExtender act by being set at all: their value is ignored, so even
// 0 switches them. The narrower fields keep just the low bits, so 256 repeats would be stored as
// 0.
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

// Converts the text at once and looks at isProtected while doing so, so Protected has to be set
// before Code. An empty result is kept as a problem text instead of being raised as an error, and
// the omissions report prints it later.
void IRCode::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p != Prop::Code || isDb()) return;
  code = ConvertIrCodeText(text, isProtected != 0, format);
  // A later good text clears the complaint about an earlier one.
  codeProblem.reset();
  if (code.empty()) {
    char* why = VKQ_GetLastError();
    // The trimming and the cut at 60 characters serve the message alone; the conversion above got
    // the whole text.
    std::string_view shown = text;
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back())))
      shown.remove_suffix(1);
    while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.front())))
      shown.remove_prefix(1);
    codeProblem = std::make_unique<std::string>("the code " + std::string(shown.substr(0, 60)) +
                                                (shown.size() > 60 ? "..." : "") +
                                                " cannot be turned into a signal");
    if (why && *why) *codeProblem += std::string(" (") + why + ")";
    // The reason was handed over as a separate text, so it is released here, after its words have
    // been copied into the message.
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
  // A copy that is not a database code becomes TYPE_IRCODE, even if its source had one of the
  // other two IR types.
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
    // The copy owns its name, which is why accept() looks at ownedName first. Of several names the
    // first is taken.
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
// The module and page casts give null for a record of the wrong kind, which also clears an earlier
// target. The button is kept as a plain record, whatever its kind.
void Alias::setRecord(Prop p, CFObject* r) {
  if (p == Prop::ModuleRef) module = dynamic_cast<Module*>(r);
  if (p == Prop::PageRef) page = dynamic_cast<Page*>(r);
  if (p == Prop::ButtonRef) button = r;
}
// The targets are shared, not copied: the clone points to the same module, page and button as its
// source.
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
// HexMode steers how the command string is decoded in setText(), so it has to arrive before that
// string.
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
      // The stored speed is the position in this list, not the rate: "9600" gives 4. A text that
      // is not listed leaves the earlier value in place.
      i = IndexOf(text, {"300", "1200", "2400", "4800", "9600", "14400", "19200", "28800", "31250",
                         "38400", "57600", "115200"});
      if (i >= 0) speed = i;
      break;
    case Prop::DataBits:
      i = IndexOf(text, {"5", "6", "7", "8"});
      if (i >= 0) dataBits = i;
      break;
    case Prop::StopBits:
      // Positions again: "1.5" gives 1 and "2" gives 2.
      i = IndexOf(text, {"1", "1.5", "2"});
      if (i >= 0) stopBits = i;
      break;
    case Prop::CommandString:
      // The text is kept as written beside the bytes decoded from it, and clone() copies both, so
      // a copy need not decode again.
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
  // Either kind of name is copied, so a copy made from a copy keeps its name too.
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
      // Setting a test clears testOn, so TestOn must follow Test. A value of 1 picks TYPE_TEST_B
      // and any other value TYPE_TEST_A.
      hasTest = true;
      testOn = 0;
      testType = v == 1 ? TYPE_TEST_B : TYPE_TEST_A;
      break;
    case Prop::TestOn:
      // Without a test before it, the state is ignored.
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

}  // namespace binforge
