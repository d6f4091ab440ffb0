// Learning fills a CBasicIrCode, which stands on the IR code translator: kept
// apart so that users of the rest of the layer need not link the translator.
#include "DeviceCommunicator.h"

namespace {

bool Parse(const std::string& text, CBasicIrCode& code, std::string& error) {
  if (code.FromString(text)) return true;
  error =
      "The IR Code is not recognized by the connected TX1400. Please check the IR Code and retry.";
  return false;
}

}  // namespace

bool CDeviceCommunicator::LearnIr(const std::string& device, CBasicIrCode& code, std::string& error,
                                  bool option) {
  std::string text;
  const int rc = GetDevice()->Learn(device, text, error, option);
  if (rc != linkwell::LW_OK) {
    code = CBasicIrCode();
    return Result(rc);
  }
  return Result(Parse(text, code, error) ? linkwell::LW_OK : linkwell::LW_ERR_LEARN_FAILED);
}

bool CDeviceCommunicator::FastLearnIr(const std::string& device, CBasicIrCode& code,
                                      std::string& error, bool option) {
  std::string text;
  const int rc = GetDevice()->FastLearn(device, text, error, option);
  if (rc != linkwell::LW_OK) {
    code = CBasicIrCode();
    return Result(rc);
  }
  // A code the remote heard but cannot use counts as a failed attempt (an
  // accepted code), so fast learning tries again.
  return Result(Parse(text, code, error) ? linkwell::LW_OK : linkwell::LW_ERR_LEARN_FAILED);
}
