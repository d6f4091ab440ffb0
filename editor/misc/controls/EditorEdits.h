// Edit controls shared by the editor's dialogs and pages.
#pragma once

#include <wx/textctrl.h>

#include "ControlLogic.h"

// Enter moves the focus to the next field of the dialog.
class CEditorEdit : public wxTextCtrl {
 public:
  CEditorEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = 0);

 private:
  void OnKeyDown(wxKeyEvent& event);
};

// A decimal number: digits and at most one point, typed or pasted.
class CFloatEdit : public wxTextCtrl {
 public:
  CFloatEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = 0);
  bool HasPoint() const { return m_logic.HasPoint(); }

 protected:
  // The clipboard's plain text; false when it holds none.
  virtual bool ReadClipboardText(wxString& text);

 private:
  void OnChar(wxKeyEvent& event);
  void OnText(wxCommandEvent& event);
  void OnPaste(wxClipboardTextEvent& event);
  CFloatEditLogic m_logic;
};

// The script field: Ctrl+V (and the paste command) inserts only the
// clipboard's Unicode text, replacing the selection; undo keeps working.
class CScriptRichEditCtrl : public wxTextCtrl {
 public:
  CScriptRichEditCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = 0);

 protected:
  // The clipboard's Unicode text; false when it holds none.
  virtual bool ReadClipboardUnicodeText(wxString& text);

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnPaste(wxClipboardTextEvent& event);
  void PasteUnicode();
};
