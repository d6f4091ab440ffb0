// The two loader threads of the start-up: one creates the IR code database
// object and its in-memory tables, the other the gallery manager. The close
// of the main window waits for them (the database loader only while it
// still runs, after asking it to stop).
#pragma once

#include <atomic>
#include <thread>

class CStartupLoaders {
 public:
  CStartupLoaders() = default;
  ~CStartupLoaders();
  CStartupLoaders(const CStartupLoaders&) = delete;
  CStartupLoaders& operator=(const CStartupLoaders&) = delete;

  void Start();
  // Exit code of each loader once it has ended (-1 while it runs or never ran).
  int GetDatabaseExitCode() const { return m_databaseExit.load(); }
  int GetGalleryExitCode() const { return m_galleryExit.load(); }
  bool IsDatabaseLoaderRunning() const;
  bool IsGalleryLoaderRunning() const;

  void WaitForGallery();
  void WaitForDatabase();
  // Close sequence: asks a running database loader to stop and waits.
  void StopDatabaseLoader();
  // Destroys the database object; harmless when called again.
  void DestroyDatabase();
  void DestroyGallery();

  // Loader bodies (also run by tests on their own).
  static int DatabaseLoadThreadProc();
  static int GalleryLoadThreadProc();

 private:
  std::thread m_database;
  std::thread m_gallery;
  std::atomic<int> m_databaseExit{-1};
  std::atomic<int> m_galleryExit{-1};
  std::atomic<bool> m_databaseRunning{false};
  std::atomic<bool> m_galleryRunning{false};
};
