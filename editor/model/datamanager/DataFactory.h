// Makes every model class. Objects get their ids from the root's create
// operations; the factory is called directly only where no root exists.
#pragma once

// Names are enough here because the methods take and return pointers only; code that uses a made
// object needs the header of its class.
class CDataManager;
class CDeviceElement;
class CPageElement;
class CButtonElement;
class CPanelElement;
class CStatusFieldElement;
class CGroupElement;
class CKeyElement;
class CExtenderElement;
class CImageProperty;
class CExtDataProperty;
class CActionListProperty;
class CSoundAction;
class CRelayAction;
class CDelayAction;
class CIrAction;
class CLegacyAction;
class CSpecialAction;
class CAliasAction;
class CRs232Action;
class CPowerSenseAction;

// The constructor is private, so GetInstance is the way to reach a factory. Every create method
// returns a new object, or null when its memory could not be had, and keeps no pointer to it.
class CDataFactory {
 public:
  static CDataFactory* GetInstance();
  // Ends the shared factory; a pointer kept from an earlier GetInstance must not be used
  // afterwards.
  static void DestroyInstance();

  // The flag goes unchanged to the device's constructor, as createPorts does for an extender.
  CDeviceElement* CreateDevice(CDataManager* manager, bool addDefaultKeys);
  CPageElement* CreatePage(CDataManager* manager);
  CButtonElement* CreateButton(CDataManager* manager);
  CPanelElement* CreatePanel(CDataManager* manager);
  CStatusFieldElement* CreateStatusField(CDataManager* manager);
  CGroupElement* CreateGroup(CDataManager* manager);
  CKeyElement* CreateKey(CDataManager* manager);
  CExtenderElement* CreateExtender(CDataManager* manager, bool createPorts);
  CImageProperty* CreateImageProperty(CDataManager* manager);
  CExtDataProperty* CreateExtendedData(CDataManager* manager);
  CActionListProperty* CreateActionList(CDataManager* manager);
  CSoundAction* CreateSoundAction(CDataManager* manager);
  CRelayAction* CreateRelayAction(CDataManager* manager);
  CDelayAction* CreateDelayAction(CDataManager* manager);
  CIrAction* CreateIrAction(CDataManager* manager);
  CLegacyAction* CreateLegacyAction(CDataManager* manager);
  CSpecialAction* CreateSpecialAction(CDataManager* manager);
  CAliasAction* CreateAliasAction(CDataManager* manager);
  CRs232Action* CreateRs232Action(CDataManager* manager);
  CPowerSenseAction* CreatePowerSenseAction(CDataManager* manager);

 private:
  CDataFactory() = default;
  // Null until the first GetInstance and again after DestroyInstance.
  static CDataFactory* s_instance;
};
