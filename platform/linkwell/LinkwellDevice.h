// The device behind Linkwell: what the editor, the IR dialogs and the
// stand-alone download library need of an attached remote. The virtual remote
// implements it; a real device driver can take its place behind the same
// interface.
//
// Every operation returns 0 on success or a negative error code (the
// remote's code table, LW_ERR_*) with a text for the user.
#pragma once

#include <string>

namespace linkwell {

enum : int {
  LW_OK = 0,
  LW_ERR_UNKNOWN = -1,
  LW_ERR_NOT_CONNECTED = -3,
  LW_ERR_COPY = -7,
  LW_ERR_FILE_PATH = -8,
  LW_ERR_FILE_NOT_FOUND = -19,
  LW_ERR_TOO_LARGE = -20,
  LW_ERR_PRODUCT_ID = -23,
  LW_ERR_NO_SESSION = -30,
  LW_ERR_INVALID_IR = -31,
  LW_ERR_NOT_LEARNING = -40,
  LW_ERR_LEARN_FAILED = -43,
  LW_ERR_LEARN_TIMEOUT = -46,
};

// The model that the virtual remote stands for.
inline constexpr const char* LW_MODEL_TX1400 = "TX1400";

class ILinkwellDevice {
 public:
  virtual ~ILinkwellDevice() = default;

  virtual int IsConnected(const std::string& model, std::string& error) = 0;

  // Download session: kept for the whole process, whichever caller opened it.
  virtual int OpenSession(const std::string& model, std::string& error) = 0;
  virtual void CloseSession(const std::string& model) = 0;
  virtual bool IsSessionOpen() const = 0;

  // Where the remote's storage is mounted; the drive number is 0 here.
  virtual int GetDriveInfo(const std::string& model, std::string& mountPoint, int& drive,
                           std::string& label) = 0;

  // Copies the binary configuration onto the remote; blocks until done.
  virtual int Transfer(const std::string& model, const std::string& binaryPath,
                       std::string& error) = 0;
  virtual int GetTransferProgress() const = 0;  // 0 to 100
  virtual std::string GetProgressText() const = 0;

  // Blocks until a code arrives, the learn is stopped or its time runs out.
  virtual int Learn(const std::string& model, std::string& codeText, std::string& error,
                    bool option) = 0;
  virtual int StartFastLearn(const std::string& model, std::string& error) = 0;
  virtual int FastLearn(const std::string& model, std::string& codeText, std::string& error,
                        bool option) = 0;
  // Ends fast learning and wakes a FastLearn that waits.
  virtual int StopFastLearn(const std::string& model, std::string& error) = 0;

  virtual int Send(const std::string& model, const std::string& codeText, bool isProtected,
                   int repeat, std::string& error) = 0;
  virtual int StopSend(const std::string& model, std::string& error) = 0;
};

}  // namespace linkwell
