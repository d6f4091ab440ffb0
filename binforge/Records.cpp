/*
 * Stores property values in the compiled records and walks the record tree for the passes. Setters
 * pick a field by its Prop and leave the record alone for a property they do not handle. Text that
 * becomes a string record goes through String::setText, which can encode it with the font mapping.
 * Root::accept then leads a Visitor down the module chains to pages and their items, children
 * before parents. Modules, pages and items are linked by plain pointers, while script names and
 * similar strings are owned by their record. The next links must be free of loops before a walk
 * starts.
 */
#include "Records.h"

#include "Elements.h"
#include "TextForms.h"
#include "codepage/include/codepage/CodePage.h"

namespace binforge {

namespace {

// With encode false the mapping is not used, so callers may pass an empty one.
std::unique_ptr<String> MakeString(std::string_view text, bool encode, const FontMapping& m) {
  auto s = std::make_unique<String>();
  s->setText(text, encode, m);
  return s;
}

// Empty text still yields a script record, but with its text unset, so a walk visits it and can
// tell it from a script with content.
std::unique_ptr<ScriptObject> MakeRecordScript(std::string_view text) {
  auto s = std::make_unique<ScriptObject>();
  if (!text.empty()) s->text = std::string(text);
  return s;
}

}  // namespace

std::string EncodeText(std::string_view bytes, const FontMapping& mapping) {
  std::string out;
  // Values written below stay under 0x10000, which takes at most three UTF-8 bytes, so the buffer
  // does not have to grow.
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 0) break;
    if (c <= 126) {
      out += ch;
      continue;
    }
    // Zero stands for "no mapping found", so a range whose sum comes out as 0 falls back to the
    // private-use form as well.
    uint32_t m = 0;
    for (const FontRange& r : mapping) {
      // The loop does not stop at a match, so the last matching range wins. The sum is cut to 16
      // bits: byte 128 with offset 8236 gives 8364 (U+20AC), while byte 200 with offset -200 gives
      // 0 and counts as unmapped.
      if (r.low <= c && c <= r.high) m = static_cast<uint32_t>(c + r.offset) & 0xFFFF;
    }
    // A mapped value that has no UTF-8 form (a surrogate) counts as unmapped; the
    // others are written in their proper UTF-8 length so the remote never sees an
    // overlong or cut sequence.
    if (m >= 0xD800 && m <= 0xDFFF) m = 0;
    if (m != 0) {
      codepage::AppendUtf8(out, m);
    } else {
      // Byte 128 without a mapping becomes U+F080, written as EF 82 80.
      codepage::AppendUtf8(out, 0xF000u + c);
    }
  }
  return out;
}

// Both branches set text_, so hasText() is true afterwards even for empty input. Without encode,
// zero bytes inside the text are kept.
void String::setText(std::string_view bytes, bool encode, const FontMapping& mapping) {
  if (encode && !bytes.empty()) {
    text_ = EncodeText(bytes, mapping);
  } else {
    text_ = std::string(bytes);
  }
}

// The shared empty string lets this return a reference when no text was set; use hasText() to tell
// unset from empty.
const std::string& String::text() const {
  static const std::string empty;
  return text_ ? *text_ : empty;
}

// The xml id, recordOffset and placed are not carried over, so the copy starts without a place of
// its own in the binary.
std::unique_ptr<String> String::copy() const {
  auto s = std::make_unique<String>();
  s->text_ = text_;
  s->readOnly = readOnly;
  s->isCopy = 1;
  return s;
}

void String::accept(Visitor& v) { v.visitString(*this); }
void ScriptObject::accept(Visitor& v) { v.visitScript(*this); }

void FontObject::accept(Visitor& v) {
  // The name is visited first, so a pass has already dealt with it when it reaches the font that
  // refers to it.
  if (name) name->accept(v);
  v.visitFont(*this);
}

// ---- Settings ----

void Settings::accept(Visitor& v) {
  if (projectName) projectName->accept(v);
  v.visitSettings(*this);
}

void Settings::setNumber(Prop p, uint32_t v) {
  // Signed settings take the same 32 bits, so 0xFFFFFFFF is stored as -1.
  const auto s = static_cast<int32_t>(v);
  switch (p) {
    case Prop::AddressingMode:
      addressingMode = s;
      break;
    case Prop::TimeFormat:
      timeFormat = s;
      break;
    case Prop::TimeZone:
      timeZone = s;
      break;
    case Prop::DaylightSaving:
      daylightSaving = v != 0;
      break;
    case Prop::WirelessTimeOut:
      // The product is formed in unsigned arithmetic, where a large value wraps instead of
      // overflowing a signed integer. A value of 5 is stored as 300.
      wirelessTimeOut = static_cast<int32_t>(v * 60u);
      break;
    case Prop::WirelessChannel:
      wirelessChannel = s;
      break;
    case Prop::WirelessMode:
      wirelessMode = s;
      break;
    case Prop::Language:
      language = s;
      break;
    case Prop::PickUpSensor:
      pickUpSensor = v != 0;
      break;
    case Prop::AnimationMode:
      animationMode = s;
      break;
    case Prop::GeneralVolume:
      generalVolume = s;
      break;
    case Prop::KeyVolume:
      keyVolume = s;
      break;
    case Prop::DisplayTimeOut:
      displayTimeOut = s;
      break;
    case Prop::DisplayBrightness:
      displayBrightness = s;
      break;
    case Prop::KeyBacklightBrightness:
      keyBacklightBrightness = s;
      break;
    case Prop::KeyBacklightTimeOut:
      keyBacklightTimeOut = s;
      break;
    case Prop::FirmKeysBehaviour:
      firmKeysBehaviour = s;
      break;
    case Prop::CursorKeysBehaviour:
      cursorKeysBehaviour = s;
      break;
    case Prop::UserAreaTopX:
      // The user area corners keep only the low 16 bits: 65537 becomes 1.
      userAreaTop[0] = static_cast<uint16_t>(v);
      break;
    case Prop::UserAreaTopY:
      userAreaTop[1] = static_cast<uint16_t>(v);
      break;
    case Prop::UserAreaBottomX:
      userAreaBottom[0] = static_cast<uint16_t>(v);
      break;
    case Prop::UserAreaBottomY:
      userAreaBottom[1] = static_cast<uint16_t>(v);
      break;
    case Prop::EncryptionMode:
      encryptionMode = s;
      break;
    default:
      break;
  }
}

// The plain fields are optionals holding the bytes as read, so a property given with empty text
// stays distinct from one that was never set.
void Settings::setText(Prop p, std::string_view text, const FontMapping& mapping) {
  switch (p) {
    case Prop::Ssid:
      ssid = std::string(text);
      break;
    case Prop::PassKey:
      passKey = std::string(text);
      break;
    case Prop::PassPhrase:
      passPhrase = std::string(text);
      break;
    case Prop::FixedIp:
      fixedIp = std::string(text);
      break;
    case Prop::NetMask:
      netMask = std::string(text);
      break;
    case Prop::Gateway:
      gateway = std::string(text);
      break;
    case Prop::Dns:
      dns = std::string(text);
      break;
    case Prop::ProjectName: {
      // Decoding has to come before encoding, so that bytes of 127 and above in the decoded result
      // also go through the font mapping.
      const std::string decoded = DecodeEscaped(text);
      projectName = MakeString(decoded, true, mapping);
      break;
    }
    default:
      break;
  }
}

// ---- Root ----

Root::Root() : header(std::make_unique<SegHeader>()), settings(std::make_unique<Settings>()) {}

// The property decides the kind, not its value: a flag of 0 still switches kind and type code, and
// accept then visits nothing. If both properties arrive, the later one decides.
void Root::setNumber(Prop p, uint32_t v) {
  if (p == Prop::SystemFlag) {
    systemFlag = static_cast<uint8_t>(v);
    configurationKind = 1;
    typeCode = TYPE_SYSTEMROOT;
  } else if (p == Prop::UserFlag) {
    userFlag = static_cast<uint8_t>(v);
    configurationKind = 2;
    typeCode = TYPE_USERROOT;
  }
}

void Root::setText(Prop p, std::string_view text, const FontMapping& mapping) {
  if (p == Prop::OemText) oemText = MakeString(text, false, mapping);
  if (p == Prop::ProductText) productText = MakeString(text, false, mapping);
}

void Root::setRecord(Prop p, CFObject* r) {
  // The cast gives null for a null record or one that is not a module, and storing it clears the
  // earlier reference.
  auto* m = dynamic_cast<Module*>(r);
  switch (p) {
    case Prop::Home:
      home = m;
      break;
    case Prop::Device:
      device = m;
      break;
    case Prop::SystemModule:
      systemModule = m;
      break;
    case Prop::SystemPage:
      systemPage = m;
      break;
    case Prop::SystemArea:
      systemArea = m;
      break;
    default:
      break;
  }
}

// Only the branch whose flag and kind agree is walked, and the root itself comes last. A system
// root does not visit its settings.
void Root::accept(Visitor& v) {
  if (userFlag && configurationKind == 2) {
    header->accept(v);
    settings->accept(v);
    for (CFObject* e : extenders) e->accept(v);
    if (home) home->accept(v);
    if (device) device->accept(v);
    if (systemModule) systemModule->accept(v);
    if (oemText) oemText->accept(v);
    if (productText) productText->accept(v);
    v.visitUserRoot(*this);
  } else if (systemFlag && configurationKind == 1) {
    if (systemPage) systemPage->accept(v);
    if (systemArea) systemArea->accept(v);
    if (oemText) oemText->accept(v);
    if (productText) productText->accept(v);
    v.visitSystemRoot(*this);
  }
}

// ---- chains ----

std::vector<Module*> ModuleChain(Module* first) {
  // The loop ends only at a null next. A chain that came back on itself would grow the vector
  // without end, which is why such chains have to be rejected beforehand.
  std::vector<Module*> chain;
  for (Module* m = first; m; m = m->next) chain.push_back(m);
  return chain;
}

std::vector<Page*> PageChain(Page* first) {
  std::vector<Page*> chain;
  for (Page* p = first; p; p = p->next) chain.push_back(p);
  return chain;
}

// ---- Page ----

void Page::setNumber(Prop p, uint32_t v) {
  if (p == Prop::ReadOnly) readOnly = v != 0;
  if (p == Prop::Hidden) hidden = v != 0;
  if (p == Prop::RepeatScript) repeat = static_cast<int32_t>(v);
}

void Page::setText(Prop p, std::string_view text, const FontMapping& mapping) {
  if (p == Prop::ScriptName) scriptName = MakeString(text, false, mapping);
  if (p == Prop::Script) script = MakeRecordScript(text);
}

void Page::setRecord(Prop p, CFObject* r) {
  if (p == Prop::Item) {
    // A frame's items are listed by the frame, not by the page.
    if (r && r->typeCode != TYPE_FRAME) items.push_back(r);
  } else if (p == Prop::Key) {
    // The type code is read at this moment, so the key must already have its final type when it is
    // handed over; keys of other types are dropped.
    if (r && r->typeCode == TYPE_FIRMKEY) firmKeys.push_back(r);
  } else if (p == Prop::Name) {
    // Names add up on a page, whereas a module keeps only the latest one.
    if (auto* s = dynamic_cast<String*>(r)) labels.push_back(s);
  } else if (p == Prop::NextPage) {
    next = dynamic_cast<Page*>(r);
  }
}

// Children come first: the rest of the chain, then the page's own records. The
// chain is walked iteratively so a long chain cannot exhaust the stack.
void Page::accept(Visitor& v) {
  const std::vector<Page*> chain = PageChain(this);
  // For a chain A, B, C the order is C, B, A. The stop request is checked between pages, so a page
  // once begun is walked to its end.
  for (auto it = chain.rbegin(); it != chain.rend() && !v.stopped(); ++it) (*it)->acceptOwn(v);
}

// Does not follow next: accept has already collected the chain, and following it here would visit
// pages twice.
void Page::acceptOwn(Visitor& v) {
  for (CFObject* i : items) i->accept(v);
  for (CFObject* k : firmKeys) k->accept(v);
  for (String* s : labels) s->accept(v);
  if (scriptName) scriptName->accept(v);
  if (script) script->accept(v);
  v.visitPage(*this);
}

// ---- Module ----

void Module::setNumber(Prop p, uint32_t v) {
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
    case Prop::ExtenderPort:
      extenderPort = static_cast<int32_t>(v);
      break;
    case Prop::MediaType:
      mediaType = static_cast<int32_t>(v);
      break;
    case Prop::SceneNumber:
      // Scene numbers are collected in the order they arrive, duplicates included.
      sceneNumbers.push_back(v);
      break;
    case Prop::OutsideKind: {
      static const char* const kWords[] = {"", "LUTRON", "ESCIENT", "IMERGE", "MCEPC"};
      // Keeps the index inside kWords; a value outside 1 to 4 leaves kind, type code and names as
      // they were. For example, 3 sets TYPE_CESERVERACTIVITY and the brand name "IMERGE", while 1
      // fills lutronBrandName instead.
      if (v < 1 || v > 4) break;
      kind = static_cast<int32_t>(v);
      if (v == 1) {
        typeCode = TYPE_LUTRONACTIVITY;
        lutronBrandName = MakeString(kWords[v], false, {});
      } else {
        typeCode = TYPE_CESERVERACTIVITY;
        brandName = MakeString(kWords[v], false, {});
      }
      break;
    }
    default:
      break;
  }
}

void Module::setText(Prop p, std::string_view text, const FontMapping& mapping) {
  switch (p) {
    case Prop::ScriptName:
      scriptName = MakeString(text, false, mapping);
      break;
    case Prop::Script:
      script = MakeRecordScript(text);
      break;
    case Prop::IpAddress:
      ipAddress = std::string(text);
      break;
    case Prop::ServerName:
      serverName = MakeString(text, false, mapping);
      break;
    case Prop::BrandName:
      // Shares its field with the OutsideKind values 2 to 4, so whichever property is set later
      // stays.
      brandName = MakeString(text, false, mapping);
      break;
    case Prop::OutputZone:
      outputZone = MakeString(text, false, mapping);
      break;
    default:
      break;
  }
}

CFObject* Module::findKey(int32_t keyId) const {
  CFObject* found = nullptr;
  for (CFObject* k : keys) {
    // Entries that are not a HardKey are skipped. There is no early exit: with key ids 5, 7, 5 a
    // search for 5 returns the third entry.
    if (auto* key = dynamic_cast<HardKey*>(k); key && key->keyId == keyId) found = k;
  }
  return found;
}

void Module::setRecord(Prop p, CFObject* r) {
  switch (p) {
    case Prop::Name:
      // A module has one name: it replaces the label list.
      labels.clear();
      // The list is already cleared here, so a record that is not a string leaves the module
      // without a name.
      if (auto* s = dynamic_cast<String*>(r)) labels.push_back(s);
      break;
    case Prop::FirstPage:
      firstPage = dynamic_cast<Page*>(r);
      break;
    case Prop::NextModule:
      next = dynamic_cast<Module*>(r);
      break;
    case Prop::Key:
      if (r) keys.push_back(r);
      break;
    case Prop::Extender:
      // Stored without a type check, and null clears it.
      extender = r;
      break;
    case Prop::SceneName:
      if (auto* s = dynamic_cast<String*>(r)) sceneNames.push_back(s);
      break;
    default:
      break;
  }
}

void Module::accept(Visitor& v) {
  const std::vector<Module*> chain = ModuleChain(this);
  // Runs from the last module back to this one, as for pages, so a module's successor is done
  // before the module itself.
  for (auto it = chain.rbegin(); it != chain.rend() && !v.stopped(); ++it) (*it)->acceptOwn(v);
}

void Module::acceptOwn(Visitor& v) {
  // enterModule announces the module before its children and visitModule closes it after them, so
  // a pass can tell which module the records in between belong to. The call on firstPage covers
  // the whole page chain. The extender is not visited here; Root::accept walks its own extender
  // list.
  v.enterModule(*this);
  for (String* s : labels) s->accept(v);
  for (String* s : sceneNames) s->accept(v);
  if (serverName) serverName->accept(v);
  if (brandName) brandName->accept(v);
  if (lutronBrandName) lutronBrandName->accept(v);
  if (firstPage) firstPage->accept(v);
  for (CFObject* k : keys) k->accept(v);
  if (outputZone) outputZone->accept(v);
  if (scriptName) scriptName->accept(v);
  if (script) script->accept(v);
  v.visitModule(*this);
}

// ---- ModuleExtData ----

void ModuleExtData::accept(Visitor& v) { v.visitModuleExtData(*this); }

// Values are cut to the width of their field: 300 becomes 44 in the 8-bit deviceId but stays 300
// in the 16-bit codeSetId.
void ModuleExtData::setNumber(Prop p, uint32_t v) {
  switch (p) {
    case Prop::DeviceId:
      deviceId = static_cast<uint8_t>(v);
      break;
    case Prop::CodeSetId:
      codeSetId = static_cast<uint16_t>(v);
      break;
    case Prop::BrandId:
      brandId = static_cast<uint16_t>(v);
      break;
    case Prop::ChannelId:
      channelId = static_cast<uint8_t>(v);
      break;
    case Prop::ExtenderId:
      extenderId = static_cast<uint8_t>(v);
      break;
    default:
      break;
  }
}

}  // namespace binforge
