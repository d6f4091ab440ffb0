// Undoable edits of one button's properties, images and actions. The
// structural button commands are in ItemCommands.h.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ItemCommands.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ButtonElement.h"

// Makes a whole command class from one getter and setter pair: Read fetches the property and Write
// stores it, on the button held by the base class. The setter must accept what the getter returns
// and restore it unchanged, or undo would not bring back the old value. The context argument is
// ignored.
#define KP_BUTTON_SWAP(Name, Type, hint, desc, getter, setter)         \
  class Name : public CSwapCommand<CButtonElement, Type> {             \
   public:                                                             \
    Name(CButtonElement* button, void* /*context*/, const Type& value) \
        : CSwapCommand(desc, button, value) {}                         \
    enumUpdateHint GetHint() const override { return hint; }           \
                                                                       \
   protected:                                                          \
    Type Read() override { return m_target->getter(); }                \
    void Write(const Type& v) override { m_target->setter(v); }        \
  };

// Each entry gives the class, its value type, the update hint, the number of the command's text,
// then getter and setter. The size command reads the stored size, which is the button's own even
// while an image hides it.
KP_BUTTON_SWAP(CButtonLabelCommand, std::string, HINT_BUTTON_LABEL, 33039, GetLabel, SetLabel)
KP_BUTTON_SWAP(CButtonPositionCommand, tagPosition, HINT_BUTTON_POSITION, 33042, GetPosition,
               SetPosition)
KP_BUTTON_SWAP(CButtonSizeCommand, tagDimension, HINT_BUTTON_SIZE, 33043, GetStoredDimension,
               SetDimension)
KP_BUTTON_SWAP(CButtonTextAlignmentCommand, tagTextAlignment, HINT_BUTTON_TEXT_ALIGNMENT, 33044,
               GetTextAlignment, SetTextAlignment)
KP_BUTTON_SWAP(CButtonTextFontCommand, tagFont, HINT_BUTTON_TEXT_FONT, 33046, GetFont, SetFont)
KP_BUTTON_SWAP(CButtonTransparencyCommand, tagTransparency, HINT_BUTTON_TRANSPARENCY, 33047,
               GetTransparency, SetTransparency)
#undef KP_BUTTON_SWAP

// One of the four colours: text or background, released or pressed.
class CButtonTextColorCommand : public CSwapCommand<CButtonElement, tagColor> {
 public:
  CButtonTextColorCommand(CButtonElement* button, void* /*context*/, const tagColor& color,
                          bool text, bool pressed)
      : CSwapCommand(33045, button, color), m_text(text), m_pressed(pressed) {}
  // One hint serves all four colours, so a receiver cannot tell from it alone which one changed.
  enumUpdateHint GetHint() const override { return HINT_BUTTON_TEXT_COLOR; }

 protected:
  tagColor Read() override;
  void Write(const tagColor& v) override;

 private:
  // Set once at construction: the kept colour belongs to the property these two flags select, so
  // changing them between runs would mix two properties.
  bool m_text;
  bool m_pressed;
};

using tagButtonScript = std::tuple<bool, std::string, std::string>;

// Treats the active flag, the script and its name as one value, so that a single undo brings back
// all three together.
class CButtonTaviroScriptCommand : public CSwapCommand<CButtonElement, tagButtonScript> {
 public:
  CButtonTaviroScriptCommand(CButtonElement* button, void* /*context*/, bool active,
                             const std::string& script, const std::string& name)
      : CSwapCommand(33350, button, tagButtonScript{active, script, name}) {}
  enumUpdateHint GetHint() const override { return HINT_BUTTON_TAVIRO_SCRIPT; }

 protected:
  tagButtonScript Read() override {
    return {m_target->IsActiveTaviroScript(), m_target->GetTaviroScript(),
            m_target->GetTaviroScriptName()};
  }
  // Takes the tuple in the order Read builds it: flag, script, name. The last two are both
  // strings, so mixing them up would still compile.
  void Write(const tagButtonScript& v) override {
    m_target->SetActiveTaviroScript(std::get<0>(v));
    m_target->SetTaviroScript(std::get<1>(v));
    m_target->SetTaviroScriptName(std::get<2>(v));
  }
};

// Exchanges the button's normal or pressed image with the one kept here. Each run leaves the
// replaced image in the command, which is why Undo and Redo are just another Execute.
class CButtonImageCommand : public CCommand {
 public:
  CButtonImageCommand(CButtonElement* button, void* context, CImageSource* image, bool pressed,
                      bool skipSizeCheck);
  enumUpdateHint GetHint() const override { return HINT_BUTTON_IMAGE; }
  bool Execute() override;
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  CButtonElement* GetButton() const { return m_button; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_button;
  }

 private:
  CButtonElement* m_button;
  // The image to put on at the next run: the caller's before the first run, afterwards the one
  // last taken off. Null means no image.
  CImageSource* m_image;
  bool m_pressed;
  // Given by the caller, and also set once a pressed image has passed the check.
  bool m_skipSizeCheck;
  // The size the button kept (hidden while an image shows) before the last
  // run: swapping the image back puts it back too, so that undo and redo
  // give the size as it was (the first run lets the new image set it).
  bool m_sizeKept = false;
  // Holds a usable size only once m_sizeKept is true.
  tagDimension m_size;
  // After the first run the kept image is the configuration's own: it is
  // attached again rather than copied once more.
  bool m_imageInModel = false;
};

// Applied without record: Undo and Redo refuse.
class CButtonActionListCommand : public CCommand {
 public:
  // Takes charge of the actions: until Execute succeeds, the command owns those that are not
  // already in the button's list, so the caller must not delete them.
  CButtonActionListCommand(CButtonElement* button, void* context,
                           const std::vector<CActionProperty*>& actions, bool setLabel,
                           const std::string& label);
  ~CButtonActionListCommand() override;
  enumUpdateHint GetHint() const override { return HINT_BUTTON_ACTION_LIST; }
  bool Execute() override;
  bool Undo() override { return false; }
  bool Redo() override { return false; }
  CButtonElement* GetButton() const { return m_button; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_button;
  }

 private:
  CButtonElement* m_button;
  std::vector<CActionProperty*> m_actions;
  // True once the list has the actions; it stops a second Execute and keeps the destructor away
  // from them.
  bool m_handedOver = false;
  bool m_setLabel;
  std::string m_label;
};

// Gives one button the actions and script of another. The source is read in the constructor and
// not remembered, apart from a pointer to its action list.
class CButtonActionListCopyCommand : public CCommand {
 public:
  CButtonActionListCopyCommand(CButtonElement* source, CButtonElement* target, void* context);
  enumUpdateHint GetHint() const override { return HINT_BUTTON_ACTION_LIST_COPIED; }
  bool Execute() override;
  bool Undo() override { return false; }
  bool Redo() override { return false; }
  CButtonElement* GetTarget() const { return m_target; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_target;
  }

 private:
  CButtonElement* m_target;
  int m_actionType;
  tagGID m_gid;
  // Borrowed from the source. This and m_functionId are filled only when the source holds a list,
  // just as m_gid is filled only for a GID.
  CActionListProperty* m_list = nullptr;
  int m_functionId = -1;
  bool m_active;
  std::string m_script;
  std::string m_scriptName;
};

// Adds to the target's list one action that refers to the source. Undo and Redo refuse, so it has
// to be run without record: a recorded one would keep Undo from reaching the older commands.
class CButtonLinkActionCommand : public CCommand {
 public:
  CButtonLinkActionCommand(CButtonElement* source, CButtonElement* target, void* /*context*/)
      : CCommand(33139), m_source(source), m_target(target) {}
  enumUpdateHint GetHint() const override { return HINT_BUTTON_ACTION_LINKED; }
  bool Execute() override;
  bool Undo() override { return false; }
  bool Redo() override { return false; }
  CButtonElement* GetSource() const { return m_source; }
  CButtonElement* GetTarget() const { return m_target; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    // The target is reported because it is the button that changes.
    facts.element = m_target;
  }

 private:
  CButtonElement* m_source;
  CButtonElement* m_target;
};

// The look of one button copied onto another, as nine parts.
class CButtonAppearanceCopyCommand : public CCommand {
 public:
  CButtonAppearanceCopyCommand(CButtonElement* source, CButtonElement* target, void* context);
  enumUpdateHint GetHint() const override { return HINT_BUTTON_APPEARANCE_COPIED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override;
  CButtonElement* GetTarget() const { return m_target; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_target;
  }

 private:
  // Serves as index into m_parts; the order in which the parts run is set in the methods.
  // PART_COUNT gives the array its size and has to stay last.
  enum Part {
    PRESSED_IMAGE,
    NORMAL_IMAGE,
    ALIGNMENT,
    TEXT_PRESSED,
    TEXT_RELEASED,
    BACK_PRESSED,
    BACK_RELEASED,
    FONT,
    TRANSPARENCY,
    PART_COUNT
  };
  CButtonElement* m_target;
  // The constructor fills every slot and the methods use them without a null check, so a new part
  // needs a command here as well as a place in each run order.
  std::unique_ptr<CCommand> m_parts[PART_COUNT];
};
