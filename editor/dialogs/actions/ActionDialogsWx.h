// The delay, sound, special-action and label dialogs: thin windows over
// the models in core/, with the control ids the pages and tests use.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <string>

#include "dialogs/actions/core/ActionDialogs.h"

class wxButton;
class wxListBox;
class wxRadioButton;
class wxSpinButton;
class wxTextCtrl;

enum : int {
  IDC_DELAY_EDIT = 1117,
  IDC_DELAY_SPIN = 1197,
  IDC_SOUND_LIST = 1313,
  IDC_SOUND_PLAY = 1314,
  IDC_SOUND_STOP = 1315,
  IDC_SPECIAL_HOME = 1299,  // then 1301..1304 for types 2..5
  IDC_LABEL_EDIT = 1170,
  IDC_LABEL_FIRST_CELL = 1064,  // 48 cells: 1064..1111
};
// The label dialog's set buttons, for sets 0..4.
inline constexpr int kLabelSetIds[5] = {1166, 1167, 1168, 1165, 1169};
// The type is not checked: 0 would also give 1299, the id of type 1, so pass only 1 to 5.
int SpecialRadioId(int type);

// Call LoadFromAction before ShowModal, which opens the model; without it the last confirmed delay
// is offered.
class CAddDelayDlg : public wxDialog {
 public:
  explicit CAddDelayDlg(wxWindow* parent);
  void LoadFromAction(CDelayAction* action) { m_model.LoadFromAction(action); }
  // Call this only after wxID_OK: the model follows the typing, so after Cancel it still holds the
  // abandoned value.
  void StoreToAction(CDelayAction* action) const { m_model.StoreToAction(action); }
  int ShowModal() override;
  const CAddDelayDlgModel& GetModel() const { return m_model; }

 private:
  void OnText(wxCommandEvent& event);
  void OnLeave(wxFocusEvent& event);
  void OnOk(wxCommandEvent& event);
  CAddDelayDlgModel m_model;
  wxTextCtrl* m_edit = nullptr;
  wxSpinButton* m_spin = nullptr;
  // True while the dialog itself writes the field, so that OnText does not pass the text on to the
  // model.
  bool m_loading = false;
};

class CAddSoundDlg : public wxDialog {
 public:
  explicit CAddSoundDlg(wxWindow* parent);
  ~CAddSoundDlg() override;
  void LoadFromAction(CSoundAction* action) { m_model.LoadFromAction(action); }
  // Each click in the list changes the model at once, so here too a cancelled dialog must not be
  // stored.
  void StoreToAction(CSoundAction* action) const { m_model.StoreToAction(action); }
  int ShowModal() override;
  const CAddSoundDlgModel& GetModel() const { return m_model; }

 private:
  void FillList();
  void Stop();
  void OnPlay(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  CAddSoundDlgModel m_model;
  wxListBox* m_list = nullptr;
};

// Radio clicks reach the model only on OK; until then it holds the type the dialog opened with.
class CSpecialActionDlg : public wxDialog {
 public:
  explicit CSpecialActionDlg(wxWindow* parent);
  void LoadFromAction(CSpecialAction* action) { m_model.LoadFromAction(action); }
  void StoreToAction(CSpecialAction* action) const { m_model.StoreToAction(action); }
  int ShowModal() override;

 private:
  void OnOk(wxCommandEvent& event);
  CSpecialActionDlgModel m_model;
  // Index i stands for type i + 1. As with the other control pointers, the parent window owns and
  // deletes the buttons.
  wxRadioButton* m_radios[5] = {};
};

// Works on a plain UTF-8 text instead of an action: the constructor takes the old label and
// GetLabel hands out the new one.
class CLabelDlg : public wxDialog {
 public:
  CLabelDlg(const std::string& labelUtf8, wxWindow* parent);
  // The new label when it was changed; false for an unchanged one.
  bool GetLabel(std::string& utf8) const { return m_model.GetLabel(utf8); }
  int ShowModal() override;

 private:
  void ShowSet(int set);
  void OnCell(int cell);
  void OnOk(wxCommandEvent& event);
  CLabelDlgModel m_model;
  wxTextCtrl* m_edit = nullptr;
  // The index is the cell number that CellText expects, and the id is IDC_LABEL_FIRST_CELL plus
  // that index.
  wxButton* m_cells[CLabelDlgModel::CELL_COUNT] = {};
  wxButton* m_sets[CLabelDlgModel::SET_COUNT] = {};
  bool m_loading = false;
};
