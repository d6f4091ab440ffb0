/*
 * Forwards calls to one process-wide device and to the two conversions, and turns their result
 * codes into a bool plus a last code kept per thread. A typical call fetches the device through
 * GetDevice, runs the operation and hands the code to Result. The device pointer, the progress
 * text and the transferring flag sit in one mutex-guarded block that the communicators share. That
 * mutex is not held while a transfer or a conversion runs, so another thread can read the progress
 * meanwhile.
 */
#include "DeviceCommunicator.h"

#include <mutex>

#include "Conversions.h"
#include "RemoteSettings.h"
#include "VirtualRemote.h"

using linkwell::ILinkwellDevice;

namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<ILinkwellDevice> device;
  std::string progressText;  // text of the conversions
  bool transferring = false;
};

Shared& State() {
  static Shared s;
  return s;
}

thread_local int t_lastErrorCode = 0;

// Changes text and flag under one lock, so that GetProgressText cannot pair the flag of one
// operation with the text of another. The mutex is not recursive: a caller must not hold it.
void SetText(std::string text, bool transferring) {
  Shared& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.progressText = std::move(text);
  s.transferring = transferring;
}

}  // namespace

std::shared_ptr<ILinkwellDevice> CDeviceCommunicator::GetDevice() {
  Shared& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The lock covers both the test and the creation, so two first callers cannot make two devices.
  // The folder setting is read only here; a later change of it does not move an existing device.
  if (!s.device)
    s.device = std::make_shared<linkwell::CVirtualRemote>(linkwell::GetRemoteFolderSetting());
  return s.device;
}

// Stores the code before reducing it to a bool: -7 gives false here, and GetLastErrorCode then
// returns -7 on the same thread.
bool CDeviceCommunicator::Result(int code) {
  t_lastErrorCode = code;
  return code == linkwell::LW_OK;
}

int CDeviceCommunicator::GetLastErrorCode() const { return t_lastErrorCode; }

bool CDeviceCommunicator::OpenDownloadSession(const std::string& model, std::string& error) {
  return Result(GetDevice()->OpenSession(model, error));
}

int CDeviceCommunicator::GetDriveInfo(const std::string& model, std::string& mountPoint, int& drive,
                                      std::string& label) {
  const int rc = GetDevice()->GetDriveInfo(model, mountPoint, drive, label);
  t_lastErrorCode = rc;
  return rc;
}

void CDeviceCommunicator::ExitDownloadSession(const std::string& model) {
  GetDevice()->CloseSession(model);
  t_lastErrorCode = 0;
}

bool CDeviceCommunicator::ConvertXmlToBin(const std::string& xmlPath, const std::string& binaryPath,
                                          const std::string& model, std::string& error,
                                          std::vector<std::string>* omissions) {
  SetText("Converting the configuration...", false);
  const bool ok = linkwell::ConvertXmlToBinary(xmlPath, binaryPath, model, error, omissions);
  SetText(ok ? "Configuration converted" : "Conversion failed", false);
  return Result(ok ? linkwell::LW_OK : linkwell::LW_ERR_UNKNOWN);
}

bool CDeviceCommunicator::ConvertQvfToXml(const std::string& legacyPath, const std::string& xmlPath,
                                          const std::string& model, std::string& error,
                                          std::string* reason) {
  SetText("Converting the configuration...", false);
  const bool ok = linkwell::ConvertLegacyToXml(legacyPath, xmlPath, model, error, reason);
  SetText(ok ? "Configuration converted" : "Conversion failed", false);
  return Result(ok ? linkwell::LW_OK : linkwell::LW_ERR_UNKNOWN);
}

bool CDeviceCommunicator::Download(const std::string& model, const std::string& binaryPath,
                                   std::string& error) {
  SetText({}, true);
  const int rc = GetDevice()->Transfer(model, binaryPath, error);
  // The device's closing text is fetched before SetText takes the mutex, which GetDevice also
  // needs. It stays as the progress text once the flag is off.
  SetText(GetDevice()->GetProgressText(), false);
  return Result(rc);
}

unsigned CDeviceCommunicator::GetCFConversionProgress() const {
  return linkwell::GetConversionProgress(linkwell::enumConversionLibrary::BinForge);
}

unsigned CDeviceCommunicator::GetQvfConversionProgress() const {
  return linkwell::GetConversionProgress(linkwell::enumConversionLibrary::KdxPort);
}

unsigned CDeviceCommunicator::GetTransferProgress() const {
  const int p = GetDevice()->GetTransferProgress();
  // Clamped before the cast, since a negative int would become a huge unsigned: -1 gives 0 and 130
  // gives 100.
  return p < 0 ? 0u : (p > 100 ? 100u : static_cast<unsigned>(p));
}

std::string CDeviceCommunicator::GetProgressText() const {
  // Fetched before the lock below, because GetDevice takes the same mutex and would deadlock
  // inside it.
  std::shared_ptr<ILinkwellDevice> device = GetDevice();
  {
    Shared& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.transferring) return s.progressText;
  }
  return device->GetProgressText();
}

bool CDeviceCommunicator::IsControlPanelConnected(const std::string& device, std::string& error) {
  return Result(GetDevice()->IsConnected(device, error));
}

bool CDeviceCommunicator::SendIr(const std::string& device, const CBasicIrCode& code, int repeat,
                                 std::string& error) {
  // An invalid code ends here with LW_ERR_INVALID_IR, and the device is not called.
  if (!code.IsValid()) {
    error =
        "The IR Code is not recognized by the connected TX1400. Please check the IR Code and "
        "retry.";
    return Result(linkwell::LW_ERR_INVALID_IR);
  }
  return Result(GetDevice()->Send(device, code.ToString(), false, repeat, error));
}

bool CDeviceCommunicator::SendProtectedIr(const std::string& device, const std::string& codeText,
                                          int repeat, std::string& error) {
  return Result(GetDevice()->Send(device, codeText, true, repeat, error));
}

bool CDeviceCommunicator::StopIr(const std::string& device, std::string& error) {
  return Result(GetDevice()->StopSend(device, error));
}

bool CDeviceCommunicator::StartFastLearnIr(const std::string& device, std::string& error) {
  return Result(GetDevice()->StartFastLearn(device, error));
}

bool CDeviceCommunicator::StopFastLearnIr(const std::string& device, std::string& error) {
  return Result(GetDevice()->StopFastLearn(device, error));
}
