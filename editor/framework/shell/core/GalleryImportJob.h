// The merge or replace of a gallery archive as a worker behind the progress
// dialog, so that the window thread stays responsive on a large or slow
// archive. Cancel asks the import to stop between two rows; it then rolls
// back, leaving the gallery as it was.
#pragma once

#include <atomic>
#include <string>

#include "gallery/core/GalleryManager.h"
#include "services/host/ProgressSource.h"

class CGalleryImportJob : public IProgressSource {
 public:
  CGalleryImportJob(gallery::CGalleryManager& manager, std::string path, bool replace)
      : m_manager(manager), m_path(std::move(path)), m_replace(replace) {}

  // The worker's body; the worker's exit codes (0 done, 1 failed,
  // 2 cancelled).
  int Run();
  // On the window thread once the worker has ended: rebuilds the gallery's
  // managers from the database when the import reached it. The manager
  // given at construction is gone afterwards.
  void Finish();
  // Names the archive and the reason when the import failed.
  const std::string& GetError() const { return m_result.error; }

  void GetProgress(int& percent, std::string& text) const override;
  bool CanCancel() const override { return !m_ended.load(); }
  void CancelOperation() override { m_control.cancel = true; }

 private:
  gallery::CGalleryManager& m_manager;
  std::string m_path;
  bool m_replace;
  gallery::tagGalleryImportControl m_control;
  gallery::CGalleryManager::tagImportResult m_result;
  std::atomic<bool> m_ended{false};
  bool m_finished = false;
};
