// The root of one configuration: ids, the ordered device and extender lists,
// images, the system and home devices, the settings, the XML-id tables the
// reader fills, and the model-wide notices.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "IXml.h"
#include "ModelHost.h"

class CActionListProperty;
class CEditJournal;
class CXmlParser;  // reading, merging and writing files
class CClipboard;      // edit commands and internal clipboard
class ICommandPrompt;  // edit commands and internal clipboard
class CActionProperty;
class CAliasAction;
class CButtonElement;
class CControlPanelSettings;
class CDelayAction;
class CExtDataProperty;
class CGroupElement;
class CImageProperty;
class CImageSource;
class CIrAction;
class CLegacyAction;
class CPanelElement;
class CPowerSenseAction;
class CRelayAction;
class CRs232Action;
class CSoundAction;
class CSpecialAction;
class CStatusFieldElement;

class CDataManager : public IXmlDataManager {
 public:
  CDataManager();
  ~CDataManager() override;
  CDataManager(const CDataManager&) = delete;
  CDataManager& operator=(const CDataManager&) = delete;

  // ---- IXmlDataManager ----
  void ExpectCounts(const tagXmlCounts& counts) override;
  IXmlDevice* AddDevice(const int& xmlId) override;
  IXmlPage* AddPage(const int& xmlId) override;
  IXmlKey* AddKey(const int& xmlId) override;
  IXmlButton* AddButton(const int& xmlId) override;
  IXmlPanel* AddPanel(const int& xmlId) override;
  IXmlStatusField* AddStatusField(const int& xmlId) override;
  IXmlGroup* AddGroup(const int& xmlId) override;
  IXmlActionList* AddActionList(const int& xmlId) override;
  IXmlDelayAction* AddDelayAction(const int& xmlId) override;
  IXmlInterface* AddReservedA(const int&) override { return nullptr; }
  IXmlSoundAction* AddSoundAction(const int& xmlId) override;
  IXmlIrCodeAction* AddIrCodeAction(const int& xmlId) override;
  IXmlLegacyAction* AddLegacyAction(const int& xmlId) override;
  IXmlSpecialAction* AddSpecialAction(const int& xmlId) override;
  IXmlAliasAction* AddAliasAction(const int& xmlId) override;
  IXmlRelayAction* AddRelayAction(const int& xmlId) override;
  IXmlRs232Action* AddRs232Action(const int& xmlId) override;
  IXmlPowerSenseAction* AddPowerSenseAction(const int& xmlId) override;
  IXmlExtendedData* AddExtendedData(const int& xmlId) override;
  IXmlImage* AddImage(const int& xmlId) override;
  IXmlInterface* AddReservedB(const int&) override { return nullptr; }
  IXmlExtender* AddExtender(const int& xmlId) override;
  IXmlControlPanelSettings* CreateControlPanelSettings() override;
  void SetName(const char* name) override { m_name = name ? name : ""; }
  void SetSystemDevice(const int& xmlId) override;
  void SetHomeDevice(const int& xmlId) override;
  void SetFirstDeviceId(const int& xmlId) override { m_firstDeviceXmlId = xmlId; }
  void SetSecondXmlId(const int& xmlId) override { m_secondXmlId = xmlId; }
  void SetReserved(const int&) override {}
  std::string GetName() override { return m_name; }
  int GetImageCount() override { return m_imageProperties.GetSize(); }
  int GetReservedCount() override { return 0; }
  int GetExtenderCount() override;
  int GetDeviceCount() override { return GetDeviceCountEx(false); }
  IXmlImage* GetImage(int index, IXmlImage** out) override;
  IXmlInterface* GetReserved(int, IXmlInterface** out) override {
    if (out) *out = nullptr;
    return nullptr;
  }
  IXmlExtender* GetExtender(int index, IXmlExtender** out) override;
  IXmlDevice* GetDevice(int index, IXmlDevice** out) override;
  IXmlDevice* GetSystemDevice(IXmlDevice** out) override;
  IXmlDevice* GetHomeDevice(IXmlDevice** out) override;
  std::string GetDocumentText() override;
  std::string GetDocumentText2() override;
  bool GetReservedFlagA() override { return false; }
  bool GetReservedFlagB() override { return false; }
  IXmlControlPanelSettings* GetControlPanelSettings(IXmlControlPanelSettings** out) override;
  void SetStatus(int percent, const char* text) override;
  bool GetFlag() override { return m_cancel.load(); }

  // ---- create (ids from the kind's counter) ----
  CExtenderElement* CreateExtender(bool createPorts);
  CDeviceElement* CreateDevice(bool addDefaultKeys);
  CPageElement* CreatePage();
  CButtonElement* CreateButton();
  CPanelElement* CreatePanel();
  CStatusFieldElement* CreateStatusField();
  CGroupElement* CreateGroup();
  CKeyElement* CreateKey();
  CActionListProperty* CreateActionList();
  CIrAction* CreateIrAction();
  CAliasAction* CreateAliasAction();
  CSoundAction* CreateSoundAction();
  CRelayAction* CreateRelayAction();
  CDelayAction* CreateDelayAction();
  CLegacyAction* CreateLegacyAction();
  CSpecialAction* CreateSpecialAction();
  CRs232Action* CreateRs232Action();
  CPowerSenseAction* CreatePowerSenseAction();
  CExtDataProperty* CreateExtendedData();
  CImageProperty* CreateImageProperty();

  // ---- XML-id tables ----
  void RemoveImageId(CImageProperty* o);
  void RemoveExtendedDataId(CExtDataProperty* o);
  void RemoveActionId(CActionProperty* o);
  void RemoveActionListId(CActionListProperty* o);
  void RemoveKeyId(CKeyElement* o);
  void RemoveGroupId(CGroupElement* o);
  void RemoveStatusFieldId(CStatusFieldElement* o);
  void RemovePanelId(CPanelElement* o);
  void RemoveButtonId(CButtonElement* o);
  void RemovePageId(CPageElement* o);
  void RemoveDeviceId(CDeviceElement* o);
  void RemoveExtenderId(CExtenderElement* o);

  CDeviceElement* FindDevice(const int& id) const { return m_deviceTable.Lookup(id); }
  CPageElement* FindPage(const int& id) const { return m_pageTable.Lookup(id); }
  CKeyElement* FindKey(const int& id) const { return m_keyTable.Lookup(id); }
  CButtonElement* FindButton(const int& id) const { return m_buttonTable.Lookup(id); }
  CPanelElement* FindPanel(const int& id) const { return m_panelTable.Lookup(id); }
  CStatusFieldElement* FindStatusField(const int& id) const {
    return m_statusFieldTable.Lookup(id);
  }
  CGroupElement* FindGroup(const int& id) const { return m_groupTable.Lookup(id); }
  CItemElement* FindItem(const int& id) const;
  CActionListProperty* FindActionList(const int& id) const { return m_actionListTable.Lookup(id); }
  CActionProperty* FindAction(const int& id) const { return m_actionTable.Lookup(id); }
  CExtDataProperty* FindExtendedData(const int& id) const { return m_extDataTable.Lookup(id); }
  CImageProperty* FindImage(const int& id) const { return m_imageTable.Lookup(id); }
  CExtenderElement* FindExtender(const int& id) const { return m_extenderTable.Lookup(id); }

  // ---- system and home device ----
  void SetSystemDevicePtr(CDeviceElement* device);
  void SetHomeDevicePtr(CDeviceElement* device);
  CDeviceElement* GetSystemDevicePtr() const { return m_systemDevice; }
  CDeviceElement* GetHomeDevicePtr() const { return m_homeDevice; }

  // ---- lists ----
  int GetDeviceCountEx(bool all) const;
  CImageProperty* GetImageProperty(int index) const { return m_imageProperties.GetAt(index); }
  CExtenderElement* GetExtenderAt(int visibleIndex) const;
  CExtenderElement* FindExtenderByNumber(int identifier) const;
  CDeviceElement* GetDeviceAt(int index, bool raw) const;
  CControlPanelSettings* GetControlPanelSettingsObject() const { return m_settings.get(); }
  CDeviceElement* FindEscientDevice() const { return FindDeviceOfType(3); }
  CDeviceElement* FindLutronDevice() const { return FindDeviceOfType(4); }
  CDeviceElement* FindImergeDevice() const { return FindDeviceOfType(5); }
  CDeviceElement* FindWmceDevice() const { return FindDeviceOfType(6); }

  int InsertDeviceAfter(CDeviceElement* device, CDeviceElement* other);
  int InsertDeviceAt(CDeviceElement* device, int index, bool raw);
  int AppendDevice(CDeviceElement* device);
  void RemoveDevice(CDeviceElement* device, bool notify);
  void DeleteDevice(CDeviceElement* device);
  void UndeleteDevice(CDeviceElement* device);
  int MoveDeviceAfter(CDeviceElement* device, CDeviceElement* other);
  int MoveDeviceTo(CDeviceElement* device, int index, bool raw);
  int GetDeviceIndex(const CDeviceElement* device, bool raw) const;
  bool HasVisibleDeviceBefore(const CDeviceElement* device) const;
  bool HasVisibleDeviceAfter(const CDeviceElement* device) const;

  int AppendExtender(CExtenderElement* extender);
  void RemoveExtender(CExtenderElement* extender, bool notify);
  int GetExtenderIndex(const CExtenderElement* extender, bool raw) const;
  void DeleteExtender(CExtenderElement* extender);
  void UndeleteExtender(CExtenderElement* extender);
  int GetExtenderCountEx(bool all) const;

  // ---- host ----
  void SetDocument(IModelDocument* document) { m_document = document; }
  IModelDocument* GetDocument() const { return m_document; }
  void SetModified(bool modified);
  void SetClipboard(IModelObserver* clipboard) { m_clipboard = clipboard; }
  void SetHistory(IModelObserver* history) { m_history = history; }

  // ---- images ----
  CImageSource* AddImageSourceCopy(const CImageSource* source);
  CImageSource* AddImageSource(CImageSource* source);
  int GetImageSourceCount() const { return m_imageSources.GetSize(); }
  CImageSource* GetImageSource(int index) const { return m_imageSources.GetAt(index); }
  CImageProperty* AddImageUse(CImageSource* source, const tagTransparency& transparency);

  // ---- life cycle ----
  // Resolves what a reader built: the device chain, every object's XML-id
  // references, the images (read from the folder of the file), duplicate
  // images, default hard keys and the system and home devices.
  void PostLoad();
  void PrepareSave();
  void Compact();
  void EliminateDuplicateImages();
  void ClearTables();
  void Clear();

  // ---- notices ----
  void BroadcastExtenderChange(CExtenderElement* extender, CExtenderElement* replacement,
                               bool replaced, bool typeChanged);
  void BroadcastElementsRemoved(CDeviceElement* device, CPageElement* page, CItemArray* items,
                                CKeyArray* keys);

  // ---- who refers to an element ----
  // Every action that refers to an element of this configuration (a jump's
  // page; an alias's key, button or device) is listed under that element,
  // wherever the action is: a list in this or another configuration, a
  // command, the clipboard. The action keeps its entry in step as its target
  // changes, so that a removal notice asks only the actions listed under
  // what goes instead of every action of the configuration.
  static void NoteReference(const CDataElement* target, CActionProperty* action, bool refers);
  // The actions listed under the element; null when none are.
  const std::vector<CActionProperty*>* FindReferrers(const CDataElement* target) const;
  // The actions a removal notice with these arguments would take out of
  // the lists of this configuration's devices, keys, pages and buttons,
  // none of them marked deleted: what the user still sees and would lose.
  // Each list's in its own order; the lists ordered by their first action's
  // object id, so that the answer does not depend on the order of a hash.
  std::vector<CActionProperty*> FindVisibleReferrersGoing(CDeviceElement* device,
                                                          CPageElement* page,
                                                          const CItemArray* items);
  // What a removal notice names of items: their buttons, the members of
  // groups (nested ones too) included; other items are no targets.
  static CItemArray ButtonsOf(const CItemArray& items);
  // How many elements have actions listed under them.
  int GetReferencedElementCount() const { return static_cast<int>(m_referrers.size()); }

  // ---- progress ----
  void GetStatus(int& percent, std::string& text) const;
  void RequestCancel() { m_cancel = true; }
  void ClearCancel() { m_cancel = false; }
  std::string GetLoadedFolder() const { return m_loadedFolder; }
  void SetLoadedFolder(const std::string& folder) { m_loadedFolder = folder; }

  // The targets chosen last in the jump and alias dialogs. An element that
  // is freed (compaction, a dropped command) is forgotten, so that a later
  // dialog never opens on a freed element.
  void SetLastJumpTarget(CDeviceElement* device, CPageElement* page);
  void GetLastJumpTarget(CDeviceElement*& device, CPageElement*& page) const {
    device = m_jumpDevice;
    page = m_jumpPage;
  }
  void SetLastAliasTarget(CDeviceElement* d, CPageElement* p, CKeyElement* k, CButtonElement* b);
  void GetLastAliasTarget(CDeviceElement*& d, CPageElement*& p, CKeyElement*& k,
                          CButtonElement*& b) const {
    d = m_aliasDevice, p = m_aliasPage, k = m_aliasKey, b = m_aliasButton;
  }
  // Called by every element as it is freed, with the manager it was made in;
  // a manager that no longer exists is left alone.
  static void ForgetFreedElement(CDataManager* manager, const CDataElement* element);

  int GetFirstDeviceXmlId() const { return m_firstDeviceXmlId; }
  int GetSecondXmlId() const { return m_secondXmlId; }
  // Counter values, for diagnostics and tests.
  int GetItemCounter() const { return m_itemCounter; }
  int GetActionCounter() const { return m_actionCounter; }

  // ---- edit commands and internal clipboard (undoredo/, clipboard/) ----
  // The questions commands ask go through the prompt; none set means every
  // warning is switched off.
  void SetCommandPrompt(ICommandPrompt* prompt) { m_commandPrompt = prompt; }
  ICommandPrompt* GetCommandPrompt() const { return m_commandPrompt; }
  void SetInternalClipboard(CClipboard* clipboard) { m_internalClipboard = clipboard; }
  CClipboard* GetInternalClipboard() const { return m_internalClipboard; }
  void CopyToClipboard(CDataElement* element);
  int CopySelectionToClipboard(const std::vector<CDataElement*>* elements);
  int GetClipboardContent() const;
  // New replicas made in this configuration; null without a clipboard. The
  // caller owns the collection and the replicas.
  std::unique_ptr<CObjectCollection<CDataElement>> PasteFromClipboard();
  // While an edit runs, the history gives it a journal: the removal notices
  // record in it what they take away instead of freeing it (none outside).
  void SetEditJournal(CEditJournal* journal) { m_editJournal = journal; }
  CEditJournal* GetEditJournal() const { return m_editJournal; }
  // ---- end of edit commands and internal clipboard ----

  // ---- reading, merging and writing files (datamanager/DataManagerFiles.cpp) ----
  // The parser comes from the XML library's factory; a null parser fails
  // at once without touching the model. Paths are the folder joined with
  // the file name.
  bool Load(CXmlParser* parser, const std::string& folder, const std::string& fileName);
  bool Merge(CXmlParser* parser, const std::string& folder, const std::string& fileName);
  bool Save(const std::string& folder, const std::string& fileName, CXmlParser* parser,
            bool compact, const char* generator);
  // The writing part of Save alone, on a configuration already prepared
  // (PrepareSave, and Compact when wanted) where it may change: a worker
  // that writes then only reads the model, which the UI thread reads too.
  bool WritePrepared(const std::string& folder, const std::string& fileName, CXmlParser* parser,
                     const char* generator);
  void PostMerge();
  // The parser's error text of the last Load, Merge or Save.
  std::string GetLastFileError() const { return m_lastFileError; }
  // Pictures the last load or merge named but could not read (a name that
  // leaves the project's folder, a missing or unreadable file), each with
  // its reason in brackets; the configuration was read without them.
  const std::vector<std::string>& GetDroppedImages() const { return m_droppedImages; }
  // ---- end of reading, merging and writing files ----

 private:
  template <class T, class Table, class Make>
  T* AddByXmlId(Table& table, int xmlId, const char* method, Make make);
  template <class T, class Make>
  T* AddActionByXmlId(int xmlId, const char* method, Make make);
  CDeviceElement* FindDeviceOfType(int type) const;
  void ResetState();
  void ResolveDeviceChain();
  // Frees what the reader made but nothing took: objects named in the file
  // that no list, device, page, group or action list ended up holding.
  void DeleteOrphans();
  void EnsureSystemAndHome();
  // The configuration's share of a removal notice: the actions listed under
  // what goes that answer it are freed, when the walk over the devices (and
  // their keys, pages, groups and buttons) reaches their lists; that walk
  // passes over the removed device's own content, the removed page's own
  // items and the removed buttons' own lists.
  void DropAnsweringReferrers(CDeviceElement* device, CPageElement* page, CItemArray* items,
                              CKeyArray* keys);
  // The answering actions by list, each list's in its own order.
  std::vector<std::pair<CActionListProperty*, std::vector<CActionProperty*>>>
  FindAnsweringReferrers(CDeviceElement* device, CPageElement* page, CItemArray* items,
                         CKeyArray* keys);

  int m_extenderCounter = 0;
  int m_deviceCounter = 0;
  int m_pageCounter = 0;
  int m_itemCounter = 0;
  int m_keyCounter = 0;
  int m_actionListCounter = 0;
  int m_actionCounter = 0;
  int m_extDataCounter = 0;
  int m_imageCounter = 0;
  CDeviceElement* m_systemDevice = nullptr;
  CDeviceElement* m_homeDevice = nullptr;
  CObjectCollection<CExtenderElement> m_extenders{257};
  CObjectCollection<CDeviceElement> m_devices{257};
  CVisibleCursor m_deviceCursor;
  CVisibleCursor m_extenderCursor;
  CObjectCollection<CImageProperty> m_imageProperties{257};
  CObjectCollection<CImageSource> m_imageSources{257};
  // Extenders a file named but never defined: out of the list, still owned.
  CObjectCollection<CExtenderElement> m_detachedExtenders{257};
  // Actions whose XML id a later action of another kind took over while
  // reading; no table knows them any more.
  std::vector<CActionProperty*> m_displacedActions;
  // Indexes that exist only during a whole-configuration pass (resolution
  // after reading, save preparation), so that finding an equal image or an
  // image use stays constant-time without keeping them in step with edits.
  std::unique_ptr<std::unordered_multimap<std::uint64_t, CImageSource*>> m_sourceIndex;
  std::unique_ptr<std::unordered_map<const CImageSource*, std::vector<CImageProperty*>>> m_useIndex;
  // Element -> the actions that refer to it (see NoteReference).
  std::unordered_map<const CDataElement*, std::vector<CActionProperty*>> m_referrers;
  std::string m_name;
  int m_firstDeviceXmlId = 0;
  int m_secondXmlId = 0;
  std::atomic<bool> m_cancel{false};
  mutable std::mutex m_statusMutex;
  int m_progress = 0;
  std::string m_progressText;
  std::string m_loadedFolder;
  CHashTable<CExtenderElement> m_extenderTable;
  CHashTable<CDeviceElement> m_deviceTable;
  CHashTable<CPageElement> m_pageTable;
  CHashTable<CButtonElement> m_buttonTable;
  CHashTable<CPanelElement> m_panelTable;
  CHashTable<CStatusFieldElement> m_statusFieldTable;
  CHashTable<CGroupElement> m_groupTable;
  CHashTable<CKeyElement> m_keyTable;
  CHashTable<CActionListProperty> m_actionListTable;
  CHashTable<CActionProperty> m_actionTable;
  CHashTable<CExtDataProperty> m_extDataTable;
  CHashTable<CImageProperty> m_imageTable;
  CDeviceElement* m_jumpDevice = nullptr;
  CPageElement* m_jumpPage = nullptr;
  CDeviceElement* m_aliasDevice = nullptr;
  CPageElement* m_aliasPage = nullptr;
  CKeyElement* m_aliasKey = nullptr;
  CButtonElement* m_aliasButton = nullptr;
  // The same six targets as elements, for comparing with an element being
  // freed (whose own type is gone by then).
  const CDataElement* m_targetElements[6] = {};
  void ClearTargets();
  IModelDocument* m_document = nullptr;
  IModelObserver* m_clipboard = nullptr;
  IModelObserver* m_history = nullptr;
  std::unique_ptr<CControlPanelSettings> m_settings;
  // edit commands and internal clipboard
  ICommandPrompt* m_commandPrompt = nullptr;
  CClipboard* m_internalClipboard = nullptr;
  CEditJournal* m_editJournal = nullptr;
  // reading, merging and writing files
  std::string m_lastFileError;
  std::vector<std::string> m_droppedImages;
  // The system device a merged file brought: resolved with the merged
  // devices (so it owns its pages) and then deleted with them.
  CDeviceElement* m_mergedSystemDevice = nullptr;
  // Position of the first device a merge added (-1: the current end).
  int m_mergeFirstDevice = -1;
};
