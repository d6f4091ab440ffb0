/*
 * Turns key, text and clipboard events of three text controls into questions to the window-free
 * logic in ControlLogic.h. An event that is skipped goes on to the native control; one that is not
 * skipped ends here. The decimal field's logic must know whether the text holds a point, so text
 * events feed it before the next character is judged. Pastes are read through virtual clipboard
 * readers that a subclass can replace, and are written with WriteText, which puts them in place of
 * the selection.
 */
#include "EditorEdits.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

// ------------------------------------------------------------------ CEditorEdit

CEditorEdit::CEditorEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style | wxTE_PROCESS_ENTER) {
  // Key-down comes before the character event, so the key is caught before the text control acts
  // on it.
  Bind(wxEVT_KEY_DOWN, &CEditorEdit::OnKeyDown, this);
}

void CEditorEdit::OnKeyDown(wxKeyEvent& event) {
  if (IsNextFieldKey(event.GetKeyCode())) {
    Navigate(wxNavigationKeyEvent::IsForward);
    return;  // Enter is not passed on
  }
  event.Skip();
}

// ------------------------------------------------------------------ CFloatEdit

CFloatEdit::CFloatEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style) {
  // The handler for text events is not bound yet, so the logic is told of the initial value here.
  // A field created with "1.5" then refuses a second point from the start.
  m_logic.OnTextChanged(value.ToStdString());
  Bind(wxEVT_CHAR, &CFloatEdit::OnChar, this);
  Bind(wxEVT_TEXT, &CFloatEdit::OnText, this);
  Bind(wxEVT_TEXT_PASTE, &CFloatEdit::OnPaste, this);
}

void CFloatEdit::OnChar(wxKeyEvent& event) {
  const int ch = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey())
                                                   : event.GetKeyCode();
  // Navigation and editing keys (arrows, delete, ...) have no character.
  if (event.GetUnicodeKey() == WXK_NONE || m_logic.AcceptChar(ch)) event.Skip();
}

void CFloatEdit::OnText(wxCommandEvent& event) {
  m_logic.OnTextChanged(GetValue().ToStdString());
  event.Skip();
}

bool CFloatEdit::ReadClipboardText(wxString& text) {
  // The locker closes the clipboard again on each return path.
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->IsSupported(wxDF_TEXT)) return false;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  text = data.GetText();
  return true;
}

void CFloatEdit::OnPaste(wxClipboardTextEvent& /*event*/) {
  wxString pasted;
  if (!ReadClipboardText(pasted)) return;
  long from = 0, to = 0;
  GetSelection(&from, &to);
  const std::string bytes = pasted.ToStdString();
  if (!m_logic.AcceptPaste(GetValue().ToStdString(), static_cast<std::size_t>(from),
                           static_cast<std::size_t>(to), bytes))
    return;
  // Control characters (line ends) are not part of a number.
  std::string kept;
  // An accepted "12\r\n" is inserted as "12". The cast keeps bytes above 127 from reaching the
  // test as negative numbers.
  for (char ch : bytes)
    if (IsPrintableChar(static_cast<unsigned char>(ch))) kept += ch;
  // WriteText raises a text event, so OnText brings the point flag up to date after the paste.
  WriteText(wxString(kept));
}

// ------------------------------------------------------------------ CScriptRichEditCtrl

CScriptRichEditCtrl::CScriptRichEditCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                         const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style | wxTE_MULTILINE | wxTE_RICH2) {
  Bind(wxEVT_KEY_DOWN, &CScriptRichEditCtrl::OnKeyDown, this);
  Bind(wxEVT_TEXT_PASTE, &CScriptRichEditCtrl::OnPaste, this);
}

bool CScriptRichEditCtrl::ReadClipboardUnicodeText(wxString& text) {
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return false;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  text = data.GetText();
  return true;
}

void CScriptRichEditCtrl::PasteUnicode() {
  wxString text;
  const bool available = ReadClipboardUnicodeText(text);
  if (ScriptPasteAction(available) == EScriptPaste::UNICODE_TEXT) WriteText(text);
}

void CScriptRichEditCtrl::OnKeyDown(wxKeyEvent& event) {
  // The modifiers must be exactly Ctrl: Ctrl+Shift+V goes on to the control as any other key does.
  if (event.GetKeyCode() == 'V' && event.GetModifiers() == wxMOD_CONTROL) {
    PasteUnicode();
    return;
  }
  event.Skip();
}

// Without Skip the native paste does not run as well, so the text is inserted once.
void CScriptRichEditCtrl::OnPaste(wxClipboardTextEvent& /*event*/) { PasteUnicode(); }
