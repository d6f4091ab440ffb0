// Records of the things on a page and behind it: items, keys, action lists,
// actions, images, sounds, extenders and their ports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Records.h"
#include "SmallList.h"

namespace binforge {

// ------------------------------------------------------------------ images

class Bitmap : public CFObject {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping&) override;

  std::string path;  // full path of the image file, empty when none
  int32_t transparentIndex = -1;
  int32_t transparency = -1;  // colour that is transparent, -1 none
  uint8_t alpha = 0;
  std::vector<uint8_t> png;  // the optimised image, empty when none was produced
  bool loaded = false, sized = false, written = false;
  // Set by the loader when the picture could not be converted: the bitmap is
  // then left out of the binary, and nothing refers to it.
  std::string problem;
  bool Omitted() const { return !problem.empty(); }
};

// Loads and converts one bitmap on its first visit. Set by the job; without one
// a bitmap is written without image data.
class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  virtual void Load(Bitmap& b) = 0;
  // The bitmap's definition is complete (its file and alpha flag are known): a
  // loader may start converting it before its first visit. Load gives the same
  // result either way.
  virtual void Prefetch(const Bitmap&) {}
};

// ------------------------------------------------------------------ sounds

class SoundElement : public CFObject {
 public:
  SoundElement() { typeCode = TYPE_SOUND; }
  void accept(Visitor& v) override;
  // Keeps the path and the file's length when the file can be opened.
  void open(const std::string& p);

  std::optional<std::string> path;
  uint32_t length = 0;
  bool sized = false, written = false;
};

// ------------------------------------------------------------------ extenders

class Port : public CFObject {
 public:
  Port() { typeCode = TYPE_PORT; }
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  int32_t kind = 0;  // a port without a kind element is written as kind 0
  int32_t number = -1;
  bool sized = false, written = false;
};

class Extender : public CFObject {
 public:
  Extender() { typeCode = TYPE_EXTENDER; }
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping&) override;
  Port* addPort(int32_t number);

  int32_t kind = 0;
  std::unique_ptr<String> name, ident;
  std::optional<std::string> ipAddress;
  std::vector<std::unique_ptr<Port>> ports;
  bool sized = false, written = false;
};

// ------------------------------------------------------------------ items

class ActionList;

// What only some kinds of item use (list boxes, scroll bars, slider bars,
// system check boxes, frames, enumeration and status pictures): kept apart
// and made when first set, so that the many buttons of a large
// configuration take less memory.
struct RealItemExtras {
  std::vector<Bitmap*> enumImages, statusImages;
  uint32_t barColor = 0;
  int32_t subType = 0;
  int32_t selectionStyle = 6;  // a list box whose XML names no style: the plain one
  uint32_t selectedTextColor = 0, selectedBgColor = 0;
  Bitmap* bullet = nullptr;
  Bitmap* selectedBullet = nullptr;
  Bitmap* itemImage = nullptr;
  Bitmap* selectedItemImage = nullptr;
  Bitmap* expand = nullptr;
  Bitmap* selectedExpand = nullptr;
  CFObject* hScrollBar = nullptr;
  CFObject* vScrollBar = nullptr;
  uint8_t direction = 0, scrollStyle = 0;
  CFObject* upLeft = nullptr;
  CFObject* downRight = nullptr;
  CFObject* softButton = nullptr;
  Bitmap* background = nullptr;
  Bitmap* indicator = nullptr;
  Bitmap* middleSlider = nullptr;
  Bitmap* leftSlider = nullptr;
  Bitmap* rightSlider = nullptr;
  uint8_t totalIndications = 0, totalSliders = 0;
  uint32_t borderColor = 0;
  int32_t gapSize = 0;
  uint8_t lineThickness = 0, margin = 0;
  int32_t adjustment = 0;
  CFObject* buttonRef = nullptr;      // system check box
  std::vector<CFObject*> frameItems;  // frame
};

// One class for every kind of item: a reference may create a button that the
// definition later makes a panel, so all kinds share one layout.
class RealItem : public CFObject {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;
  void setRecord(Prop p, CFObject* r) override;

  // The values above, as set (the defaults where none was).
  const RealItemExtras& extras() const;

  uint16_t pos[2] = {0, 0};
  uint16_t size[2] = {0, 0};
  bool hidden = false, readOnly = false;
  uint16_t gid = 0;
  bool gidSet = false;
  uint32_t textColor = 0, bgColor = 0, textColorPressed = 0, bgColorPressed = 0;
  std::unique_ptr<FontObject> font;
  uint8_t hAlign = 0, vAlign = 0;
  SmallList<String> labels;

  SmallList<Bitmap> images;  // normal images (button, panel, scroll bar, ...)
  SmallList<Bitmap> pressedImages;
  bool toggle = false, enumeration = false, normal = false;
  uint8_t functionId = 0;
  SmallList<ActionList> actionLists;
  std::unique_ptr<String> scriptName;
  std::unique_ptr<ScriptObject> script;
  bool activeScript = false;
  uint8_t transparency = 0;  // panel: no fill
  uint16_t statusKind = 0;

  // Items reach items (scroll bars, soft buttons, referenced buttons, frames); a walk
  // deeper than this is a loop or a document built to exhaust the stack.
  static constexpr int kMaxItemDepth = 64;

 private:
  void acceptChildren(Visitor& v);
  RealItemExtras& setExtras();
  std::unique_ptr<RealItemExtras> extras_;
  bool visiting_ = false;
};

// ------------------------------------------------------------------ keys

// Hard keys and firm keys (type 176, which adds a label and a linked button).
class HardKey : public CFObject {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;
  void setRecord(Prop p, CFObject* r) override;
  bool isFirm() const { return typeCode == TYPE_FIRMKEY; }

  int32_t keyId = 0;
  uint16_t gid = 0;
  bool gidSet = false;
  bool hidden = false, readOnly = false;
  uint8_t functionId = 0, noPunchThrough = 0;
  bool linked = false;
  std::vector<ActionList*> actionLists;
  std::unique_ptr<ActionList> ownedList;  // a copy made by key inheritance
  std::unique_ptr<String> scriptName;
  std::unique_ptr<ScriptObject> script;
  bool activeScript = false;
  std::vector<String*> labels;
  std::vector<std::unique_ptr<String>> ownedLabels;
  CFObject* linkedItem = nullptr;
};

// ------------------------------------------------------------------ actions

class Action : public CFObject {
 public:
  virtual std::unique_ptr<Action> clone() const = 0;
  // The action's own extender and port, as written at bytes 8 to 12.
  CFObject* extender = nullptr;
  int32_t port = -1;
};

class ActionList : public CFObject {
 public:
  ActionList() { typeCode = TYPE_ACTIONLIST; }
  void accept(Visitor& v) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<ActionList> clone() const;

  std::vector<Action*> actions;
  std::vector<std::unique_ptr<Action>> owned;  // the actions of a copy
};

class IRCode : public Action {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping& mapping) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;
  bool isDb() const { return typeCode == TYPE_DBCODE; }

  std::vector<String*> names;
  std::unique_ptr<String> ownedName;
  uint16_t duration = 0;
  std::vector<uint8_t> code;
  int32_t format = 0;
  // Why the code text gave no signal (none when it did, or was never given):
  // apart, as few codes have one.
  std::unique_ptr<std::string> codeProblem;
  uint8_t repeats = 0, whilePressed = 0, useModuleExtender = 1, isProtected = 0;
  // database codes
  uint8_t deviceId = 0, functionId = 0;
  uint16_t codeSetId = 0, brandId = 0;
};

class Delay : public Action {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;
  int32_t value = 0;
};

// Jumps, key aliases, button aliases and special actions.
class Alias : public Action {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;
  Module* module = nullptr;
  Page* page = nullptr;
  CFObject* button = nullptr;
  int32_t keyId = -1;
  int32_t special = 0;
};

class SoundAction : public Action {
 public:
  void accept(Visitor& v) override;
  void setText(Prop p, std::string_view text, const FontMapping&) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;
  std::string soundPath;
  SoundElement* sound = nullptr;
  int32_t value = 0;
};

class SerialAction : public Action {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setText(Prop p, std::string_view text, const FontMapping&) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;

  String* name = nullptr;
  std::unique_ptr<String> ownedName;
  int32_t repeatCount = 0, repeatDelay = 0;
  std::string commandText;
  std::vector<uint8_t> command;
  uint8_t hex = 0;
  int32_t speed = 10, dataBits = 3, stopBits = 0, parity = 0;
};

class RelayAction : public Action {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;
  int32_t command = -1;  // none: written as the pair (0, 0)
};

class PowerSenseAction : public Action {
 public:
  void accept(Visitor& v) override;
  void setNumber(Prop p, uint32_t v) override;
  void setRecord(Prop p, CFObject* r) override;
  std::unique_ptr<Action> clone() const override;
  int32_t mode = 1;
  bool hasTest = false;
  uint16_t testType = TYPE_TEST_A;
  uint8_t testOn = 0;
};

// ------------------------------------------------------------------ text forms

// Decodes an RS-232 command text: hexadecimal pieces split at single spaces, or
// text with backslash escapes.
std::vector<uint8_t> DecodeSerialCommand(std::string_view text, bool hex);

// The IR code text converted to the bytes that the remote sends: ECF for normal
// codes, the protected image unchanged for protected codes. No bytes when the
// translator refuses the code. format receives 1 (ECF) or 4 (protected).
std::vector<uint8_t> ConvertIrCodeText(std::string_view text, bool isProtected, int32_t& format);

// The compiler's own code text: a decimal count, then that many hexadecimal bytes
// up to an optional ';'. False when the text holds no count or fewer bytes than it
// says.
bool ParseCountedBytes(std::string_view text, std::vector<uint8_t>& bytes);

// Colour "%d %d %d": red + green * 256 + blue * 65536; a missing number counts as -1.
uint32_t PackColour(std::string_view text);
// Transparency colour: red << 24 | green << 16 | blue << 8; 0 without a first number.
uint32_t PackTransparency(std::string_view text);
uint8_t DirectionCode(std::string_view word);

// Registers the item, key and action classes with a registry.
class ObjectRegistry;
void RegisterElementClasses(ObjectRegistry& reg);

}  // namespace binforge
