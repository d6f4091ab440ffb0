// A device: its pages, its keys, the extender and port that drive it, and
// its link into the IR code database.
#pragma once

#include <memory>
#include <vector>

#include "model/datamanager/IXml.h"

// Holds the state of one device and answers for it through the XML interface and the editor's
// virtual functions. While a file is read, the setters keep plain numbers such as m_extenderXmlId
// and m_nextDeviceXmlId, and the object pointers m_extender and m_extData are held in separate
// fields. Pages and keys live in two collections that the search functions scan. The extender and
// its port are kept side by side but can be set apart from one another, which the undo functions
// rely on. The set of default hard keys is left to derived classes.
class CPageElement;
class CKeyElement;
class CExtDataProperty;
class CExtenderElement;


// The class is abstract because FillDefaultHardKeys is pure. It must not be called from this
// constructor or destructor, where no derived version is in place.
class CDeviceElement : public CDataElement, public IXmlDevice {
 public:
  explicit CDeviceElement(CDataManager* manager) : CDataElement(manager) {}
  ~CDeviceElement() override;

  int GetId() override { return m_id; }
  // The user area cannot be changed: both setters drop their argument, and the getters answer with
  // the fixed corners (0, 0) and (240, 320). A file that carries other values loses them here.
  void SetUserAreaTop(const tagPosition&) override {}
  void SetUserAreaBottom(const tagPosition&) override {}
  void SetHidden(bool h) override { m_hidden = h; }
  void SetLabel(const std::string& l) override { m_label = l; }
  // Just the file id is stored and nothing is looked up, so the page need not exist yet at this
  // point in loading.
  void SetFirstPageId(const int& id) override { m_firstPageXmlId = id; }
  // The value is accepted for the interface's sake and dropped; GetSpareValue answers 0 whatever
  // was set.
  void SetSpareValue(const int&) override {}
  void AddKey(const int& xmlId) override;
  void SetExtendedData(const int& xmlId) override;
  void SetExtenderId(const int& id) override { m_extenderXmlId = id; }
  // Stores the port without comparing it with the ports the extender has, and leaves m_extender
  // alone.
  void SetPort(const tagExtenderPort& p) override { m_port = p; }
  void SetNextDeviceId(const int& id) override { m_nextDeviceXmlId = id; }
  void SetNetworkAddress(const tagNetworkAddress& a) override { m_address = a; }
  void SetDeviceType(const int& type) override;
  void SetDatabaseBrand(const std::string& t) override { m_dbBrand = t; }
  void SetDatabaseDeviceType(const std::string& t) override { m_dbDeviceType = t; }
  void SetDatabaseModel(const std::string& t) override { m_dbModel = t; }
  void SetNetworkValue1(const int& v) override { m_networkValue1 = v; }
  void SetNetworkValue2(const int& v) override { m_networkValue2 = v; }
  void SetTaviroScript(const std::string& s) override { m_script = s; }
  void SetTaviroScriptName(const std::string& s) override { m_scriptName = s; }
  tagPosition GetUserAreaTop() override { return tagPosition{0, 0}; }
  tagPosition GetUserAreaBottom() override { return tagPosition{240, 320}; }
  bool IsHidden() override;
  std::string GetLabel() override { return m_label; }
  int GetPageCountXml() override { return GetPageCount(false); }
  IXmlPage* GetPageXml(int index) override;
  int GetSpareValue() override { return 0; }
  int GetKeyCount() override { return m_keys.GetSize(); }
  IXmlKey* GetKeyXml(int index) override;
  IXmlExtendedData* GetExtendedDataXml() override;
  IXmlExtender* GetExtenderXml() override;
  // The port is written even when the result is false. The result tells whether an extender is
  // attached, so a caller must test it before using the port; without an extender the stored port
  // may be a leftover.
  bool GetPort(tagExtenderPort& port) override {
    port = m_port;
    return m_extender != nullptr;
  }
  bool IsTemplate() override { return m_template; }
  bool GetNetworkAddress(tagNetworkAddress& address) override;
  int GetDeviceType() override { return m_type; }
  std::string GetDatabaseBrand() override { return m_dbBrand; }
  std::string GetDatabaseDeviceType() override { return m_dbDeviceType; }
  std::string GetDatabaseModel() override { return m_dbModel; }
  int GetSceneCount() override;
  tagLutronSceneData GetSceneData(int index) override;
  int SetSceneData(const tagLutronSceneData& scene) override;
  int GetNetworkValue1() override { return m_networkValue1; }
  int GetNetworkValue2() override { return m_networkValue2; }
  std::string GetTaviroScript() override { return m_script; }
  std::string GetTaviroScriptName() override { return m_scriptName; }

  void PrepareSave() override;
  std::string Dump() override;
  void ResolveAfterLoad() override;
  void AddRef() override { CountedAddRef(); }
  void Release() override { CountedRelease(); }
  int GetRefCount() const override { return m_refCount; }
  bool IsReferenced() const override;
  void ReleaseReferences() override;
  void RemoveForeignReferences() override;
  void Substitute(CSubstitutionTable* table) override;
  // The flags tell a change of type, where the extender stays but its ports were rebuilt, from a
  // removal. CExtenderElement sends its notices with typeChanged true in SetExtenderType and false
  // in SetDeleted.
  void OnExtenderRemoved(CExtenderElement* e, CExtenderElement* r, bool replaced,
                         bool typeChanged) override;
  void OnElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys) override;
  void SetDeleted(bool deleted, bool notify) override;
  void Compact() override;
  int GetElementType() const override { return ELEMENT_DEVICE; }
  bool CanDrop(const CDragPayload* payload) const override;
  bool CanPaste(int contentKind) const override;

  // The caller owns the payload, but the elements in it are bare pointers that stay with the model
  // and must outlive the drag.
  virtual std::unique_ptr<CDragPayload> GetDragObject(const tagKeyModifiers& modifiers);
  virtual void SetExtender(CExtenderElement* extender);
  // Takes the extender a removal made the device let go of, when an undo
  // gives it back: no notice, the port stays as it is.
  void RestoreExtender(CExtenderElement* extender);
  // The extender and port an edit found, put back when it is undone: no
  // notice, no port chosen.
  void PutBackExtender(CExtenderElement* extender, const tagExtenderPort& port);
  void SetTemplate(bool t) override { m_template = t; }
  virtual int GetPageCount(bool all) const;
  virtual CPageElement* GetPage(int index, bool all) const;
  virtual CKeyElement* GetKey(int index) const { return m_keys.GetAt(index); }
  virtual CExtDataProperty* GetExtendedData() const { return m_extData; }
  virtual CExtenderElement* GetExtender() const { return m_extender; }
  virtual tagLutronSceneData FindSceneData(int number);
  // This is the number given to SetNextDeviceId, an id and not an index or a pointer; 0 is the
  // value before one is set.
  virtual int GetNextDeviceId() const { return m_nextDeviceXmlId; }
  // Rejects just HK_INVALID, so a number without a known name passes: 18 is accepted although
  // HardKeyName has no text for it. A derived class can narrow this.
  virtual bool IsValidHardKey(int keyId) const { return keyId != HK_INVALID; }
  virtual void FillDefaultHardKeys() = 0;
  virtual void AddDefaultHardKeys();
  virtual CKeyElement* FindKey(int keyId) const;
  virtual int GetPageIndex(const CPageElement* page, bool all) const;
  // Membership is judged by pointer, so a copy with equal content does not count as contained.
  virtual bool ContainsPage(const CPageElement* page) const { return m_pages.IndexOf(page) >= 0; }
  virtual bool ContainsKey(const CKeyElement* key) const { return m_keys.IndexOf(key) >= 0; }
  virtual bool ContainsItem(const CItemElement* item) const;
  virtual CPageElement* GetDotPage() const { return FindPageOfType(PAGETYPE_DOT); }
  virtual CPageElement* GetPotPage() const { return FindPageOfType(PAGETYPE_POT); }
  virtual CPageElement* GetSystemPage() const { return FindPageOfType(PAGETYPE_SYSTEM); }
  virtual int MovePageAfter(CPageElement* page, CPageElement* other);
  virtual int MovePage(CPageElement* page, int index, bool all);
  virtual bool HasVisiblePageBefore(const CPageElement* page) const;
  virtual bool HasVisiblePageAfter(const CPageElement* page) const;
  virtual int InsertPageAfter(CPageElement* page, CPageElement* other);
  virtual int InsertPage(CPageElement* page, int index, bool all);
  virtual int AddPage(CPageElement* page);
  virtual void RemovePage(CPageElement* page, bool notify);
  // Default arguments follow the static type of the pointer, not the override that runs, so an
  // override must repeat the same default to behave alike through both.
  virtual void DeletePage(CPageElement* page, bool notify = true);
  virtual void UndeletePage(CPageElement* page, bool notify = true);
  // Taking a non-const reference still makes this the copy assignment operator, so no memberwise
  // one is generated. A memberwise copy would share the raw extender and extended data pointers
  // without any counting.
  virtual CDeviceElement& operator=(CDeviceElement& other);

  // Takes a key (appended, the device its parent); refused (false) when the
  // key already belongs to another device.
  bool AppendKey(CKeyElement* key);
  // Returns the stored port whether or not an extender is attached, unlike GetPort. An edit can
  // save it together with GetExtender and hand both to PutBackExtender on undo.
  tagExtenderPort GetPortValue() const { return m_port; }
  std::string GetLabelText() const { return m_label; }
  // Reads the stored flag directly and does not go through the virtual IsHidden.
  bool IsHiddenFlag() const { return m_hidden; }
  bool AreDefaultKeysAdded() const { return m_defaultKeysAdded; }
  const std::vector<int>& GetDefaultHardKeys() const { return m_defaultHardKeys; }
  int GetSceneDataSize() const { return static_cast<int>(m_scenes.size()); }

 protected:
  // Protected so that FillDefaultHardKeys in a derived class can write it; others read it through
  // GetDefaultHardKeys.
  std::vector<int> m_defaultHardKeys;

 private:
  CPageElement* FindPageOfType(int type) const;
  // Applies the type rules; false when the page is refused.
  bool AcceptPage(CPageElement* page);
  void ReleaseExtender();
  void DeleteAllPages();
  void DeleteAllKeys();

  bool m_hidden = false;
  bool m_template = false;
  int m_type = DEVICETYPE_NORMAL;
  std::string m_label = "New Device";
  // These three ids hold numbers from the file, with 0 until a setter is called. They are separate
  // from the pointers below, and setting one does not change a pointer.
  int m_nextDeviceXmlId = 0;
  int m_firstPageXmlId = 0;
  int m_extenderXmlId = 0;
  CExtDataProperty* m_extData = nullptr;
  // Null means that no extender is attached, which is what GetPort reports as false.
  CExtenderElement* m_extender = nullptr;
  tagExtenderPort m_port;
  tagNetworkAddress m_address;
  int m_networkValue1 = 0;
  int m_networkValue2 = 1;
  std::string m_dbBrand;
  std::string m_dbDeviceType;
  std::string m_dbModel;
  std::string m_script;
  std::string m_scriptName;
  CObjectCollection<CPageElement> m_pages{257};
  CVisibleCursor m_cursor;
  CObjectCollection<CKeyElement> m_keys{257};
  bool m_defaultKeysAdded = false;
  std::vector<tagLutronSceneData> m_scenes;
};

// Supplies the default key set that the base class leaves open and inherits the rest of the device
// behaviour unchanged.
class CMidiDevice : public CDeviceElement {
 public:
  CMidiDevice(CDataManager* manager, bool addDefaultKeys);
  void FillDefaultHardKeys() override;
};
