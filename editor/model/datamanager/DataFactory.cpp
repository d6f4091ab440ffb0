#include "DataFactory.h"

#include <new>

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

CDataFactory* CDataFactory::s_instance = nullptr;

CDataFactory* CDataFactory::GetInstance() {
  if (!s_instance) s_instance = new CDataFactory();
  return s_instance;
}

void CDataFactory::DestroyInstance() {
  delete s_instance;
  s_instance = nullptr;
}

CDeviceElement* CDataFactory::CreateDevice(CDataManager* m, bool keys) {
  return new (std::nothrow) CMidiDevice(m, keys);
}
CPageElement* CDataFactory::CreatePage(CDataManager* m) {
  return new (std::nothrow) CPageElement(m);
}
CButtonElement* CDataFactory::CreateButton(CDataManager* m) {
  return new (std::nothrow) CButtonElement(m);
}
CPanelElement* CDataFactory::CreatePanel(CDataManager* m) {
  return new (std::nothrow) CPanelElement(m);
}
CStatusFieldElement* CDataFactory::CreateStatusField(CDataManager* m) {
  return new (std::nothrow) CStatusFieldElement(m);
}
CGroupElement* CDataFactory::CreateGroup(CDataManager* m) {
  return new (std::nothrow) CGroupElement(m);
}
CKeyElement* CDataFactory::CreateKey(CDataManager* m) { return new (std::nothrow) CKeyElement(m); }
CExtenderElement* CDataFactory::CreateExtender(CDataManager* m, bool ports) {
  return new (std::nothrow) CExtenderElement(m, ports);
}
CImageProperty* CDataFactory::CreateImageProperty(CDataManager* m) {
  return new (std::nothrow) CImageProperty(m);
}
CExtDataProperty* CDataFactory::CreateExtendedData(CDataManager* m) {
  return new (std::nothrow) CExtDataProperty(m);
}
CActionListProperty* CDataFactory::CreateActionList(CDataManager* m) {
  return new (std::nothrow) CActionListProperty(m);
}
CSoundAction* CDataFactory::CreateSoundAction(CDataManager* m) {
  return new (std::nothrow) CSoundAction(m);
}
CRelayAction* CDataFactory::CreateRelayAction(CDataManager* m) {
  return new (std::nothrow) CRelayAction(m);
}
CDelayAction* CDataFactory::CreateDelayAction(CDataManager* m) {
  return new (std::nothrow) CDelayAction(m);
}
CIrAction* CDataFactory::CreateIrAction(CDataManager* m) { return new (std::nothrow) CIrAction(m); }
CLegacyAction* CDataFactory::CreateLegacyAction(CDataManager* m) {
  return new (std::nothrow) CLegacyAction(m);
}
CSpecialAction* CDataFactory::CreateSpecialAction(CDataManager* m) {
  return new (std::nothrow) CSpecialAction(m);
}
CAliasAction* CDataFactory::CreateAliasAction(CDataManager* m) {
  return new (std::nothrow) CAliasAction(m);
}
CRs232Action* CDataFactory::CreateRs232Action(CDataManager* m) {
  return new (std::nothrow) CRs232Action(m);
}
CPowerSenseAction* CDataFactory::CreatePowerSenseAction(CDataManager* m) {
  return new (std::nothrow) CPowerSenseAction(m);
}
