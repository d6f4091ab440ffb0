// Commands that hold one value (or a tuple of values) and exchange it with
// the element's current value on every run: Undo and Redo run Execute again.
#pragma once

#include <utility>

#include "Command.h"

template <class Target, class Value>
class CSwapCommand : public CCommand {
 public:
  bool Execute() override {
    Value current = Read();
    Write(m_value);
    m_value = std::move(current);
    return true;
  }
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  Target* GetTarget() const { return m_target; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_target;
  }

 protected:
  template <class Desc>
  CSwapCommand(Desc description, Target* target, Value value)
      : CCommand(description), m_target(target), m_value(std::move(value)) {}
  virtual Value Read() = 0;
  virtual void Write(const Value& value) = 0;

  Target* m_target;
  Value m_value;
};

// An element a command took out of the model (or one it inserted while the
// command stands undone): the command owns it and frees it with itself.
template <class T>
class CHeldElement {
 public:
  // owns: the element is new and not yet in the model.
  explicit CHeldElement(T* element, bool owns = false) : m_element(element), m_owns(owns) {}
  ~CHeldElement() {
    if (m_owns) delete m_element;
  }
  CHeldElement(const CHeldElement&) = delete;
  CHeldElement& operator=(const CHeldElement&) = delete;
  T* Get() const { return m_element; }
  bool Owns() const { return m_owns; }
  void SetOwns(bool owns) { m_owns = owns; }
  // Notices reach the held element, so that it drops references to what
  // was removed meanwhile.
  void PassOn(CDeviceElement* device, CPageElement* page, CItemArray* items, CKeyArray* keys) {
    if (m_owns && m_element) m_element->OnElementsRemoved(device, page, items, keys);
  }
  void PassOn(CExtenderElement* e, CExtenderElement* r, bool replaced, bool typeChanged) {
    if (m_owns && m_element) m_element->OnExtenderRemoved(e, r, replaced, typeChanged);
  }

 private:
  T* m_element;
  bool m_owns = false;
};
