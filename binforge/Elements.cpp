// Records of the pictures, sounds, extenders and hard keys, and the
// registration of every element class. The rest of the element records
// lives beside them: items (ItemRecords), action lists and actions
// (ActionRecords) and the text forms of their values (ElementTextForms).
#include "Elements.h"

#include <fstream>

#include "ElementsShared.h"
#include "ObjectRegistry.h"

namespace binforge {

// ------------------------------------------------------------------ images, sounds

void Bitmap::accept(Visitor& v) { v.visitBitmap(*this); }

// Alpha is switched on by being set, whatever the value. The casts keep the bits, so 0xFFFFFFFF is
// stored as -1.
void Bitmap::setNumber(Prop p, uint32_t v) {
  if (p == Prop::TransparentIndex) transparentIndex = static_cast<int32_t>(v);
  if (p == Prop::TransparentColour) transparency = static_cast<int32_t>(v);
  if (p == Prop::Alpha) alpha = 1;
}

// Only the path is noted here; setting it does not open the file.
void Bitmap::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p == Prop::FileName) path = std::string(text);
}

void SoundElement::accept(Visitor& v) { v.visitSound(*this); }

// Opening at the end makes tellg give the file size, and no content is read. If the file cannot be
// opened, path and length keep their earlier values, so the path is set only for a file that was
// really there.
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

// Ports, name and ident are visited before the extender itself, the same children-first order as
// in the action lists.
void Extender::accept(Visitor& v) {
  for (auto& port : ports) port->accept(v);
  if (name) name->accept(v);
  if (ident) ident->accept(v);
  v.visitExtender(*this);
}

void Extender::setNumber(Prop p, uint32_t v) {
  if (p == Prop::ExtenderKind) kind = static_cast<int32_t>(v);
}

// Setting a name or ident again replaces the record made before, which the extender owns.
void Extender::setText(Prop p, std::string_view text, const FontMapping&) {
  if (p == Prop::ExtenderName) name = PlainString(text);
  if (p == Prop::ExtenderIdent) ident = PlainString(text);
  if (p == Prop::IpAddress) ipAddress = std::string(text);
}

// The extender owns the port. The returned pointer stays good when more ports are added, because
// the vector moves its unique_ptrs and not the ports. Numbers are not compared, so adding the same
// number twice gives two ports.
Port* Extender::addPort(int32_t number) {
  ports.push_back(std::make_unique<Port>());
  ports.back()->number = number;
  return ports.back().get();
}

// ------------------------------------------------------------------ keys

void HardKey::setNumber(Prop p, uint32_t v) {
  // NoPunchThrough and ActiveScript count as soon as they are set, even with 0, while ReadOnly and
  // Hidden follow the value and can be switched off again.
  switch (p) {
    case Prop::KeyId:
      keyId = static_cast<int32_t>(v);
      break;
    case Prop::Gid:
      gid = static_cast<uint16_t>(v);
      // Tells a gid that was set to 0 from one that was not set at all.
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
    // Replaces instead of appending, so a key has at most one action list from here and the last
    // one set wins. A record of another kind leaves the earlier list in place.
    if (auto* l = dynamic_cast<ActionList*>(r)) actionLists.assign(1, l);
  } else if (p == Prop::Label && isFirm()) {
    if (auto* s = dynamic_cast<String*>(r)) labels.assign(1, s);
  }
}

// Firm keys and the other keys visit different children in a fixed order: script and labels for
// the first, script name and script for the second. The action lists and the key itself come last
// for both, so a visitor has seen all parts before the key.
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

// ------------------------------------------------------------------ registration

void RegisterElementClasses(ObjectRegistry& reg) {
  struct ItemType {
    uint16_t type;
    const char* message;
  };
  // Each message holds one %d for the id of the element, so a new entry needs exactly that
  // placeholder.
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
  // All these item types are made as RealItem; the type code given here is what tells a button
  // from a panel.
  for (const ItemType& t : kItems)
    reg.RegisterClass(Kind::Item,
                      {t.type, 1, [] { return std::make_unique<RealItem>(); }, t.message});
  // Hard keys and firm keys share the HardKey class. Their differences lie in the isFirm()
  // branches of setRecord() and accept().
  reg.RegisterClass(Kind::Key, {TYPE_HARDKEY, 1, [] { return std::make_unique<HardKey>(); },
                                "Creation of hardkey with id = %d failed.\n"});
  reg.RegisterClass(Kind::Key, {TYPE_FIRMKEY, 1, [] { return std::make_unique<HardKey>(); },
                                "Creation of firmkey with id = %d failed.\n"});
  // Captures the registry by reference, which is fine because the helper is used only within this
  // call.
  auto action = [&reg](uint16_t type, int cls, auto make, const char* message) {
    reg.RegisterClass(Kind::Action, {type, cls, make, message});
  };
  // Four action types share the Alias record, which has room for each kind of target: module,
  // page, button, key id or special code.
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
  // The three IR types and the database type make the same record and share the number 4, as the
  // alias types share 1. Only the message differs, so isDb() has to separate them later.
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
