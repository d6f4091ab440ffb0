/*
 * Allocates and constructs the model objects of a configuration, each tied to the manager passed
 * in. Each create method only picks a class and hands its arguments to NewModelObject, which keeps
 * running out of memory apart from a failing constructor. The factory itself is a single shared
 * object, made on first use, and it stores nothing about what it makes. Objects leave here without
 * an id: callers must check for null and set the id themselves, as the manager's create operations
 * do.
 */
#include "DataFactory.h"

#include <new>
#include <utility>

#include "../datamodel/ExtDataProperty.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/IrAction.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

namespace {
// A new object, or null when there is no memory for it; an exception from
// its constructor goes on, after the memory is given back.
template <class T, class... Args>
T* NewModelObject(Args&&... args) {
  // Allocation and construction are separate steps so that only a failed allocation becomes null;
  // a bad_alloc thrown inside the constructor still reaches the caller.
  void* memory = nullptr;
  try {
    memory = T::operator new(sizeof(T));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  try {
    // The leading :: picks the global placement form, which an operator new declared in the class
    // would otherwise hide.
    return ::new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    // Placement new does not release the storage when the constructor throws, so it goes back here
    // through the class's own operator, matching the allocation above.
    T::operator delete(memory, sizeof(T));
    throw;
  }
}
}  // namespace

CDataFactory* CDataFactory::s_instance = nullptr;

CDataFactory* CDataFactory::GetInstance() {
  if (!s_instance) s_instance = new CDataFactory();
  return s_instance;
}

void CDataFactory::DestroyInstance() {
  // Deleting null does nothing, so this may run before any GetInstance; resetting the pointer lets
  // a later GetInstance make a new factory.
  delete s_instance;
  s_instance = nullptr;
}

// The object is really a CMidiDevice, so its size and allocation operators come from that class;
// callers see only the base pointer.
CDeviceElement* CDataFactory::CreateDevice(CDataManager* m, bool keys) {
  return NewModelObject<CMidiDevice>(m, keys);
}
CPageElement* CDataFactory::CreatePage(CDataManager* m) { return NewModelObject<CPageElement>(m); }
CButtonElement* CDataFactory::CreateButton(CDataManager* m) {
  return NewModelObject<CButtonElement>(m);
}
CPanelElement* CDataFactory::CreatePanel(CDataManager* m) {
  return NewModelObject<CPanelElement>(m);
}
CStatusFieldElement* CDataFactory::CreateStatusField(CDataManager* m) {
  return NewModelObject<CStatusFieldElement>(m);
}
CGroupElement* CDataFactory::CreateGroup(CDataManager* m) {
  return NewModelObject<CGroupElement>(m);
}
CKeyElement* CDataFactory::CreateKey(CDataManager* m) { return NewModelObject<CKeyElement>(m); }
CExtenderElement* CDataFactory::CreateExtender(CDataManager* m, bool ports) {
  return NewModelObject<CExtenderElement>(m, ports);
}
CImageProperty* CDataFactory::CreateImageProperty(CDataManager* m) {
  return NewModelObject<CImageProperty>(m);
}
CExtDataProperty* CDataFactory::CreateExtendedData(CDataManager* m) {
  return NewModelObject<CExtDataProperty>(m);
}
CActionListProperty* CDataFactory::CreateActionList(CDataManager* m) {
  return NewModelObject<CActionListProperty>(m);
}
CSoundAction* CDataFactory::CreateSoundAction(CDataManager* m) {
  return NewModelObject<CSoundAction>(m);
}
CRelayAction* CDataFactory::CreateRelayAction(CDataManager* m) {
  return NewModelObject<CRelayAction>(m);
}
CDelayAction* CDataFactory::CreateDelayAction(CDataManager* m) {
  return NewModelObject<CDelayAction>(m);
}
CIrAction* CDataFactory::CreateIrAction(CDataManager* m) { return NewModelObject<CIrAction>(m); }
CLegacyAction* CDataFactory::CreateLegacyAction(CDataManager* m) {
  return NewModelObject<CLegacyAction>(m);
}
CSpecialAction* CDataFactory::CreateSpecialAction(CDataManager* m) {
  return NewModelObject<CSpecialAction>(m);
}
CAliasAction* CDataFactory::CreateAliasAction(CDataManager* m) {
  return NewModelObject<CAliasAction>(m);
}
CRs232Action* CDataFactory::CreateRs232Action(CDataManager* m) {
  return NewModelObject<CRs232Action>(m);
}
CPowerSenseAction* CDataFactory::CreatePowerSenseAction(CDataManager* m) {
  return NewModelObject<CPowerSenseAction>(m);
}
