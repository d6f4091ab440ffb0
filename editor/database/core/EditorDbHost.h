// The editor's host of the database layer: the database folder and the list
// filters come from the editor's settings; state messages go to the main
// window through the callback the main frame installs.
#pragma once

#include <functional>

#include "DbHost.h"

namespace irdb {

class CEditorDbHost : public CDbHost {
 public:
  using PostFn = std::function<void(unsigned msg, uintptr_t wParam, intptr_t lParam)>;
  using WaitFn = std::function<void()>;

  explicit CEditorDbHost(PostFn post = {}, WaitFn waitForLoader = {})
      : m_post(std::move(post)), m_wait(std::move(waitForLoader)) {}

  std::string GetDatabaseFolder() override;
  uint32_t GetRegistryValue(const std::string& name) override;
  bool SetRegistryValue(const std::string& name, uint32_t value) override;
  void PostMainWindowMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  void WaitForDatabaseThread() override;

 private:
  PostFn m_post;
  WaitFn m_wait;
};

}  // namespace irdb
