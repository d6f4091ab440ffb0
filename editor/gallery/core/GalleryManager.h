// The editor's one gallery object: whether a gallery is installed, its
// connection, the bitmap and button managers, the default button for new
// buttons, and the exchange of the whole gallery as a gallery archive.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "CeDatabase.h"
#include "GalleryBitmapManager.h"
#include "GalleryButtonManager.h"
#include "GalleryImportManager.h"

namespace gallery {

constexpr const char* GEF_EXTENSION = "gef";
constexpr const char* GEF_COMMENT = "V_1_0_0_0";
constexpr const char* GEF_COMMENT_PREFIX = "V_1";

class CGalleryManager {
 public:
  // With create true makes the manager when there is none. With false waits,
  // checking every second, until the start-up thread has made it; after
  // maxWait without one it gives up and returns null instead of hanging.
  static CGalleryManager* GetInstance(bool create,
                                      std::chrono::milliseconds maxWait = std::chrono::seconds(60));
  // Closes the window, then deletes the manager.
  static void DestroyInstance();

  CGalleryManager();
  ~CGalleryManager();
  CGalleryManager(const CGalleryManager&) = delete;
  CGalleryManager& operator=(const CGalleryManager&) = delete;

  bool Initialize();
  bool IsAvailable() const { return m_available; }
  bool IsInitialized() const { return m_initialized; }
  bool IsWindowOpen() const { return m_windowOpen; }
  CGalleryBitmapManager* GetBitmapManager() const { return m_bitmaps.get(); }
  CGalleryButtonManager* GetButtonManager() const { return m_buttons.get(); }
  CCeDatabase* GetConnection() const { return m_connection.get(); }

  // Opens the image picker (modal true) or toggles the modeless browser
  // through the installed window host: -1 when the gallery cannot be
  // loaded (or there is no window host), else the picker's result (1 OK,
  // 2 Cancel), 1 when the browser was opened or an open one was closed, 0
  // when it could not be opened.
  int Show(bool modal);
  // Closes an open browser (position and selection are saved).
  void CloseWindow();
  // Removes what an import killed midway left behind (its unpacked archive,
  // image files without rows), unless an import runs; Show does it first.
  void RemoveLeftovers();
  // The browser tells the manager that it is gone.
  void ClearWindow() { m_windowOpen = false; }
  void SetSelectedBitmapName(const std::string& name) { m_selectedName = name; }
  CGalleryBitmap* GetSelectedBitmap() const;

  bool GetDefaultButton(CButtonElement*& element);
  bool ExportGallery(std::string path);
  // Unpacks the archive into the import folder and opens its database once
  // it has been checked; null (and the reason in words) when refused. A set
  // `cancel` stops the check; `cancelled` then tells so.
  std::unique_ptr<CCeDatabase> InitImportOperation(const std::string& path,
                                                   std::string* reason = nullptr,
                                                   const std::atomic<bool>* cancel = nullptr,
                                                   bool* cancelled = nullptr);
  void EndImportOperation(std::unique_ptr<CCeDatabase> connection);
  // Both replace this manager by a new one built from the database; callers
  // fetch the manager afresh afterwards.
  bool MergeGallery(const std::string& path) { return Import(path, false); }
  bool ReplaceGallery(const std::string& path) { return Import(path, true); }

  // Exit codes of ImportArchive, those of the editor's workers.
  enum : int { IMPORT_DONE = 0, IMPORT_FAILED = 1, IMPORT_CANCELLED = 2 };
  struct tagImportResult {
    int code = IMPORT_FAILED;
    // Names the archive and the reason when the code is not IMPORT_DONE.
    std::string error;
    // The database was opened for writing: the managers in memory must be
    // rebuilt (ReloadInstance) even when nothing changed.
    bool reload = false;
  };
  // The database part of a merge or replace, safe on a worker thread: it
  // writes the gallery database and files only, not the managers in memory,
  // which the window thread may read meanwhile. A refused, failed or
  // cancelled import leaves the gallery as it was (one transaction; copied
  // files removed again). The caller then calls ReloadInstance on the thread
  // that owns the manager when the result asks for it.
  tagImportResult ImportArchive(const std::string& path, bool replace,
                                tagGalleryImportControl* control = nullptr);
  // Replaces the one manager by a new one built from the database; an open
  // browser is closed before the old managers go and opened again on the
  // new ones.
  static void ReloadInstance();

  // The archive path with ".gef" appended unless its extension is "gef".
  static std::string ArchivePath(const std::string& path);
  static bool HasArchiveExtension(const std::string& path);

 private:
  bool Import(const std::string& path, bool replace);
  bool OpenConnection();

  std::unique_ptr<CGalleryBitmapManager> m_bitmaps;
  std::unique_ptr<CGalleryButtonManager> m_buttons;
  std::unique_ptr<CCeDatabase> m_connection;
  std::string m_selectedName;
  bool m_available = false;
  bool m_initialized = false;
  bool m_windowOpen = false;

  static std::atomic<CGalleryManager*> s_instance;
};

// Deletes every file and sub-folder of the folder; false when one remains.
bool EmptyDirectory(const std::filesystem::path& folder);

}  // namespace gallery
