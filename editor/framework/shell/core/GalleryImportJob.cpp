/*
 * Runs the gallery import and keeps its result, on which Finish then acts only once, reloading the
 * gallery's managers if the result asks for it.
 */
#include "GalleryImportJob.h"

#include "ShellStrings.h"

int CGalleryImportJob::Run() {
  m_result = m_manager.ImportArchive(m_path, m_replace, &m_control);
  m_ended = true;
  return m_result.code;
}

void CGalleryImportJob::Finish() {
  if (m_finished) return;
  m_finished = true;
  if (m_result.reload) gallery::CGalleryManager::ReloadInstance();
}

void CGalleryImportJob::GetProgress(int& percent, std::string& text) const {
  percent = m_control.percent.load();
  text = ShellString(IDS_STATUS_GALLERY_IMPORT);
}
