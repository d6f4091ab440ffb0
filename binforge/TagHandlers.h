// Streaming reader of the XML configuration: a fixed tree of tag handlers that
// mirrors the allowed nesting, driven by libxml2's SAX2 events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ObjectRegistry.h"
#include "Records.h"
#include "TextForms.h"

namespace binforge {

// What a handler does with its element; handlers of many tags share one behaviour.
enum class Act : uint8_t {
  Pass,        // passes its parent's record on to its children
  ConfigFile,  // the root element
  UseRoot,
  UseSettings,
  DefineModule,
  DefinePage,
  DefineString,
  DefineModuleExtData,
  RefString,  // refers to a text and hands it to the parent's record
  RefModule,
  RefPage,
  IdNumber,   // the element's id itself is the value
  Number,     // text: unsigned number in base a
  Flag,       // text: exactly "true" gives 1
  NotOff,     // text: exactly "Off" gives 0, anything else 1
  OnFlag,     // text: exactly "true" or "On" gives 1, anything else 0
  Name,       // text: value name of table
  Pair,       // text: "%d %d" into prop and prop2
  Text,       // text handed over as it is
  Escaped,    // text decoded from the escaped form
  Limited,    // escaped text: first a characters read, at most b kept
  FirstWord,  // first word of the first a characters
  Script,     // script text; no text, no script
  Value,      // the text of a STRING
  MarkStart,  // sets prop to a when the element starts
  MarkEnd,    // sets prop to a when the element ends
  // items, keys, actions and what they refer to
  DefineTyped,  // typed sub-element: record of type a in kind b, handed to its wrapper
  DefineActionList,
  DefineBitmap,
  DefineExtender,
  RefItem,  // lists an item that must already be defined
  RefKey,
  RefAction,
  RefActionList,  // refers to an action list (created when new)
  RefBitmap,
  RefExtender,
  RefButton,    // refers to a button item (created as a button when new); 0 is none
  IrExtender,   // an IR code's extender: above 0 refers to it, else no extender at all
  AddPort,      // a new port of the extender, numbered by the element's id
  Colour,       // text: "%d %d %d" packed as a colour
  Font,         // text: "%s %d"
  Align,        // text: two alignment words
  Coded,        // text: one word decoded by the word table a
  TransColour,  // text: transparent colour
  Path,         // text: image file name, relative to the document's folder
  SoundName,    // text: sound name in the program folder's "Sounds"
};

// Word tables of Act::Coded.
enum CodedWords : int { WORDS_DIRECTION = 1, WORDS_SUBTYPE, WORDS_SELECTION, WORDS_SCROLL };
// What a typed sub-element does with its own text.
enum TypedText : int { TYPED_NO_TEXT = 0, TYPED_NUMBER, TYPED_SYSTEM_OBJECT };

struct Behavior {
  Act act = Act::Pass;
  Prop prop = Prop::ReadOnly;
  Prop prop2 = Prop::ReadOnly;
  int a = 0;
  int b = 0;
  NameTable table = NameTable::SystemObjects;
  int text = TYPED_NO_TEXT;  // DefineTyped only
};

// Behaviour of a handler class; classes without an entry pass their record on.
Behavior BehaviorOf(std::string_view handlerClass);

class TagHandler {
 public:
  TagHandler(std::string name, std::string handlerClass, Behavior b)
      : name_(std::move(name)), class_(std::move(handlerClass)), b_(b) {}

  const std::string& name() const { return name_; }
  const std::string& handlerClass() const { return class_; }
  const Behavior& behavior() const { return b_; }
  TagHandler* child(const std::string& tag) const {
    auto it = children_.find(tag);
    return it == children_.end() ? nullptr : it->second.get();
  }
  TagHandler* addChild(std::unique_ptr<TagHandler> h) {
    TagHandler* raw = h.get();
    children_[raw->name_] = std::move(h);
    return raw;
  }
  size_t childCount() const { return children_.size(); }
  template <typename F>
  void forEachChild(F&& f) const {
    for (const auto& [tag, h] : children_) f(*h);
  }

  // State of the element now open.
  CFObject* context = nullptr;
  uint32_t id = 0;
  std::string text;  // UTF-8 as delivered, collected until the end tag
  bool hadText = false;

 private:
  std::string name_;
  std::string class_;
  Behavior b_;
  std::unordered_map<std::string, std::unique_ptr<TagHandler>> children_;
};

// Builds the whole handler tree; returns the handler of "ConfigurationFile".
std::unique_ptr<TagHandler> BuildTagTree();

// Reads an XML configuration into the registry. False with the registry's error
// text set when the document is malformed, unreadable or a record error stopped it.
bool ParseConfiguration(const std::filesystem::path& xmlPath, TagHandler& root,
                        ObjectRegistry& registry);
// The same over a document in memory (used by the fuzz target).
bool ParseConfigurationBuffer(std::string_view xml, TagHandler& root, ObjectRegistry& registry);

// Longest text one element may carry; the configuration's texts are far shorter.
constexpr size_t kMaxElementText = 10'000'000;

}  // namespace binforge
