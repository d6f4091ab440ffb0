#include "StartupLoaders.h"

#include "database/core/DbHost.h"
#include "database/core/EditorDB.h"
#include "gallery/core/GalleryManager.h"
#include "logbrook/Logbrook.h"

CStartupLoaders::~CStartupLoaders() {
  StopDatabaseLoader();
  WaitForGallery();
}

void CStartupLoaders::Start() {
  if (m_database.joinable() || m_gallery.joinable()) return;
  irdb::g_dbLoaderStop = false;
  irdb::g_dbLoaderState = 0;
  m_databaseRunning = true;
  m_galleryRunning = true;
  m_database = std::thread([this] {
    m_databaseExit = DatabaseLoadThreadProc();
    m_databaseRunning = false;
  });
  m_gallery = std::thread([this] {
    m_galleryExit = GalleryLoadThreadProc();
    m_galleryRunning = false;
  });
}

bool CStartupLoaders::IsDatabaseLoaderRunning() const { return m_databaseRunning.load(); }
bool CStartupLoaders::IsGalleryLoaderRunning() const { return m_galleryRunning.load(); }

void CStartupLoaders::WaitForGallery() {
  if (m_gallery.joinable() && m_gallery.get_id() != std::this_thread::get_id()) m_gallery.join();
}

void CStartupLoaders::WaitForDatabase() {
  if (m_database.joinable() && m_database.get_id() != std::this_thread::get_id()) m_database.join();
}

void CStartupLoaders::StopDatabaseLoader() {
  if (irdb::g_dbLoaderState.load() != -1 && m_database.joinable()) irdb::g_dbLoaderStop = true;
  WaitForDatabase();
}

void CStartupLoaders::DestroyDatabase() {
  WaitForDatabase();
  // DestroyInstance of a missing object does nothing: the close may run it
  // after the loader already threw its object away.
  irdb::CEditorDB::DestroyInstance();
}

void CStartupLoaders::DestroyGallery() {
  WaitForGallery();
  gallery::CGalleryManager::DestroyInstance();
}

int CStartupLoaders::DatabaseLoadThreadProc() {
  // The database layer's loader clears the in-memory-tables switch before it
  // throws away an object whose tables failed to load, so that users then
  // make a plain object instead of waiting for one that never comes.
  return irdb::EditorDatabaseLoad();
}

int CStartupLoaders::GalleryLoadThreadProc() {
  gallery::CGalleryManager* manager = gallery::CGalleryManager::GetInstance(true);
  if (!manager || !manager->Initialize()) {
    KP_LOG(4, "EditorGalleryLoadThreadProc", "Could not initialize gallery manager");
    return 1;
  }
  return 0;
}
