// The small action dialogs without their windows: the delay's duration,
// the sound's file, the special action's type and the label keyboard. The
// window layer shows the values and passes what the user does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class CDelayAction;
class CSoundAction;
class CSpecialAction;

class CAddDelayDlgModel {
 public:
  enum : unsigned { MIN_MS = 100, MAX_MS = 32000 };
  // Milliseconds clamped to 100..32000; seconds rounded to two decimals.
  void ClampDelay();
  void LoadFromAction(CDelayAction* action);
  // The dialog opens: unless loaded, the stored "Last Delay Duration" when
  // it lies in range.
  void Open();
  // Typed text: the number at its start (the edit keeps what was typed).
  void OnTyped(const std::string& text);
  // The edit was left: "" or "." give 0.1 s. Answers the edit's new text.
  std::string OnEditLeft(const std::string& text);
  // The up-down control moved to a position (hundredths of a second).
  std::string OnSpin(int position);
  // OK: "" or "." give the minimum; the duration is remembered.
  void OnOk(const std::string& text);
  // The dialog's own duration goes into the action (not the registry's,
  // which a failed write would leave at the old value).
  void StoreToAction(CDelayAction* action) const;

  double GetSeconds() const { return m_seconds; }
  unsigned GetMilliseconds() const { return static_cast<unsigned>(m_ms); }
  int GetSpinPosition() const;
  std::string GetEditText() const;

 private:
  double m_seconds = 0.5;
  double m_ms = 500;
  bool m_loaded = false;
};

class CAddSoundDlgModel {
 public:
  // The "Sounds" folder of the program folder.
  explicit CAddSoundDlgModel(std::filesystem::path soundFolder);
  static std::filesystem::path DefaultSoundFolder();
  // The titles of the folder's ".wav" files (any case), in name order.
  void Fill(bool selectFirst);
  void LoadFromAction(CSoundAction* action);
  // Opening: a loaded name whose file exists selects the entry of that
  // whole name (ignoring case); otherwise the first entry.
  void Open();
  void Select(int index);
  // The chosen file's path, empty when it does not exist.
  std::filesystem::path ChosenFile() const;
  // OK: true when the chosen file exists; otherwise the list is refilled.
  bool OnOk();
  void StoreToAction(CSoundAction* action) const;

  const std::vector<std::string>& GetNames() const { return m_names; }
  int GetIndex() const { return m_index; }
  const std::string& GetName() const { return m_name; }
  bool CanChoose() const { return !m_names.empty(); }

 private:
  std::filesystem::path m_folder;
  std::vector<std::string> m_names;
  std::vector<std::filesystem::path> m_files;
  std::string m_name;
  int m_index = -1;
  bool m_loaded = false;
};

class CSpecialActionDlgModel {
 public:
  static const char* TypeText(int type);
  void LoadFromAction(CSpecialAction* action);
  // Unless loaded, the stored "Last Special Action"; a type outside 1..5 is
  // logged and replaced by Home.
  void Open();
  // OK with the checked type (0: none checked, the type stays).
  void OnOk(int checkedType);
  void StoreToAction(CSpecialAction* action) const;
  int GetType() const { return m_type; }

 private:
  int m_type = 0;
  bool m_loaded = false;
};

class CLabelDlgModel {
 public:
  enum : int { SET_COUNT = 5, CELL_COUNT = 48, MAX_LABEL = 255 };
  explicit CLabelDlgModel(std::string labelUtf8) : m_text(std::move(labelUtf8)) {}
  // The text a cell button types (UTF-8): empty for an empty cell, which
  // types nothing.
  static std::string CellText(int set, int cell);
  // The caption of set button s: the sample cell of that set.
  static std::string SetCaption(int set);
  void SetCharacterSet(int set);
  int GetCharacterSet() const { return m_set; }
  // The edit's text changed (typed or by a cell button).
  void OnTextChanged(const std::string& utf8);
  // OK: a label the code page cannot hold is refused (false, with a reason).
  bool OnOk(std::string& reason);
  void OnCancel() { m_changed = false; }
  // Copies the text out only when it changed; answers the changed flag.
  bool GetLabel(std::string& utf8) const;
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_text;
  int m_set = 0;
  bool m_changed = false;
};
