/*
 * Sets up the per-user instance lock and socket, and passes the texts of later starts to a
 * receiver. The folder is created while the constructor's arguments are built, so before
 * COneInstance is constructed.
 */
#include "SingleInstance.h"

#include <wx/utils.h>

#include <filesystem>
#include <system_error>

#include "logbrook/Logbrook.h"

namespace {

std::string MadeFolder(std::string folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace

CSingleInstance::CSingleInstance(std::string folder)
    : m_instance(MadeFolder(std::move(folder)),
                 ("Veltrin.Kelvora.Plus_ZMT_Instance-" + wxGetUserId()).utf8_string(),
                 "kelvora-plus.ipc", "open") {}

bool CSingleInstance::Listen(Receiver receiver) {
  // The receiver moves into the callback and lives as long as that does. An empty receiver is
  // skipped, yet the text still counts as taken.
  const bool listening = m_instance.Serve([receiver = std::move(receiver)](const std::string& text) {
    if (receiver) receiver(text);
    return true;
  });
  if (!listening)
    KP_LOG(2, "CEditorApp::InitInstance", "Cannot listen for later starts on " + GetSocketPath());
  return listening;
}
