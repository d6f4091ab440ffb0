// Reading a configuration, merging a second one into it, and writing it.
#include <algorithm>
#include <filesystem>

#include "../datamodel/ControlPanelSettings.h"
#include "DataManager.h"
#include "ProjectFile.h"
#include "XmlParser.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageProperty.h"
#include "model/datamodel/ImageSource.h"

namespace {
std::string JoinPath(const std::string& folder, const std::string& fileName) {
  return (std::filesystem::path(folder) / fileName).string();
}
// After a read the percentage stays as the parser left it.
void ReadDoneStatus(CDataManager& model) {
  int percent = 0;
  std::string text;
  model.GetStatus(percent, text);
  model.SetStatus(percent, FileMessageText(IDS_FILE_READ_DONE));
}
}  // namespace

bool CDataManager::Load(CXmlParser* parser, const std::string& folder,
                        const std::string& fileName) {
  if (!parser) return false;
  SetStatus(0, "");
  Clear();
  m_cancel = false;
  m_droppedImages.clear();
  m_loadedFolder = folder;
  bool ok = parser->Read(JoinPath(folder, fileName), this);
  m_lastFileError = ok ? std::string() : parser->GetLastError();
  ReadDoneStatus(*this);
  PostLoad();
  return ok;
}

bool CDataManager::Merge(CXmlParser* parser, const std::string& folder,
                         const std::string& fileName) {
  if (!parser) return false;
  CDeviceElement* system = m_systemDevice;
  CDeviceElement* home = m_homeDevice;
  std::string name = m_name;
  std::unique_ptr<CControlPanelSettings> settings = std::move(m_settings);
  m_systemDevice = nullptr;
  m_homeDevice = nullptr;
  m_cancel = false;
  m_droppedImages.clear();
  m_loadedFolder = folder;
  bool ok = parser->Read(JoinPath(folder, fileName), this);
  m_lastFileError = ok ? std::string() : parser->GetLastError();
  // The file's system device is not wanted, but its pages, keys and items
  // are known only through it: it is resolved with the merged devices and
  // deleted afterwards, taking them along.
  m_mergedSystemDevice = m_systemDevice;
  m_mergeFirstDevice = m_devices.GetSize();
  if (m_homeDevice) {
    m_homeDevice->SetDeviceType(DEVICETYPE_NORMAL);
    m_devices.Add(m_homeDevice);
  }
  m_systemDevice = system;
  m_homeDevice = home;
  m_name = name;
  m_settings = std::move(settings);
  ReadDoneStatus(*this);
  PostMerge();
  return ok;
}

void CDataManager::PostMerge() {
  // Only what the merge added is resolved: the old devices keep their
  // pointers, and the tables hold the merged file's ids alone.
  const int firstNewDevice = m_mergeFirstDevice >= 0
                                 ? std::min(m_mergeFirstDevice, m_devices.GetSize())
                                 : m_devices.GetSize();
  m_mergeFirstDevice = -1;
  const int firstNewExtender = m_extenders.GetSize();
  EliminateDuplicateImages();
  for (int i = 0; i < m_imageProperties.GetSize(); ++i) {
    m_imageCounter = i + 1;
    m_imageProperties.GetAt(i)->SetId(m_imageCounter);
    m_imageProperties.GetAt(i)->ResolveAfterLoad();
  }
  for (auto& [xmlId, extender] : m_extenderTable.Entries()) m_extenders.Add(extender);
  ResolveDeviceChain();
  for (CDeviceElement* d : m_devices) d->AddDefaultHardKeys();
  if (m_systemDevice) m_systemDevice->AddDefaultHardKeys();
  if (m_homeDevice) m_homeDevice->AddDefaultHardKeys();
  if (m_mergedSystemDevice) m_mergedSystemDevice->AddDefaultHardKeys();
  for (int i = m_extenders.GetSize() - 1; i >= firstNewExtender; --i) {
    CExtenderElement* e = m_extenders.GetAt(i);
    e->ResolveAfterLoad();
    // Named by the file but never defined: absent for the devices that
    // resolve next, and gone, so that no saved file refers to it.
    if (!e->IsUsed()) {
      m_extenders.RemoveAt(i);
      m_extenderTable.RemoveValue(e, e->GetXmlId());
      delete e;
    }
  }
  if (m_mergedSystemDevice) m_mergedSystemDevice->ResolveAfterLoad();
  std::vector<CDeviceElement*> added(m_devices.Items().begin() + firstNewDevice,
                                     m_devices.Items().end());
  for (CDeviceElement* d : added) d->ResolveAfterLoad();
  if (CDeviceElement* gone = m_mergedSystemDevice) {
    m_mergedSystemDevice = nullptr;
    if (gone->IsReferenced()) BroadcastElementsRemoved(gone, nullptr, nullptr, nullptr);
    gone->ReleaseReferences();
    delete gone;
  }
  EnsureSystemAndHome();
  DeleteOrphans();
  ClearTables();
  m_firstDeviceXmlId = 0;
  m_secondXmlId = 0;
  if (!m_settings) m_settings = std::make_unique<CControlPanelSettings>(this);
}

bool CDataManager::Save(const std::string& folder, const std::string& fileName, CXmlParser* parser,
                        bool compact, const char* generator) {
  SetStatus(0, FileMessageText(IDS_FILE_WRITE_START));
  if (!parser) return false;
  PrepareSave();
  if (compact) Compact();
  return WritePrepared(folder, fileName, parser, generator);
}

bool CDataManager::WritePrepared(const std::string& folder, const std::string& fileName,
                                 CXmlParser* parser, const char* generator) {
  if (!parser) return false;
  m_cancel = false;
  m_loadedFolder = folder;
  bool ok = parser->Write(JoinPath(folder, fileName), this, generator);
  m_lastFileError = ok ? std::string() : parser->GetLastError();
  if (ok) {
    for (CImageProperty* p : m_imageProperties) {
      if (!p->GetImageSource()) continue;
      std::string why;
      if (!p->SaveImageWithReason(why)) {
        const std::string text = "A picture could not be saved: " + why;
        KP_LOG(4, "CDataManager::Save", text);
        if (m_lastFileError.empty()) m_lastFileError = text;
        ok = false;
      }
    }
  }
  return ok;
}
