// CDeviceCommunicator: the editor's way to the remote and to the
// conversions. Any number of communicators may exist; they share one
// process-wide device (the session and the progress belong to the process,
// so a session opened through one communicator serves another's transfer).
//
// Every false result comes with an error text for the user; the getters of
// progress never fail.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BasicIrCode.h"
#include "LinkwellDevice.h"

class CDeviceCommunicator {
 public:
  CDeviceCommunicator() = default;

  // The process-wide device: the virtual remote that the first use makes in
  // the folder of the "Remote Folder" setting, kept while the process runs.
  static std::shared_ptr<linkwell::ILinkwellDevice> GetDevice();

  bool OpenDownloadSession(const std::string& model, std::string& error);
  // 0 when the drive is known; the drive number is always 0 here.
  int GetDriveInfo(const std::string& model, std::string& mountPoint, int& drive,
                   std::string& label);
  void ExitDownloadSession(const std::string& model);

  // omissions: see linkwell::ConvertXmlToBinary.
  bool ConvertXmlToBin(const std::string& xmlPath, const std::string& binaryPath,
                       const std::string& model, std::string& error,
                       std::vector<std::string>* omissions = nullptr);
  // reason: the translator's detail of a failure, for the message log.
  bool ConvertQvfToXml(const std::string& legacyPath, const std::string& xmlPath,
                       const std::string& model, std::string& error,
                       std::string* reason = nullptr);
  bool Download(const std::string& model, const std::string& binaryPath, std::string& error);

  unsigned GetCFConversionProgress() const;
  unsigned GetQvfConversionProgress() const;
  unsigned GetTransferProgress() const;
  std::string GetProgressText() const;

  bool IsControlPanelConnected(const std::string& device, std::string& error);
  // Blocks (on a worker thread) until the remote has learnt a code.
  bool LearnIr(const std::string& device, CBasicIrCode& code, std::string& error, bool option);
  bool SendIr(const std::string& device, const CBasicIrCode& code, int repeat, std::string& error);
  bool SendProtectedIr(const std::string& device, const std::string& codeText, int repeat,
                       std::string& error);
  bool StopIr(const std::string& device, std::string& error);

  bool StartFastLearnIr(const std::string& device, std::string& error);
  bool FastLearnIr(const std::string& device, CBasicIrCode& code, std::string& error, bool option);
  // Also wakes a FastLearnIr that waits on another thread.
  bool StopFastLearnIr(const std::string& device, std::string& error);

  // Code of the last call that the calling thread made through any
  // communicator (0 after success). Per thread, so that a stop from the
  // page cannot overwrite what the learning worker is about to read.
  int GetLastErrorCode() const;

 private:
  bool Result(int code);
};
