// The few services the configuration root reaches outside the model. The
// document, the internal clipboard and the command history implement them;
// tests hand in fakes.
#pragma once

#include <string>

#include "DataObject.h"

class IModelDocument {
 public:
  virtual ~IModelDocument() = default;
  virtual void SetModifiedFlag(bool modified) = 0;
  virtual std::string GetVendorName() = 0;
  virtual std::string GetModelName() = 0;
  // Templates of the hidden system configuration that a configuration read
  // without them is given; none by default.
  virtual CDeviceElement* GetSystemConfigSystemDevice() { return nullptr; }
  virtual CDeviceElement* GetSystemConfigHomeDevice() { return nullptr; }
  virtual CPageElement* GetSystemConfigSystemPage() { return nullptr; }
};

// Receives the root's model-wide notices after the elements have: the
// clipboard forwards them to what it holds, the history to its commands.
class IModelObserver {
 public:
  virtual ~IModelObserver() = default;
  virtual void OnExtenderChange(CExtenderElement* extender, CExtenderElement* replacement,
                                bool replaced, bool typeChanged) = 0;
  virtual void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                 CKeyArray* keys) = 0;
};
