/*
 * Answers the database layer by handing the folder and value requests to the editor's registry
 * class, and messages and waits to the two callbacks given at construction. With an empty callback
 * the call does nothing.
 */
#include "EditorDbHost.h"

#include "misc/EditorRegistry.h"

namespace irdb {

// Every trailing separator goes, so a path of only "/" comes back empty.
std::string CEditorDbHost::GetDatabaseFolder() {
  std::string folder = CEditorRegistry::GetCommonDBRegistryText("Database Path");
  // Paths written on Windows end without a separator but may use '\'.
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

uint32_t CEditorDbHost::GetRegistryValue(const std::string& name) { return CEditorRegistry::GetRegistryValue(name); }

bool CEditorDbHost::SetRegistryValue(const std::string& name, uint32_t value) {
  return CEditorRegistry::SetRegistryValue(name, value);
}

void CEditorDbHost::PostMainWindowMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) {
  if (m_post) m_post(msg, wParam, lParam);
}

void CEditorDbHost::WaitForDatabaseThread() {
  if (m_wait) m_wait();
}

}  // namespace irdb
