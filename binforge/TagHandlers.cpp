#include "TagHandlers.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <unordered_map>

namespace binforge {

namespace {

struct TreeRow {
  int depth;
  const char* tag;
  const char* handlerClass;
};

constexpr TreeRow kTree[] = {
#include "TagTreeTable.inc"
};

Behavior B(Act act) { return Behavior{act}; }
Behavior B(Act act, Prop p, int a = 0, int b = 0) {
  Behavior r{act};
  r.prop = p;
  r.a = a;
  r.b = b;
  return r;
}
Behavior Pair(Prop x, Prop y) {
  Behavior r{Act::Pair};
  r.prop = x;
  r.prop2 = y;
  return r;
}
Behavior Named(Prop p, NameTable t) {
  Behavior r{Act::Name};
  r.prop = p;
  r.table = t;
  return r;
}

const std::unordered_map<std::string_view, Behavior>& Behaviors() {
  static const std::unordered_map<std::string_view, Behavior> table = {
      {"ConfigurationFileTagHandler", B(Act::ConfigFile)},
      {"ROOTTagHandler", B(Act::UseRoot)},
      {"SETTINGSTagHandler", B(Act::UseSettings)},
      {"MODULETagHandler", B(Act::DefineModule)},
      {"PAGETagHandler", B(Act::DefinePage)},
      {"STRINGTagHandler", B(Act::DefineString)},
      {"MODULEEXTDATAElementTagHandler", B(Act::DefineModuleExtData)},
      // devices and pages
      {"PositionTypeTagHandler", Pair(Prop::PosX, Prop::PosY)},
      {"DimensionTypeTagHandler", Pair(Prop::Width, Prop::Height)},
      {"ReadOnlyTagHandler", B(Act::Flag, Prop::ReadOnly)},
      {"HiddenTagHandler", B(Act::Flag, Prop::Hidden)},
      {"NameTagHandler", B(Act::RefString, Prop::Name)},
      {"FirstPageTagHandler", B(Act::RefPage, Prop::FirstPage)},
      {"NextModuleTagHandler", B(Act::RefModule, Prop::NextModule)},
      {"NextPageTagHandler", B(Act::RefPage, Prop::NextPage)},
      {"ActivityPortTagHandler", B(Act::IdNumber, Prop::ExtenderPort)},
      {"ModuleTaviroScriptNameTagHandler", B(Act::Escaped, Prop::ScriptName)},
      {"PageTaviroScriptNameTagHandler", B(Act::Escaped, Prop::ScriptName)},
      {"ModuleScriptTagHandler", B(Act::Script, Prop::Script)},
      {"PageScriptTagHandler", B(Act::Script, Prop::Script)},
      {"PageRepeatScriptTagHandler", B(Act::Number, Prop::RepeatScript, 10)},
      {"ValueTagHandler", B(Act::Value)},
      // module database data: hexadecimal numbers
      {"UDP_ZMTDeviceIDTagHandler", B(Act::Number, Prop::DeviceId, 16)},
      {"UDP_ZMTCodeSetIDTagHandler", B(Act::Number, Prop::CodeSetId, 16)},
      {"UDP_ZMTBrandIDTagHandler", B(Act::Number, Prop::BrandId, 16)},
      {"ChannelIDTagHandler", B(Act::Number, Prop::ChannelId, 16)},
      {"ExtenderIDTagHandler", B(Act::Number, Prop::ExtenderId, 16)},
      // root
      {"SystemCFTagHandler", B(Act::MarkStart, Prop::SystemFlag, 1)},
      {"UserCFTagHandler", B(Act::MarkStart, Prop::UserFlag, 1)},
      {"SystemModuleTagHandler", B(Act::RefModule, Prop::SystemModule)},
      {"HomeTagHandler", B(Act::RefModule, Prop::Home)},
      {"DeviceTagHandler", B(Act::RefModule, Prop::Device)},
      {"SystemPageTagHandler", B(Act::RefModule, Prop::SystemPage)},
      {"SystemAreaTagHandler", B(Act::RefModule, Prop::SystemArea)},
      {"OEMIDTagHandler", B(Act::Text, Prop::OemText)},
      {"ProductIDTagHandler", B(Act::Text, Prop::ProductText)},
      // settings
      {"SETTINGSTimeFormatTagHandler", Named(Prop::TimeFormat, NameTable::TimeFormats)},
      {"SETTINGSTimeZoneTagHandler", B(Act::Number, Prop::TimeZone, 10)},
      {"SETTINGSDayLightTagHandler", B(Act::NotOff, Prop::DaylightSaving)},
      {"SETTINGSLanguageTagHandler", Named(Prop::Language, NameTable::Languages)},
      {"SETTINGSPickUpSensorTagHandler", B(Act::Flag, Prop::PickUpSensor)},
      {"SETTINGSAnimationModeTagHandler", Named(Prop::AnimationMode, NameTable::AnimationModes)},
      {"SETTINGSGeneralVolumeTagHandler", Named(Prop::GeneralVolume, NameTable::Levels)},
      {"SETTINGSKeyVolumeTagHandler", Named(Prop::KeyVolume, NameTable::Levels)},
      {"SETTINGSLCDTimeOutTagHandler", B(Act::Number, Prop::DisplayTimeOut, 10)},
      {"SETTINGSLCDBrightnessTagHandler", Named(Prop::DisplayBrightness, NameTable::Levels)},
      {"SETTINGSKeyBacklightTimeOutTagHandler", B(Act::Number, Prop::KeyBacklightTimeOut, 10)},
      {"SETTINGSKeyBacklightBrightnessTagHandler",
       Named(Prop::KeyBacklightBrightness, NameTable::Levels)},
      {"SETTINGSFirmKeysBehaviourTagHandler",
       Named(Prop::FirmKeysBehaviour, NameTable::KeyBehaviours)},
      {"SETTINGSCursorKeysBehaviourTagHandler",
       Named(Prop::CursorKeysBehaviour, NameTable::KeyBehaviours)},
      {"SETTINGSUserAreaTopTagHandler", Pair(Prop::UserAreaTopX, Prop::UserAreaTopY)},
      {"SETTINGSUserAreaBottomTagHandler", Pair(Prop::UserAreaBottomX, Prop::UserAreaBottomY)},
      {"SETTINGSProjectNameTagHandler", B(Act::Text, Prop::ProjectName)},
      // Wi-Fi
      {"WiFiSETTINGSTimeOutTagHandler", B(Act::Number, Prop::WirelessTimeOut, 10)},
      {"WiFiSETTINGSSSIDTagHandler", B(Act::Limited, Prop::Ssid, 131, 32)},
      {"WiFiSETTINGSChannelTagHandler", B(Act::Number, Prop::WirelessChannel, 10)},
      {"WiFiSETTINGSModeTagHandler", Named(Prop::WirelessMode, NameTable::WiFiModes)},
      {"WiFiSETTINGSEncryptionModeTagHandler",
       Named(Prop::EncryptionMode, NameTable::EncryptionModes)},
      {"WiFiSETTINGSPassKeyTagHandler", B(Act::Limited, Prop::PassKey, 255, 63)},
      {"WiFiSETTINGSPassPhraseTagHandler", B(Act::Limited, Prop::PassPhrase, 255, 63)},
      {"WiFiSETTINGSDHCPTagHandler", B(Act::MarkEnd, Prop::AddressingMode, 1)},
      {"WiFiSETTINGSFixedIPTagHandler", B(Act::MarkEnd, Prop::AddressingMode, 0)},
      {"WiFiSETTINGSFixedIPAddressTagHandler", B(Act::FirstWord, Prop::FixedIp, 15)},
      {"WiFiSETTINGSFixedIPNetMaskTagHandler", B(Act::FirstWord, Prop::NetMask, 15)},
      {"WiFiSETTINGSFixedIPGateWayTagHandler", B(Act::FirstWord, Prop::Gateway, 15)},
      {"WiFiSETTINGSFixedIPDNSTagHandler", B(Act::FirstWord, Prop::Dns, 15)},
  };
  return table;
}

// Status-kind tags of a status field: the end tag sets the code.
struct StatusTag {
  const char* handlerClass;
  int code;
};
constexpr StatusTag kStatusTags[] = {
    {"TIMESTATUSTagHandler", 1},
    {"DATESTATUSTagHandler", 2},
    {"PAGENRSTATUSTagHandler", 3},
    {"NROFPAGESSTATUSTagHandler", 4},
    {"IRWIDGETSTATUSTagHandler", 5},
    {"BATTERYLOWSTATUSTagHandler", 6},
    {"BATTERYLEVELSTATUSTagHandler", 7},
    {"WIFILEVELSTATUSTagHandler", 8},
    {"USBSTATUSTagHandler", 9},
    {"ONOFFSTATUSTagHandler", 10},
    {"LUTRONONOFFSTATUSTagHandler", 11},
    {"LCDTIMEOUTSTATUSTagHandler", 16},
    {"PAGENUMBERSTATUSTagHandler", 19},
    {"MODULENAMESTATUSTagHandler", 20},
    {"BACKLIGHTTIMEOUTSTATUSTagHandler", 21},
    {"BEEPVOLUMESTATUSTagHandler", 22},
    {"DAYSTATUSTagHandler", 23},
    {"MONTHSTATUSTagHandler", 24},
    {"YEARSTATUSTagHandler", 25},
    {"MODESTATUSTagHandler", 26},
    {"MESSAGESTATUSTagHandler", 27},
    {"VERSIONINFOSTATUSTagHandler", 28},
    {"ACTIONPLAYSTATUSTagHandler", 29},
    {"TWOWAYINFOSTATUSTagHandler", 30},
    {"PAGENAMESTATUSTagHandler", 31},
    {"DATETIMESTATUSTagHandler", 32},
    {"FREEMEMORYSTATUSTagHandler", 33},
    {"LCDCONTRASTSTATUSTagHandler", 34},
};

bool CollectsText(Act a) {
  switch (a) {
    case Act::Number:
    case Act::Flag:
    case Act::NotOff:
    case Act::Name:
    case Act::Pair:
    case Act::Text:
    case Act::Escaped:
    case Act::Limited:
    case Act::FirstWord:
    case Act::Script:
    case Act::Value:
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ dispatcher

class Dispatcher {
 public:
  Dispatcher(TagHandler& root, ObjectRegistry& reg) : root_(root), reg_(reg) {}

  void SetParser(xmlParserCtxtPtr ctxt) { ctxt_ = ctxt; }
  // Called by the registry when it records an error: no further event is handled.
  void Stop() {
    error_ = true;
    if (ctxt_) xmlStopParser(ctxt_);
  }
  bool Stopped() const { return error_; }

  void StartElement(const char* name, int nbAttributes, const xmlChar** attributes) {
    if (error_) return;
    if (stack_.empty()) {
      if (root_.name() == name) {
        Push(&root_);
        Start(root_, nullptr);
      } else {
        // Swallowing the whole document would write a configuration without
        // anything in it; say what is wrong instead.
        reg_.RecordError("The XML file is no configuration: its root element is %s, not %s.\n",
                         name, root_.name().c_str());
      }
      return;
    }
    TagHandler* parent = stack_.back();
    if (!parent) {  // inside an unknown element everything is swallowed
      Push(nullptr);
      return;
    }
    if (nbAttributes > 0) {
      const auto* value = reinterpret_cast<const char*>(attributes[3]);
      const auto* end = reinterpret_cast<const char*>(attributes[4]);
      parent->id = ParseId(std::string_view(value, static_cast<size_t>(end - value)));
    }
    TagHandler* child = parent->child(name);
    if (!child) {
      Push(nullptr);
      return;
    }
    child->context = parent->context;
    child->id = parent->id;
    child->text.clear();
    child->hadText = false;
    Push(child);
    Start(*child, parent->context);
  }

  void EndElement() {
    if (error_ || stack_.empty()) return;
    TagHandler* h = stack_.back();
    if (h) End(*h);
    if (!stack_.empty()) stack_.pop_back();
  }

  void Characters(const char* text, int len) {
    if (error_ || stack_.empty() || len <= 0) return;
    TagHandler* h = stack_.back();
    if (!h || !CollectsText(h->behavior().act)) return;
    if (h->text.size() + static_cast<size_t>(len) > kMaxElementText) {
      reg_.RecordError("The text of element %s is longer than %zu bytes.\n", h->name().c_str(),
                       kMaxElementText);
      return;
    }
    h->text.append(text, static_cast<size_t>(len));
    h->hadText = true;
  }

  void Abort(const char* what) {
    reg_.RecordError("The compile failed while reading the XML: %s\n", what);
    Stop();
  }

  void FatalError(const xmlError* e) {
    if (!e || e->level != XML_ERR_FATAL || reg_.HasError()) return;
    std::string msg = e->message ? e->message : "unknown error";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
    reg_.RecordError("XML error in line %d: %s\n", e->line, msg.c_str());
  }

 private:
  void Push(TagHandler* h) { stack_.push_back(h); }

  void Start(TagHandler& h, CFObject* parent) {
    const Behavior& b = h.behavior();
    switch (b.act) {
      case Act::UseRoot:
        h.context = &reg_.GetRoot();
        break;
      case Act::UseSettings: {
        Settings& s = reg_.GetSettings();
        s.typeCode = TYPE_SETTINGS;
        h.context = &s;
        break;
      }
      case Act::DefineModule: {
        Module* m = reg_.GetOrCreateModule(h.id, true);
        if (m) m->typeCode = TYPE_ACTIVITY;
        h.context = m;
        break;
      }
      case Act::DefinePage: {
        Page* p = reg_.GetOrCreatePage(h.id, true);
        if (p) p->typeCode = TYPE_PAGE;
        h.context = p;
        break;
      }
      case Act::DefineString:
        h.context = reg_.GetOrCreateString(h.id, true);
        break;
      case Act::DefineModuleExtData:
        h.context = reg_.GetOrCreateModuleExtData(h.id, true);
        break;
      case Act::RefString:
        Hand(parent, b.prop, reg_.GetOrCreateString(h.id, false));
        break;
      case Act::RefModule:
        Hand(parent, b.prop, reg_.GetOrCreateModule(h.id, false));
        break;
      case Act::RefPage:
        Hand(parent, b.prop, reg_.GetOrCreatePage(h.id, false));
        break;
      case Act::IdNumber:
        if (parent) parent->setNumber(b.prop, h.id);
        break;
      case Act::MarkStart:
        if (parent) parent->setNumber(b.prop, static_cast<uint32_t>(b.a));
        break;
      default:
        break;
    }
  }

  static void Hand(CFObject* parent, Prop p, CFObject* rec) {
    if (parent && rec) parent->setRecord(p, rec);
  }

  // Applies the element's whole text once, at its end.
  void End(TagHandler& h) {
    const Behavior& b = h.behavior();
    CFObject* ctx = h.context;
    if (b.act == Act::MarkEnd) {
      if (ctx) ctx->setNumber(b.prop, static_cast<uint32_t>(b.a));
      return;
    }
    if (b.act == Act::Value) {
      if (auto* s = dynamic_cast<String*>(ctx)) {
        s->setText(DecodeEscaped(Utf8ToAnsi(h.text)), true, reg_.GetFontMapping());
      }
      h.text.clear();
      return;
    }
    if (!CollectsText(b.act) || !h.hadText || !ctx) {
      h.text.clear();
      return;
    }
    const std::string t = Utf8ToAnsi(h.text);
    h.text.clear();
    h.text.shrink_to_fit();
    const FontMapping& fm = reg_.GetFontMapping();
    switch (b.act) {
      case Act::Number:
        ctx->setNumber(b.prop, StrToUL(t, b.a));
        break;
      case Act::Flag:
        ctx->setNumber(b.prop, t == "true" ? 1 : 0);
        break;
      case Act::NotOff:
        ctx->setNumber(b.prop, t == "Off" ? 0 : 1);
        break;
      case Act::Name:
        ctx->setNumber(b.prop, static_cast<uint32_t>(LookupName(b.table, t)));
        break;
      case Act::Pair: {
        const auto [x, y] = ScanTwoInts(t);
        ctx->setNumber(b.prop, static_cast<uint32_t>(x));
        ctx->setNumber(b.prop2, static_cast<uint32_t>(y));
        break;
      }
      case Act::Text:
        ctx->setText(b.prop, t, fm);
        break;
      case Act::Escaped:
        ctx->setText(b.prop, DecodeEscaped(t), fm);
        break;
      case Act::Limited:
        ctx->setText(b.prop,
                     DecodeEscapedLimited(t, static_cast<size_t>(b.a), static_cast<size_t>(b.b)),
                     fm);
        break;
      case Act::FirstWord: {
        std::string_view v = std::string_view(t).substr(0, std::min(t.size(), size_t(b.a)));
        const size_t blank = v.find_first_of(" \t\r\n\f\v");
        if (blank != std::string_view::npos) v = v.substr(0, blank);
        ctx->setText(b.prop, v, fm);
        break;
      }
      case Act::Script:
        ctx->setText(b.prop, t, fm);
        break;
      default:
        break;
    }
  }

  TagHandler& root_;
  ObjectRegistry& reg_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  std::vector<TagHandler*> stack_;  // null stands for a swallowed element
  bool error_ = false;
};

// libxml2 callbacks: plain C frames, so nothing may be thrown through them. An
// exception (running out of memory) becomes the compile's error and stops the parse.
template <typename F>
void Guarded(void* ud, F&& f) {
  auto* d = static_cast<Dispatcher*>(ud);
  try {
    f(*d);
  } catch (const std::exception& e) {
    d->Abort(e.what());
  } catch (...) {
    d->Abort("unknown failure");
  }
}

void OnStart(void* ud, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
             const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
  Guarded(ud, [&](Dispatcher& d) {
    d.StartElement(reinterpret_cast<const char*>(localname), nbAttributes, attributes);
  });
}
void OnEnd(void* ud, const xmlChar*, const xmlChar*, const xmlChar*) {
  Guarded(ud, [](Dispatcher& d) { d.EndElement(); });
}
void OnCharacters(void* ud, const xmlChar* ch, int len) {
  Guarded(ud, [&](Dispatcher& d) { d.Characters(reinterpret_cast<const char*>(ch), len); });
}
void OnError(void* ud, xmlErrorPtr error) {
  Guarded(ud, [&](Dispatcher& d) { d.FatalError(error); });
}

xmlSAXHandler MakeSax() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStart;
  sax.endElementNs = OnEnd;
  sax.characters = OnCharacters;
  sax.ignorableWhitespace = OnCharacters;
  sax.cdataBlock = OnCharacters;
  sax.serror = OnError;
  return sax;
}

// Feeds the reader from a file or from memory, a block at a time.
struct Source {
  std::ifstream* file = nullptr;
  std::string_view memory;
};

int ReadSource(void* ctx, char* buffer, int len) {
  auto* src = static_cast<Source*>(ctx);
  if (src->file) {
    src->file->read(buffer, len);
    if (src->file->bad()) return -1;
    return static_cast<int>(src->file->gcount());
  }
  const size_t n = std::min(src->memory.size(), static_cast<size_t>(len));
  std::memcpy(buffer, src->memory.data(), n);
  src->memory.remove_prefix(n);
  return static_cast<int>(n);
}
int CloseNothing(void*) { return 0; }

void SilentError(void*, const char*, ...) {}

bool RunParser(xmlParserCtxtPtr ctxt, Dispatcher& d, ObjectRegistry& reg, const char* what) {
  if (!ctxt) {
    if (!reg.HasError()) reg.RecordError("Could not create the XML reader for %s.\n", what);
    return false;
  }
  d.SetParser(ctxt);
  reg.SetStopHandler([&d] { d.Stop(); });
  // No network access and no entity expansion: the configuration needs neither.
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
  // The library prints nothing: reader messages that do not reach the error
  // callback (encoding failures) are dropped for this thread while it parses, and
  // the parse then ends as not well-formed.
  xmlGenericErrorFunc savedFunc = xmlGenericError;
  void* savedContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, SilentError);
  xmlParseDocument(ctxt);
  xmlSetGenericErrorFunc(savedContext, savedFunc);
  const bool wellFormed = ctxt->wellFormed != 0;
  d.SetParser(nullptr);
  reg.SetStopHandler(nullptr);
  xmlFreeParserCtxt(ctxt);
  if (!reg.HasError() && !wellFormed && !d.Stopped()) {
    reg.RecordError("The XML file %s is not well-formed.\n", what);
  }
  return !reg.HasError();
}

}  // namespace

Behavior BehaviorOf(std::string_view handlerClass) {
  for (const StatusTag& t : kStatusTags) {
    if (handlerClass == t.handlerClass) return B(Act::MarkEnd, Prop::StatusKind, t.code);
  }
  const auto& table = Behaviors();
  auto it = table.find(handlerClass);
  return it == table.end() ? Behavior{} : it->second;
}

std::unique_ptr<TagHandler> BuildTagTree() {
  std::unique_ptr<TagHandler> root;
  std::vector<TagHandler*> open;  // open[d] = the latest handler at depth d
  for (const TreeRow& row : kTree) {
    auto h = std::make_unique<TagHandler>(row.tag, row.handlerClass, BehaviorOf(row.handlerClass));
    open.resize(static_cast<size_t>(row.depth));
    TagHandler* raw;
    if (row.depth == 0) {
      raw = h.get();
      root = std::move(h);
    } else {
      raw = open.back()->addChild(std::move(h));
    }
    open.push_back(raw);
  }
  return root;
}

namespace {
bool ParseSource(Source& src, TagHandler& root, ObjectRegistry& registry, const char* what) {
  xmlInitParser();  // once per process; later calls return at once
  Dispatcher d(root, registry);
  xmlSAXHandler sax = MakeSax();
  xmlParserCtxtPtr ctxt =
      xmlCreateIOParserCtxt(&sax, &d, ReadSource, CloseNothing, &src, XML_CHAR_ENCODING_NONE);
  return RunParser(ctxt, d, registry, what);
}
}  // namespace

bool ParseConfiguration(const std::filesystem::path& xmlPath, TagHandler& root,
                        ObjectRegistry& registry) {
  std::error_code ec;
  if (std::filesystem::is_directory(xmlPath, ec)) {
    registry.RecordError("The XML file %s is a folder.\n", xmlPath.c_str());
    return false;
  }
  std::ifstream in(xmlPath, std::ios::binary);
  if (!in) {
    registry.RecordError("Could not open the XML file %s.\n", xmlPath.c_str());
    return false;
  }
  Source src;
  src.file = &in;
  return ParseSource(src, root, registry, xmlPath.c_str());
}

bool ParseConfigurationBuffer(std::string_view xml, TagHandler& root, ObjectRegistry& registry) {
  Source src;
  src.memory = xml;
  return ParseSource(src, root, registry, "in memory");
}

}  // namespace binforge
