// A document host for tests: folders of the test's own, the product table,
// the hidden system configuration read from the generated "SystemPage.cfg",
// and a prompt that answers from a script and records what it was shown.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/core/ShellCore.h"
#include "misc/EditorRegistry.h"
#include "model/clipboard/Clipboard.h"
#include "registry/Registry.h"

namespace shelltest {

// The base is KP_TEST_HOME when it is set, else the system's temporary folder. Whatever an earlier
// run left under the name is deleted first, so call this once per name within a test: a second
// call empties the folder the first one returned.
inline std::filesystem::path TestRoot(const std::string& name) {
  const char* home = std::getenv("KP_TEST_HOME");
  std::filesystem::path p =
      std::filesystem::path(home ? home : std::filesystem::temp_directory_path().string()) / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

class CScriptedPrompt : public IShellPrompt {
 public:
  struct Shown {
    int id;
    std::string text;
  };
  std::vector<Shown> messages;    // every message box and question, in order
  std::deque<int> answers;        // for AskYesNoCancel (6, 7, 2) and AskYesNo (6 yes)
  std::deque<std::string> files;  // answers of the file dialogs; "" cancels
  std::string packageFirst = "first", packageSecond = "second";
  std::vector<tagFileChoice> choices;
  // Every beep: warning or default, and how many messages came before it.
  struct Sound {
    bool warning;
    // The value is messages.size() at the time of the beep: 2 means that messages[0] and
    // messages[1] came before it and messages[2], if there is one, came after.
    std::size_t afterMessages;
  };
  std::vector<Sound> beeps;

  void Beep(bool warning) override { beeps.push_back({warning, messages.size()}); }

  void ShowMessage(int id, const std::string& text, int) override {
    messages.push_back({id, text});
  }
  // The question is recorded before the answer is taken, so it shows up in messages even when the
  // script has run out. Every answer but yes gives false: with answers {6, 7}, the first call
  // returns true and the second false.
  bool AskYesNo(int id, const std::string& text, int) override {
    messages.push_back({id, text});
    return Next() == ANSWER_YES;
  }
  int AskYesNoCancel(int id, const std::string& text) override {
    messages.push_back({id, text});
    return Next();
  }
  bool ChooseFile(bool, const tagFileChoice& choice, std::string& path, int& index) override {
    choices.push_back(choice);
    path = NextFile();
    // The filter stays as the caller preselected it; the script can't change it.
    index = choice.filterIndex;
    return !path.empty();
  }
  bool ChoosePackage(const tagFileChoice& choice, std::string& path, std::string& first,
                     std::string& second) override {
    choices.push_back(choice);
    path = NextFile();
    // Both names are filled in even when the path is empty and the dialog counts as cancelled.
    first = packageFirst;
    second = packageSecond;
    return !path.empty();
  }
  bool Saw(int id) const {
    for (const Shown& s : messages)
      if (s.id == id) return true;
    return false;
  }

 private:
  int Next() {
    if (answers.empty()) {
      // The failure is not fatal, so the test runs on. Returning cancel avoids calling front() on
      // an empty deque, which is undefined.
      ADD_FAILURE() << "unexpected question";
      return ANSWER_CANCEL;
    }
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string NextFile() {
    if (files.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return {};
    }
    std::string f = files.front();
    files.pop_front();
    return f;
  }
};

class CTestHost : public IDocumentHost {
 public:
  explicit CTestHost(const std::filesystem::path& root)
      : programFolder(root / "program"), workingFolder(root / "work") {
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(workingFolder);
    table.BuildProductTable();
    table.BuildFileFilters();
    // These settings belong to the class, not to this host, so they don't end with it. The two
    // keys below are created in the same registry.ini that is named here.
    CEditorRegistry::SetRegistryFile(root / "registry.ini");
    CEditorRegistry::SetAppKey("Software\\Veltrin\\Veltrin Kelvora Plus\\");
    CEditorRegistry::SetProductVersion("1.0.9.0");
    CEditorRegistry::SetCommonDBKey("Software\\Veltrin\\CommonDB\\");
    registry::CRegistry reg(root / "registry.ini");
    reg.CreateKey(CEditorRegistry::GetSettingsKey());
    reg.CreateKey("Software\\Veltrin\\CommonDB\\");
  }
  // The document goes first, while the whole host still exists. Left to the usual reverse order of
  // members, it would be destroyed after onStatus, status and recent, which are declared below it.
  ~CTestHost() override { system.reset(); }

  // Reads the generated system configuration as the start-up does.
  void LoadSystem() {
    // The pointer is set before the file is read, so GetSystemConfiguration already reaches this
    // document during the load, and still does after a failed one. ASSERT_TRUE leaves only this
    // method; a caller that must stop has to check for the failure itself.
    system = std::make_unique<CEditorDoc>(*this);
    ASSERT_TRUE(system->OnOpenDocument(KP_SYSTEMPAGE_CFG)) << system->GetErrorText();
  }

  const CProductTable& GetProductTable() override { return table; }
  CDataManager* GetSystemConfiguration() override {
    return system ? system->GetDataManager() : nullptr;
  }
  std::filesystem::path GetProgramFolder() override { return programFolder; }
  std::filesystem::path GetWorkingFolder() override { return workingFolder; }
  IShellPrompt& GetPrompt() override { return prompt; }
  IWorkerRunner* GetWorkerRunner() override { return runner; }
  CClipboard* GetClipboard() override { return &clipboard; }
  CSessionEndState& GetSessionState() override { return session; }
  void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
  void SetStatusText(const std::string& text, bool lock) override {
    status.push_back(text);
    locked = lock;
    // Called last, so the callback finds the new text in status.back() and the new value in
    // locked.
    if (onStatus) onStatus();
  }
  void OnDeferredClose() override { ++deferredCloses; }

  std::filesystem::path programFolder, workingFolder;
  CProductTable table;
  CScriptedPrompt prompt;
  // Not owned: a test that sets a runner keeps it alive for as long as the host may hand it out.
  // Until then GetWorkerRunner returns null.
  IWorkerRunner* runner = nullptr;
  CClipboard clipboard;
  CSessionEndState session;
  std::unique_ptr<CEditorDoc> system;
  std::vector<std::string> recent, status;
  // Runs at each status text (the open shows one between check and load).
  std::function<void()> onStatus;
  bool locked = false;
  int deferredCloses = 0;
};

}  // namespace shelltest
