// Undoable edits of keys, the remote's settings, the project settings, the
// screen layout and Lutron scenes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../datamodel/ControlPanelSettings.h"
#include "SwapCommand.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/KeyElement.h"

// ---------------------------------------------------------------- keys

class CKeyLabelCommand : public CSwapCommand<CKeyElement, std::string> {
 public:
  // The new label goes to the base as the value to exchange; the device is kept only for
  // GetDevice.
  CKeyLabelCommand(CKeyElement* key, CDeviceElement* device, const std::string& label)
      : CSwapCommand(33133, key, label), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_KEY_LABEL; }
  CDeviceElement* GetDevice() const { return m_device; }

 protected:
  std::string Read() override { return m_target->GetLabel(); }
  void Write(const std::string& v) override { m_target->SetLabel(v); }

 private:
  CDeviceElement* m_device;
};

// Sets a given state instead of flipping the present one, so executing it with the state the key
// already has leaves the key as it is.
class CKeyPunchThroughCommand : public CSwapCommand<CKeyElement, bool> {
 public:
  CKeyPunchThroughCommand(CKeyElement* key, CDeviceElement* device, bool punchThrough)
      : CSwapCommand("Key Punch Through", key, punchThrough), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_KEY_PUNCH_THROUGH; }
  CDeviceElement* GetDevice() const { return m_device; }

 protected:
  bool Read() override { return m_target->IsPunchThrough(); }
  void Write(const bool& v) override { m_target->SetPunchThrough(v); }

 private:
  CDeviceElement* m_device;
};

using tagKeyScript = std::pair<bool, std::string>;

// Exchanges the active flag and the script as one pair, so that undo does not bring back a script
// without its matching flag.
class CKeyTaviroScriptCommand : public CSwapCommand<CKeyElement, tagKeyScript> {
 public:
  CKeyTaviroScriptCommand(CKeyElement* key, CDeviceElement* device, bool active,
                          const std::string& script)
      : CSwapCommand(33351, key, tagKeyScript{active, script}), m_device(device) {}
  enumUpdateHint GetHint() const override { return HINT_KEY_TAVIRO_SCRIPT; }
  CDeviceElement* GetDevice() const { return m_device; }

 protected:
  tagKeyScript Read() override {
    return {m_target->IsActiveTaviroScript(), m_target->GetTaviroScript()};
  }
  // Uses the same order as Read: first is the active flag, second the script.
  void Write(const tagKeyScript& v) override {
    m_target->SetActiveTaviroScript(v.first);
    m_target->SetTaviroScript(v.second);
  }

 private:
  CDeviceElement* m_device;
};

// Applied without record: Undo and Redo refuse.
class CKeyActionListCommand : public CCommand {
 public:
  // With ASSIGN_ACTIONLIST the key gets the actions, with ASSIGN_FUNCTION the gid. Execute refuses
  // any other number.
  enum : int { ASSIGN_ACTIONLIST = 0, ASSIGN_FUNCTION = 1 };
  // The command owns the actions (none: no list) until Execute hands them
  // to the key's list.
  CKeyActionListCommand(CKeyElement* key, CDeviceElement* device, int kind,
                        std::unique_ptr<std::vector<CActionProperty*>> actions,
                        const tagGID& function)
      : CCommand(33066),
        m_key(key),
        m_device(device),
        m_actions(std::move(actions)),
        m_kind(kind),
        m_function(function) {}
  // Deletes the actions that were not handed over. The vector holds plain pointers, so releasing
  // it alone would not free them.
  ~CKeyActionListCommand() override;
  enumUpdateHint GetHint() const override { return HINT_KEY_ACTION_LIST; }
  bool Execute() override;
  // The replaced list or function is not kept, so there would be nothing to restore. The key is
  // left untouched.
  bool Undo() override { return false; }
  bool Redo() override { return false; }
  CDeviceElement* GetDevice() const { return m_device; }

 private:
  CKeyElement* m_key;
  CDeviceElement* m_device;
  // Null and empty differ: null removes the key's list, while an empty vector gives it a list with
  // no actions.
  std::unique_ptr<std::vector<CActionProperty*>> m_actions;
  int m_kind;
  // Used only with ASSIGN_FUNCTION.
  tagGID m_function;
  // Set once SetActions has received the actions. From then on Execute refuses and the destructor
  // leaves them alone.
  bool m_handedOver = false;
};

// ---------------------------------------------------------------- settings

class CControlPanelSettingsCommand : public CCommand {
 public:
  // Selects what one command exchanges. Each group except GROUP_ALL has its own swap call in
  // Execute, and a new group needs one there too, or its command would report success without
  // changing anything.
  enum : int {
    GROUP_ALL = 0,
    GROUP_DISPLAY_BACKLIGHT = 1,
    GROUP_KEYS_BACKLIGHT = 2,
    GROUP_LEVEL_PAIR = 3,
    GROUP_TIME = 4,
    GROUP_ONOFF = 5,
    GROUP_LANGUAGE = 6,
    GROUP_ANIMATION = 7,
    GROUP_KEYS_BEHAVIOUR1 = 8,
    GROUP_KEYS_BEHAVIOUR2 = 9,
    GROUP_WIFI = 10
  };
  // Takes its own copy of the values, because later runs write the replaced settings into it and
  // the caller's object should not change with them.
  CControlPanelSettingsCommand(CControlPanelSettings& values, CDataManager* configuration,
                               int group);
  enumUpdateHint GetHint() const override { return HINT_CONTROL_PANEL_SETTINGS; }
  bool Execute() override;
  // After a run m_values holds the settings that were replaced, so another run puts them back.
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }

 private:
  // The group's values; the rest of the object is never read.
  CControlPanelSettings m_values{nullptr};
  // Asked for its settings object on each run, so no pointer to that object is kept between runs.
  CDataManager* m_configuration;
  int m_group;
};

class CProjectSettingsCommand : public CCommand {
 public:
  // The configuration must not be null, since its settings object is fetched here. That pointer is
  // kept for all later runs, so the object has to outlive the command; it may be null, and then
  // only the name is exchanged.
  CProjectSettingsCommand(CDataManager* configuration, const std::string& text,
                          const std::string& name)
      : CCommand(33340),
        m_settings(configuration->GetControlPanelSettingsObject()),
        m_configuration(configuration),
        m_text(text),
        m_name(name) {}
  enumUpdateHint GetHint() const override { return HINT_PROJECT_SETTINGS; }
  bool Execute() override;
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }

 private:
  CControlPanelSettings* m_settings;
  CDataManager* m_configuration;
  // The text and name for the next run: the new ones before Execute, the former ones after it.
  std::string m_text;
  std::string m_name;
};

// Exchanges both corners of the user area in one edit, so that undo does not leave one old and one
// new corner.
class CLayoutSettingsCommand : public CCommand {
 public:
  CLayoutSettingsCommand(CControlPanelSettings* settings, void* document,
                         const tagPosition& topLeft, const tagPosition& bottomRight)
      : CCommand("Layout Setting"),
        m_settings(settings),
        m_document(document),
        m_topLeft(topLeft),
        m_bottomRight(bottomRight) {}
  enumUpdateHint GetHint() const override { return HINT_LAYOUT_SETTINGS; }
  bool Execute() override;
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  void* GetDocument() const { return m_document; }

 private:
  CControlPanelSettings* m_settings;
  // Not used by the edit; the command only stores it and returns it from GetDocument.
  void* m_document;
  tagPosition m_topLeft;
  tagPosition m_bottomRight;
};

// Replaces the data of a scene the device already has. A scene it does not know is refused, so
// this command does not add any.
class CLutronSceneDataCommand : public CCommand {
 public:
  CLutronSceneDataCommand(CDeviceElement* device, const tagLutronSceneData& scene)
      : CCommand(33235), m_device(device), m_scene(scene) {}
  enumUpdateHint GetHint() const override { return HINT_LUTRON_SCENE_DATA; }
  bool Execute() override;
  // Looks the scene up again and can therefore fail, for example when the device no longer has it.
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  CDeviceElement* GetDevice() const { return m_device; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_device;
  }

 private:
  CDeviceElement* m_device;
  // Its value field is the key for the lookup, and the whole record is exchanged with the one
  // found.
  tagLutronSceneData m_scene;
};
