/*
 * Answers the gallery's questions from the editor's registry file and from two optional functions.
 * Without m_appPath the base class gives the path, and without m_wait there is no waiting.
 */
#include "EditorGalleryHost.h"

#include "misc/EditorRegistry.h"
#include "registry/Registry.h"

namespace gallery {

std::filesystem::path CEditorGalleryHost::GetAppPath() {
  return m_appPath ? m_appPath() : CGalleryHost::GetAppPath();
}

tagGalleryConnectionSettings CEditorGalleryHost::GetConnectionSettings() {
  tagGalleryConnectionSettings settings;
  // Read quietly: an installation that keeps the defaults has no values.
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  std::string key = CEditorRegistry::GetSettingsKey();
  std::string text;
  // Missing or empty values leave the structure's defaults in place. Testing the result also keeps
  // a user name left in text from being taken as the password.
  if (reg.ReadText(key, "Gallery User", text) == registry::RegResult::Ok && !text.empty())
    settings.user = text;
  if (reg.ReadText(key, "Gallery Password", text) == registry::RegResult::Ok && !text.empty())
    settings.password = text;
  return settings;
}

std::uint64_t CEditorGalleryHost::GetUnpackLimit() { return CEditorRegistry::GetUnpackLimit(); }

void CEditorGalleryHost::WaitForGalleryThread() {
  if (m_wait) m_wait();
}

}  // namespace gallery
