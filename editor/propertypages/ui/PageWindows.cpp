/*
 * Builds the panel that edits one property page and keeps the two in step. CreatePageWindow picks
 * a window from the page's dynamic type; most of them derive from CPageWindow, create their
 * controls in the constructor and end it with Reload. From then on data runs in a loop: control
 * handlers hand the user's changes to the page, and the page's refresh listener calls Reload,
 * whose Load copies the page's state back into the controls. m_loading is set during that copy so
 * that handlers which test it ignore events the copy itself causes. The windows keep only display
 * state of their own; the values being edited live in the page.
 */
#include "PageWindows.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "ActionPageWindows.h"
#include "PageWindowBase.h"
#include "Utf8Text.h"
#include "misc/EditorRegistry.h"
#include "misc/controls/EditorEdits.h"
#include "misc/controls/ImageStatic.h"
#include "model/datamodel/ImageSource.h"
#include "propertypages/core/AdvancedPages.h"
#include "propertypages/core/AppearancePage.h"
#include "propertypages/core/DimensionsPage.h"
#include "misc/controls/IpAddressCtrl.h"
#include "propertypages/core/ExtendersPage.h"
#include "propertypages/core/LabelPage.h"
#include "propertypages/ui/SettingsPageWindows.h"
#include "viewmodel/painters/DeviceFont.h"
#ifdef KP_WITH_GALLERY
#include <wx/utils.h>

#include "gallery/core/GalleryBitmapManager.h"
#include "gallery/core/GalleryManager.h"
#endif

// Declared at global scope, outside the unnamed namespace below, so that it links to a definition
// with external linkage. The caller here takes an empty path to mean that there is nothing to
// import.
std::filesystem::path ChooseImageFile(wxWindow* parent);

namespace {

using propertypages_text::U;
using propertypages_text::W;

using propwin::CPageWindow;

// ---------------------------------------------------------------- empty

class CTextPageWindow : public wxPanel {
 public:
  // Shows one fixed line of text. It has no page reference and no refresh listener, so what it
  // says is settled at construction.
  CTextPageWindow(wxWindow* parent, const wxString& text) : wxPanel(parent) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, text), 1, wxEXPAND | wxALL, 12);
    SetSizerAndFit(sizer);
  }
};

// ---------------------------------------------------------------- label

class CLabelWindow : public CPageWindow<CLabelPropPage> {
 public:
  CLabelWindow(wxWindow* parent, CLabelPropPage& page) : CPageWindow(parent, page) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_edit = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, 70),
                            wxTE_MULTILINE, wxDefaultValidator, pagectl::LABEL_EDIT);
    m_edit->SetFont(GetDeviceDialogFont(10));
    sizer->Add(new wxStaticText(this, wxID_ANY, "&Label:"), 0, wxLEFT | wxTOP, 6);
    sizer->Add(m_edit, 0, wxEXPAND | wxALL, 6);
    // Besides typing, this also receives the characters put in by TypeCharacter, since WriteText
    // raises the same text event. That is how the grid buttons reach the page without a call of
    // their own.
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_loading) m_page.SetEditText(U(m_edit->GetValue()));
    });
    // A freshly loaded label is selected whole when the user comes to it
    // (selecting at every load would claim the X selection each time).
    m_edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      // The flag is cleared first, so one load leads to at most one select-all. The selection
      // waits for CallAfter because the control may still place its own caret while the focus
      // event is being handled, which would undo a selection made here.
      if (m_freshLoad) {
        m_freshLoad = false;
        CallAfter([this] { m_edit->SelectAll(); });
      }
      e.Skip();
    });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_sizes = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, pagectl::FONT_SIZE);
    m_sizes->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseFontSize(m_sizes->GetSelection());
    });
    row->Add(new wxStaticText(this, wxID_ANY, "Font size:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             4);
    row->Add(m_sizes, 0, wxRIGHT, 12);
    // The row is the axis and the column is the alignment value given to ChooseAlignment, so the
    // order of the words matters: "Centre" is value 1 of the horizontal axis and "Bottom" value 2
    // of the vertical one.
    const char* names[2][3] = {{"Left", "Centre", "Right"}, {"Top", "Middle", "Bottom"}};
    for (int axis = 0; axis < 2; ++axis) {
      for (int v = 0; v < 3; ++v) {
        // wxRB_GROUP on the first button of an axis starts a new group. Without the second group
        // the six buttons would exclude one another, and choosing "Top" would clear the horizontal
        // choice.
        auto* radio = new wxRadioButton(this, wxID_ANY, names[axis][v], wxDefaultPosition,
                                        wxDefaultSize, v == 0 ? wxRB_GROUP : 0);
        radio->Bind(wxEVT_RADIOBUTTON, [this, axis, v](wxCommandEvent&) {
          if (!m_loading) m_page.ChooseAlignment(axis == 0, v);
        });
        // Horizontal buttons take slots 0 to 2 and vertical ones 3 to 5: "Middle" has axis 1 and v
        // 1, so it lands in slot 1 * 3 + 1 = 4. Load relies on the same layout.
        m_align[static_cast<std::size_t>(axis * 3 + v)] = radio;
        row->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
      }
      row->AddSpacer(8);
    }
    sizer->Add(row, 0, wxALL, 6);
    // Character sets and the grid of 48 characters.
    auto* sets = new wxBoxSizer(wxHORIZONTAL);
    // Pairs of character set and index within it, giving each set button one typical character as
    // its label; the third button shows character 33 of set 2. The table is read by set number, so
    // it needs a row for each of the CHARSET_COUNT sets.
    const int sample[5][2] = {{0, 25}, {1, 25}, {2, 33}, {3, 0}, {4, 0}};
    for (int s = 0; s < CLabelPropPage::CHARSET_COUNT; ++s) {
      auto* b = new wxButton(this, wxID_ANY,
                             W(CLabelPropPage::GetCharacterText(sample[s][0], sample[s][1])),
                             wxDefaultPosition, wxSize(44, -1), 0, wxDefaultValidator,
                             pagectl::CHARSET + std::to_string(s));
      b->Bind(wxEVT_BUTTON, [this, s](wxCommandEvent&) {
        // Only the grid changes: the label and its caret stay as they are.
        m_page.SetCharacterSet(s);
        LoadCharacters();
      });
      sets->Add(b, 0, wxRIGHT, 2);
    }
    sizer->Add(sets, 0, wxLEFT | wxRIGHT, 6);
    // Four rows of 12 give 48 cells. Both dimensions are fixed, so a change to CHARSET_SIZE needs
    // a matching change here.
    auto* grid = new wxGridSizer(4, 12, 2, 2);
    for (int i = 0; i < CLabelPropPage::CHARSET_SIZE; ++i) {
      // The buttons start without a label; LoadCharacters fills them in when the constructor
      // reaches Reload. Each handler keeps only its index and looks up the set at the click, so
      // switching sets needs no rebinding.
      auto* b =
          new wxButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(40, 32),
                       wxBU_EXACTFIT, wxDefaultValidator, pagectl::CHARACTER + std::to_string(i));
      b->SetFont(GetDeviceDialogFont(10));
      b->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { TypeCharacter(i); });
      m_chars[static_cast<std::size_t>(i)] = b;
      grid->Add(b, 0, wxEXPAND);
    }
    sizer->Add(grid, 0, wxALL, 6);
    SetSizerAndFit(sizer);
    // Comes last because Load uses the controls created above. It also can't move to the base
    // constructor, where Load is still pure virtual; here the call reaches this class's override.
    Reload();
  }

 private:
  // Puts a grid character in at the caret, replacing any selection. The text is asked from the
  // page again and not read off the button, because the label of an ampersand is doubled for
  // display. Focus then returns to the label so that typing can go on.
  void TypeCharacter(int index) {
    if (!m_page.IsEditingEnabled()) return;
    std::string text = CLabelPropPage::GetCharacterText(m_page.GetCharacterSet(), index);
    // A grid position may have no character in the current set; its button then does nothing and
    // leaves the focus where it is.
    if (text.empty()) return;
    m_edit->WriteText(W(text));
    m_edit->SetFocus();
  }
  void Load() override {
    // ChangeValue, unlike SetValue, sends no text event, so a refresh isn't reported back to the
    // page as an edit.
    m_edit->ChangeValue(W(m_page.GetEditText()));
    m_edit->SetEditable(m_page.IsEditingEnabled());
    m_freshLoad = true;
    const bool item = m_page.IsItemTemplate();
    // Font size and alignment can be changed only for an item template whose element type is 3 or
    // 4. For other elements the controls still show the page's values but are disabled.
    const bool itemShown = item && (m_page.GetElementType() == 3 || m_page.GetElementType() == 4);
    wxArrayString sizes;
    for (const auto& [text, size] : m_page.GetFontSizes()) sizes.Add(W(text));
    // The list is refilled only when its strings differ, which spares the control a rebuild at
    // each refresh. Refilling drops the selection, so the index has to be set after this step.
    if (sizes != m_sizes->GetStrings()) m_sizes->Set(sizes);
    m_sizes->SetSelection(m_page.GetFontSizeIndex());
    m_sizes->Enable(itemShown && m_page.IsEditingEnabled());
    const tagTextAlignment a = m_page.GetAlignment();
    // One pass sets both axes: with horizontal 0 and vertical 2, slot 0 ("Left") and slot 3 + 2 =
    // 5 ("Bottom") are turned on.
    for (int v = 0; v < 3; ++v) {
      m_align[static_cast<std::size_t>(v)]->SetValue(a.horizontal == v);
      m_align[static_cast<std::size_t>(3 + v)]->SetValue(a.vertical == v);
    }
    for (wxRadioButton* r : m_align) r->Enable(itemShown && m_page.IsEditingEnabled());
    LoadCharacters();
  }
  // Called from Load and from the set buttons. It compares the page's set and editing state with
  // what the buttons last showed, and both remembered values must be updated with the labels, or a
  // later change would be skipped.
  void LoadCharacters() {
    // Relabelling 48 buttons lays the page out again: only when it shows.
    if (m_shownSet == m_page.GetCharacterSet() && m_shownEnabled == m_page.IsEditingEnabled())
      return;
    m_shownSet = m_page.GetCharacterSet();
    m_shownEnabled = m_page.IsEditingEnabled();
    for (int i = 0; i < CLabelPropPage::CHARSET_SIZE; ++i) {
      wxString text = W(CLabelPropPage::GetCharacterText(m_page.GetCharacterSet(), i));
      // A single ampersand in a button label marks the next letter as its shortcut and isn't
      // drawn. Doubling it shows one ampersand.
      if (text == "&") text = "&&";
      m_chars[static_cast<std::size_t>(i)]->SetLabel(text);
      m_chars[static_cast<std::size_t>(i)]->Enable(m_page.IsEditingEnabled());
    }
  }

  wxTextCtrl* m_edit = nullptr;
  wxChoice* m_sizes = nullptr;
  std::array<wxRadioButton*, 6> m_align{};
  std::array<wxButton*, CLabelPropPage::CHARSET_SIZE> m_chars{};
  // The set the grid buttons now show. Sets are numbered from 0, so -1 makes the first
  // LoadCharacters fill the grid.
  int m_shownSet = -1;
  bool m_shownEnabled = false;
  // True from a Load until the label next receives the focus, which uses it up.
  bool m_freshLoad = false;
};

// ----------------------------------------------------------- dimensions

class CDimensionsWindow : public CPageWindow<CDimensionsPropPage> {
 public:
  CDimensionsWindow(wxWindow* parent, CDimensionsPropPage& page) : CPageWindow(parent, page) {
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    // The loop index below is also the page's field number, so labels, names and m_edits must keep
    // the order of the DIM_ constants.
    const char* labels[4] = {"&X:", "&Y:", "&Width:", "&Height:"};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int f = 0; f < 4; ++f) {
      auto* edit =
          new CEditorEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
      edit->SetName(std::string(pagectl::FIELD) + names[f]);
      edit->Bind(wxEVT_TEXT, [this, f](wxCommandEvent&) { OnTyped(f); });
      // Typing only updates the page's field text; leaving a field submits it. X and Y are
      // submitted as one position, width and height as one size, so moving from X to Y already
      // submits the position. Skip lets the control finish its own focus handling.
      edit->Bind(wxEVT_KILL_FOCUS, [this, f](wxFocusEvent& event) {
        if (f == DIM_X || f == DIM_Y)
          m_page.SubmitPosition();
        else
          m_page.SubmitSize();
        event.Skip();
      });
      m_edits[static_cast<std::size_t>(f)] = edit;
      grid->Add(new wxStaticText(this, wxID_ANY, labels[f]), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(edit);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 12);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  // Hands the typed text to the page and reads back what it kept. If the page keeps "12" of a
  // typed "12a", the two differ and the field is rewritten to "12"; if they agree, the control is
  // left alone and its caret isn't disturbed.
  void OnTyped(int field) {
    if (m_loading) return;
    wxTextCtrl* edit = m_edits[static_cast<std::size_t>(field)];
    const std::string typed = U(edit->GetValue());
    m_page.SetFieldText(field, typed);
    const std::string& kept = m_page.GetFieldText(field);
    if (kept != typed) {
      // The caret is read before the rewrite, because ChangeValue moves it. FilterNumberText is
      // called here for the caret position it adjusts; its result isn't used, since the page
      // already holds the text to show.
      int caret = static_cast<int>(edit->GetInsertionPoint());
      CDimensionsPropPage::FilterNumberText(typed, caret);
      m_loading = true;
      edit->ChangeValue(W(kept));
      edit->SetInsertionPoint(caret);
      m_loading = false;
    }
  }
  void Load() override {
    for (int f = 0; f < 4; ++f)
      m_edits[static_cast<std::size_t>(f)]->ChangeValue(W(m_page.GetFieldText(f)));
    // Only width and height follow this flag. The position stays editable when the size is fixed.
    const bool fixed = m_page.IsSizeReadOnly();
    for (int f : {DIM_WIDTH, DIM_HEIGHT}) {
      wxTextCtrl* edit = m_edits[static_cast<std::size_t>(f)];
      edit->SetEditable(!fixed);
      // The toolkit draws a read-only entry like any other, so typing into
      // it would seem to be lost: it takes the dialog's colour and says why.
      edit->SetBackgroundColour(fixed ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)
                                      : wxNullColour);
      if (fixed)
        edit->SetToolTip("The size follows the picture; remove the picture to type a size.");
      else
        edit->UnsetToolTip();
      // A new background colour doesn't by itself guarantee a repaint, so one is requested.
      edit->Refresh();
    }
  }
  std::array<wxTextCtrl*, 4> m_edits{};
};

// ----------------------------------------------------------- appearance

wxColour ToWx(const tagColor& c) { return wxColour(c.red, c.green, c.blue); }

// Edits the images, colours and transparency of a button or a panel. A button has two columns,
// state 0 for released and 1 for pressed; a panel has only the first, so the second slots of the
// control arrays stay null.
class CAppearanceWindow : public CPageWindow<CAppearancePropPage> {
 public:
  CAppearanceWindow(wxWindow* parent, CAppearancePropPage& page) : CPageWindow(parent, page) {
    // Decides how many columns are built. Load asks the page again and uses the answer to index
    // the arrays, so EditsPanels must give the same answer for as long as this window exists; a
    // change from panel to button would lead Load to null slots.
    const bool panels = page.EditsPanels();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* images = new wxBoxSizer(wxHORIZONTAL);
    for (int state = 0; state < (panels ? 1 : 2); ++state) {
      const bool pressed = state == 1;
      auto* column = new wxStaticBoxSizer(wxVERTICAL, this,
                                          pressed  ? "Pressed"
                                          : panels ? "Image"
                                                   : "Released");
      auto* preview =
          new CImageStatic(column->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(110, 80));
      m_preview[static_cast<std::size_t>(state)] = preview;
      column->Add(preview, 0, wxALL, 4);
      // The fixed width of 110 with wxST_NO_AUTORESIZE keeps the column in place when Load puts in
      // a longer or shorter sample text.
      auto* sample = new wxStaticText(column->GetStaticBox(), wxID_ANY, wxEmptyString,
                                      wxDefaultPosition, wxSize(110, -1), wxST_NO_AUTORESIZE);
      sample->SetFont(GetDeviceDialogFont(10));
      m_sample[static_cast<std::size_t>(state)] = sample;
      column->Add(sample, 0, wxALL, 4);
      auto* buttons = new wxBoxSizer(wxHORIZONTAL);
      auto* import = new wxButton(column->GetStaticBox(), wxID_ANY, "&Import...", wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator,
                                  pressed ? pagectl::IMPORT_PRESSED : pagectl::IMPORT_RELEASED);
      import->Bind(wxEVT_BUTTON, [this, pressed](wxCommandEvent&) {
        std::filesystem::path path = ChooseImageFile(this);
      if (!path.empty()) m_page.ImportBitmapFromFile(path, pressed);
    });
    auto* remove =
        new wxButton(column->GetStaticBox(), wxID_ANY, "&Remove", wxDefaultPosition, wxDefaultSize,
                     0, wxDefaultValidator, pressed ? "remove_pressed" : pagectl::REMOVE_RELEASED);
    remove->Bind(wxEVT_BUTTON, [this, pressed](wxCommandEvent&) { m_page.RemoveImage(pressed); });
    auto* save = new wxButton(column->GetStaticBox(), wxID_ANY, "&Save...");
    save->Bind(wxEVT_BUTTON, [this, pressed](wxCommandEvent&) { SaveImage(pressed); });
    m_remove[static_cast<std::size_t>(state)] = remove;
    m_save[static_cast<std::size_t>(state)] = save;
    buttons->Add(import);
#ifdef KP_WITH_GALLERY
    auto* gallery = new wxButton(column->GetStaticBox(), wxID_ANY, "&Gallery...",
                                 wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                 pressed ? pagectl::GALLERY_PRESSED : pagectl::GALLERY_RELEASED);
    gallery->Bind(wxEVT_BUTTON, [this, pressed](wxCommandEvent&) { TakeFromGallery(pressed); });
    m_gallery[static_cast<std::size_t>(state)] = gallery;
    buttons->Add(gallery);
#endif
    buttons->Add(remove);
    buttons->Add(save);
    column->Add(buttons, 0, wxALL, 2);
    auto* colours = new wxFlexGridSizer(2, 4, 4);
    for (int text = 0; text < 2; ++text) {
      auto* picker = new wxColourPickerCtrl(column->GetStaticBox(), wxID_ANY);
      picker->Bind(wxEVT_COLOURPICKER_CHANGED, [this, text, pressed](wxColourPickerEvent& e) {
        if (m_loading) return;
        const wxColour c = e.GetColour();
        // Only red, green and blue come from the picker; the first component is fixed at 255,
        // whatever alpha the chosen colour has.
        m_page.ChooseColor(tagColor(255, c.Red(), c.Green(), c.Blue()), text == 1, pressed);
      });
      // Two pickers per state, background before text: the text colour of the pressed state is
      // slot 1 * 2 + 1 = 3. Load fills them by the same rule.
      m_pickers[static_cast<std::size_t>(state * 2 + text)] = picker;
      colours->Add(
          new wxStaticText(column->GetStaticBox(), wxID_ANY, text ? "Text:" : "Background:"), 0,
          wxALIGN_CENTER_VERTICAL);
      colours->Add(picker);
    }
    column->Add(colours, 0, wxALL, 4);
    images->Add(column, 0, wxALL, 4);
  }
  sizer->Add(images);
  auto* radios = new wxStaticBoxSizer(wxHORIZONTAL, this, "Transparency");
  // The position in this list is the value passed to ChooseTransparency and compared with
  // GetRadioValue in Load, so the captions can't be reordered alone.
  const char* names[3] = {"None", "From the image", "Upper-left pixel"};
  for (int r = 0; r < 3; ++r) {
    auto* radio = new wxRadioButton(radios->GetStaticBox(), wxID_ANY, names[r], wxDefaultPosition,
                                    wxDefaultSize, r == 0 ? wxRB_GROUP : 0);
    radio->Bind(wxEVT_RADIOBUTTON, [this, r](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseTransparency(r);
    });
    m_radios[static_cast<std::size_t>(r)] = radio;
    radios->Add(radio, 0, wxALL, 4);
  }
  sizer->Add(radios, 0, wxEXPAND | wxALL, 4);
  // The box exists only for panels; for buttons m_noFill stays null, which Load checks before
  // using it.
  if (panels) {
    m_noFill = new wxCheckBox(this, wxID_ANY, "&No fill");
    m_noFill->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      if (!m_loading) m_page.ChooseNoFill(m_noFill->GetValue());
    });
    sizer->Add(m_noFill, 0, wxALL, 6);
  }
  SetSizerAndFit(sizer);
  Reload();
}

private : void
          SaveImage(bool pressed) {
  // Load disables the Save button when the state has no image, and this check covers the same case
  // here.
  CImageSource* image = m_page.GetImage(pressed);
  if (!image) return;
  const bool png = image->GetImageType() == IMAGETYPE_PNG;
  wxFileDialog dialog(this, "Save Image",
                      W(CEditorRegistry::GetRegistryText("Last Image Insert Save Path")),
                      wxEmptyString, png ? "PNG Files (*.png)|*.png" : "Bitmaps (*.bmp)|*.bmp",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  std::filesystem::path path(U(dialog.GetPath()));
  // The folder is stored before the file is written, so the next dialog opens there even if this
  // save fails.
  CEditorRegistry::SetRegistryText("Last Image Insert Save Path", path.parent_path().string());
  // A PNG is offered a .png name and anything else a .bmp name. BMP and PNG images therefore match
  // their file type and go out with convert false; an image of a third type gets a .bmp name and
  // asks for conversion.
  const bool convert = image->GetImageType() != IMAGETYPE_BMP && !png;
  if (!image->SaveToFile(path, convert))
    wxMessageBox("The image could not be written.", "Properties", wxOK | wxICON_EXCLAMATION, this);
}
#ifdef KP_WITH_GALLERY
// The gallery's picker chooses the image; the element keeps its own copy.
void TakeFromGallery(bool pressed) {
  // The manager is fetched in a scope of its own, so that the busy cursor is gone before the
  // picker opens and waits for the user.
  gallery::CGalleryManager* manager = nullptr;
  {
    wxBusyCursor wait;
    manager = gallery::CGalleryManager::GetInstance(false);
  }
  // Without a manager, or with a result other than 1, the element keeps the image it has.
  if (!manager || manager->Show(true) != 1) return;
  if (gallery::CGalleryBitmap* image = manager->GetSelectedBitmap())
    m_page.ImportBitmapFromGallery(image, pressed);
}

// Asked once, when the page first shows an element (the gallery's start-up
// thread has made its manager by then): without a gallery both buttons stay
// disabled for the rest of the run.
void CheckGallery() {
  // Load calls this at each refresh, but the check waits until the page has a button or a panel.
  // The flag is then set before the manager is asked, so a failed lookup isn't repeated by this
  // window.
  if (m_galleryChecked || (!m_page.GetButton() && !m_page.GetPanel())) return;
  m_galleryChecked = true;
  gallery::CGalleryManager* manager = nullptr;
  {
    wxBusyCursor wait;
    manager = gallery::CGalleryManager::GetInstance(false);
  }
  if (manager && manager->IsAvailable()) return;
  // The slot for the pressed state is null on a panel's window, hence the test.
  for (wxButton* button : m_gallery)
    if (button) button->Disable();
}
#endif

void Load() override {
#ifdef KP_WITH_GALLERY
  CheckGallery();
#endif
  const tagTransparency t = m_page.GetTransparency();
  const std::size_t states = m_page.EditsPanels() ? 1 : 2;
  for (std::size_t s = 0; s < states; ++s) {
    const bool pressed = s == 1;
    CImageSource* image = m_page.GetImage(pressed);
    m_preview[s]->SetTransparency(t);
    m_preview[s]->SetImage(image);
    // Remove and Save follow the image of their own column, so a button with only a released image
    // has them enabled on the left and disabled on the right.
    m_remove[s]->Enable(image != nullptr);
    m_save[s]->Enable(image != nullptr);
    const tagColor back = m_page.GetColor(false, pressed);
    const tagColor text = m_page.GetColor(true, pressed);
    m_sample[s]->SetLabel(W(m_page.GetSampleText()));
    m_sample[s]->SetBackgroundColour(ToWx(back));
    m_sample[s]->SetForegroundColour(ToWx(text));
    m_pickers[s * 2]->SetColour(ToWx(back));
    m_pickers[s * 2 + 1]->SetColour(ToWx(text));
    m_sample[s]->Refresh();
  }
  // Transparency is shared by the states, so one image in either of them is enough to enable the
  // choice.
  const bool any = m_page.HasAnyImage();
  for (int r = 0; r < 3; ++r) {
    m_radios[static_cast<std::size_t>(r)]->SetValue(m_page.GetRadioValue() == r);
    m_radios[static_cast<std::size_t>(r)]->Enable(any);
  }
  if (m_noFill) m_noFill->SetValue(m_page.IsNoFill());
}

std::array<CImageStatic*, 2> m_preview{};
std::array<wxStaticText*, 2> m_sample{};
std::array<wxButton*, 2> m_remove{};
std::array<wxButton*, 2> m_save{};
std::array<wxButton*, 2> m_gallery{};
bool m_galleryChecked = false;
std::array<wxColourPickerCtrl*, 4> m_pickers{};
std::array<wxRadioButton*, 3> m_radios{};
wxCheckBox* m_noFill = nullptr;
};  // namespace

// ------------------------------------------------------------- scripts

template <class Page>
class CScriptWindow : public CPageWindow<Page> {
 public:
  // Serves three page types that differ in which parts they have: the flags say whether the script
  // box and the repeat row are made. Inherited members need "this->" in the general template
  // because the base depends on Page; the specialisations for CPageAdvancedPropPage know their
  // base and can leave it out.
  CScriptWindow(wxWindow* parent, Page& page, bool withScript, bool withInterval)
      : CPageWindow<Page>(parent, page) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Script &name:"), 0, wxLEFT | wxTOP, 6);
    m_name = new CEditorEdit(this, wxID_ANY);
    m_name->SetName(pagectl::SCRIPT_NAME);
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!this->m_loading) this->m_page.SetScriptName(U(m_name->GetValue()));
    });
    // Each change of the text is passed on at once; this call tells the page that editing has
    // paused. The script box makes the same call, so OnEditLeft isn't told which field was left.
    m_name->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      this->m_page.OnEditLeft();
      e.Skip();
    });
    sizer->Add(m_name, 0, wxEXPAND | wxALL, 6);
    // Called between the two boxes so that the repeat row stands under the name and above the
    // script.
    if (withInterval) AddInterval(sizer);
    if (withScript) {
      sizer->Add(new wxStaticText(this, wxID_ANY, "&Script:"), 0, wxLEFT, 6);
      // wxTE_PROCESS_TAB makes Tab type a tab into the script; without it the key would move to
      // the next control.
      m_script = new CScriptRichEditCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxSize(320, 160), wxTE_MULTILINE | wxTE_PROCESS_TAB);
      m_script->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!this->m_loading) this->m_page.SetScript(U(m_script->GetValue()));
      });
      m_script->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        this->m_page.OnEditLeft();
        e.Skip();
      });
      sizer->Add(m_script, 1, wxEXPAND | wxALL, 6);
    }
    this->SetSizerAndFit(sizer);
    this->Reload();
  }

 private:
  // Both have a general definition and a specialisation for CPageAdvancedPropPage further down.
  // The specialisations must stay above CreatePageWindow, whose use of the class would otherwise
  // instantiate the general ones first.
  void AddInterval(wxSizer* sizer);
  void Load() override;

  wxTextCtrl* m_name = nullptr;
  // Null when the window is made without a script box; both forms of Load test it.
  wxTextCtrl* m_script = nullptr;
  // These four are set only by the specialised AddInterval and stay null for the other page types.
  wxRadioButton* m_noRepeat = nullptr;
  wxRadioButton* m_repeat = nullptr;
  wxTextCtrl* m_seconds = nullptr;
  wxSpinButton* m_spin = nullptr;
};

// Pages without a repeat interval add no controls, so the general form is empty.
template <class Page>
void CScriptWindow<Page>::AddInterval(wxSizer*) {}

// Makes the repeat row. The matching Load uses these controls without a null test, so a window for
// this page type has to be constructed with withInterval true, as CreatePageWindow does.
template <>
void CScriptWindow<CPageAdvancedPropPage>::AddInterval(wxSizer* sizer) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_noRepeat =
      new wxRadioButton(this, wxID_ANY, "&No repeat", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_repeat = new wxRadioButton(this, wxID_ANY, "&Repeat every");
  m_seconds = new CFloatEdit(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
  m_seconds->SetName(pagectl::SECONDS);
  m_spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  m_spin->SetRange(10, 30000);
  // The radio handlers need no m_loading test, because SetValue on a wxRadioButton sends no event.
  // The seconds field does have one, like the other text fields.
  m_noRepeat->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.ChooseRepeat(false); });
  m_repeat->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.ChooseRepeat(true); });
  m_seconds->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (!m_loading) m_page.SetSecondsText(U(m_seconds->GetValue()));
  });
  m_seconds->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    m_page.OnSecondsLeft();
    e.Skip();
  });
  // The arrows send only a position; the page turns it into its own value, and Load sets the spin
  // button from GetSpinPosition, which must use the same scale and the range 10 to 30000.
  m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) { m_page.OnSpin(e.GetPosition()); });
  row->Add(m_noRepeat, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  row->Add(m_repeat, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(m_seconds, 0, wxLEFT, 4);
  row->Add(m_spin, 0, wxLEFT, 2);
  row->Add(new wxStaticText(this, wxID_ANY, "seconds"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  sizer->Add(row, 0, wxALL, 6);
}

template <class Page>
void CScriptWindow<Page>::Load() {
  m_name->ChangeValue(W(this->m_page.GetScriptName()));
  if (m_script) m_script->ChangeValue(W(this->m_page.GetScript()));
}

template <>
void CScriptWindow<CPageAdvancedPropPage>::Load() {
  m_name->ChangeValue(W(m_page.GetScriptName()));
  if (m_script) m_script->ChangeValue(W(m_page.GetScript()));
  m_noRepeat->SetValue(!m_page.IsRepeating());
  m_repeat->SetValue(m_page.IsRepeating());
  m_seconds->ChangeValue(W(m_page.GetSecondsText()));
  // Without repeating, the seconds remain visible but can't be changed by typing or by the arrows.
  m_seconds->Enable(m_page.IsRepeating());
  m_spin->SetValue(m_page.GetSpinPosition());
  m_spin->Enable(m_page.IsRepeating());
}

// ------------------------------------------------------------ extenders

class CExtendersWindow : public CPageWindow<CExtendersPropPage> {
 public:
  CExtendersWindow(wxWindow* parent, CExtendersPropPage& page) : CPageWindow(parent, page) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_list =
        new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(310, 200),
                       wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, pagectl::EXTENDER_LIST);
    m_list->EnableCheckBoxes();
    m_list->AppendColumn("Extender", wxLIST_FORMAT_CENTRE, 130);
    m_list->AppendColumn("Type", wxLIST_FORMAT_LEFT, 165);
    // The rows are inserted once, in page order, and stay there, so a list index can be used
    // directly as the page's row number. Load only changes ticks and type texts.
    for (int row = 0; row < CExtendersPropPage::ROW_COUNT; ++row)
      m_list->InsertItem(row, W(CExtendersPropPage::GetRowText(row)));
    // The m_loading tests matter in these three handlers: SetItemState and CheckItem send the same
    // events as a user's click, so without them Load would feed its own selection and ticks back
    // into the page.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
      if (!m_loading) m_page.SelectRow(static_cast<int>(e.GetIndex()));
    });
    m_list->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) {
      if (!m_loading) m_page.OnRowCheckChanged(static_cast<int>(e.GetIndex()), true);
    });
    m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) {
      if (!m_loading) m_page.OnRowCheckChanged(static_cast<int>(e.GetIndex()), false);
    });
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_basic =
        new wxRadioButton(this, wxID_ANY, "&Basic", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_advanced = new wxRadioButton(this, wxID_ANY, "&Advanced");
    m_basic->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.ChooseType(false); });
    m_advanced->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_page.ChooseType(true); });
    row->Add(m_basic, 0, wxRIGHT, 8);
    row->Add(m_advanced);
    sizer->Add(row, 0, wxALL, 6);
    auto* address = new wxBoxSizer(wxHORIZONTAL);
    m_fixed = new wxCheckBox(this, wxID_ANY, "&Fixed address:", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, pagectl::FIXED_ADDRESS);
    m_fixed->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      // The address fields go to the page before the choice does. If the choice sets off a
      // refresh, Load then writes back what was typed and not an older address.
      ReadAddress();
      m_page.ChooseFixedAddress(m_fixed->GetValue());
    });
    address->Add(m_fixed, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // One control for the whole address: one command when it is left.
    m_address = new CIpAddressCtrl(this, wxID_ANY, pagectl::ADDRESS);
    // The page needs the new fields before it is told that the address was left, so the order of
    // the two calls counts.
    m_address->Bind(kpEVT_ADDRESS_LEFT, [this](wxCommandEvent&) {
      ReadAddress();
      if (!m_loading) m_page.OnAddressLeft();
    });
    address->Add(m_address, 0, wxALIGN_CENTER_VERTICAL);
    address->AddStretchSpacer();
    m_help =
        new wxBitmapButton(this, kHelpButtonId, HelpPicture(), wxDefaultPosition, wxDefaultSize,
                           wxBU_AUTODRAW, wxDefaultValidator, pagectl::EXTENDER_HELP);
    m_help->SetToolTip("About extenders");
    m_help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      wxMessageBox(W(CExtendersPropPage::GetHelpText()), "Extenders", wxOK | wxICON_EXCLAMATION,
                   this);
    });
    address->Add(m_help, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    sizer->Add(address, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(sizer);
    Reload();
  }

 private:
  // A question mark in a circle, drawn at the size of the page's text.
  wxBitmap HelpPicture() {
    // The side follows the text but doesn't drop below 16: a character height of 12 gives 14 and
    // so 16, a height of 20 gives 22.
    const int side = std::max(16, GetCharHeight() + 2);
    wxBitmap bmp(side, side, 32);
    bmp.UseAlpha();
    {
      // The inner scope ends the memory DC, which releases the bitmap, before the bitmap is
      // returned.
      wxMemoryDC dc(bmp);
      // The area outside the circle takes the panel's colour, so the square corners don't stand
      // out.
      dc.SetBackground(wxBrush(GetBackgroundColour()));
      dc.Clear();
      dc.SetBrush(wxBrush(wxColour(40, 110, 180)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawEllipse(0, 0, side, side);
      dc.SetFont(GetFont().Bold());
      dc.SetTextForeground(*wxWHITE);
      // Half of the space left over goes on each side: with side 22 and a text of 8 by 18, the
      // mark is drawn at 7, 2.
      const wxSize extent = dc.GetTextExtent("?");
      dc.DrawText("?", (side - extent.x) / 2, (side - extent.y) / 2);
    }
    return bmp;
  }
  void ReadAddress() { m_page.SetAddressFields(m_address->GetFields()); }
  void Load() override {
    for (int row = 0; row < CExtendersPropPage::ROW_COUNT; ++row) {
      m_list->CheckItem(row, m_page.IsRowTicked(row));
      m_list->SetItem(row, 1, W(m_page.GetRowTypeText(row)));
    }
    // A negative row means that the page has none selected; the list's own selection is then left
    // as it is.
    const int selected = m_page.GetSelectedRow();
    if (selected >= 0) {
      // The focus is set together with the selection, so that the arrow keys start from the
      // selected row.
      m_list->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_list->EnsureVisible(selected);
    }
    const bool enabled = m_page.AreControlsEnabled();
    m_basic->Enable(enabled);
    m_advanced->Enable(enabled);
    m_fixed->Enable(enabled);
    m_help->Enable(enabled);
    m_basic->SetValue(!m_page.IsAdvanced());
    m_advanced->SetValue(m_page.IsAdvanced());
    m_fixed->SetValue(m_page.IsFixedAddress());
    m_address->SetFields(m_page.GetAddressFields());
    // The address needs both conditions: with the controls enabled but no fixed address, it is
    // shown and can't be edited.
    m_address->Enable(enabled && m_page.IsFixedAddress());
  }

  wxListCtrl* m_list = nullptr;
  wxRadioButton* m_basic = nullptr;
  wxRadioButton* m_advanced = nullptr;
  wxCheckBox* m_fixed = nullptr;
  // The help button's control id.
  static constexpr int kHelpButtonId = 1336;
  wxBitmapButton* m_help = nullptr;
  CIpAddressCtrl* m_address = nullptr;
};

}  // namespace

// Makes the window for a page, trying the action windows first, then the types handled here, then
// the settings windows; a null result from either of those factories means the search goes on. A
// page that nobody takes gets a line of text, so the result isn't null. The panel is a child of
// parent, which destroys it. The page must outlive the panel, because the window keeps a reference
// to it and clears its refresh listener when destroyed.
wxPanel* CreatePageWindow(wxWindow* parent, CPropertyPage& page) {
  if (wxPanel* actions = CreateActionPageWindow(parent, page)) return actions;
  if (auto* p = dynamic_cast<CLabelPropPage*>(&page)) return new CLabelWindow(parent, *p);
  if (auto* p = dynamic_cast<CDimensionsPropPage*>(&page)) return new CDimensionsWindow(parent, *p);
  if (auto* p = dynamic_cast<CAppearancePropPage*>(&page)) return new CAppearanceWindow(parent, *p);
  if (auto* p = dynamic_cast<CPageAdvancedPropPage*>(&page))
    return new CScriptWindow<CPageAdvancedPropPage>(parent, *p, true, true);
  if (auto* p = dynamic_cast<CDeviceAdvancedPropPage*>(&page))
    return new CScriptWindow<CDeviceAdvancedPropPage>(parent, *p, true, false);
  if (auto* p = dynamic_cast<CPanelAdvancedPropPage*>(&page))
    return new CScriptWindow<CPanelAdvancedPropPage>(parent, *p, false, false);
  if (auto* p = dynamic_cast<CExtendersPropPage*>(&page)) return new CExtendersWindow(parent, *p);
  if (wxPanel* settings = CreateSettingsPageWindow(parent, page)) return settings;
  // Reached only after the other choices have declined, so the page kind merely selects which of
  // the two messages is shown.
  if (page.GetPageKind() == PAGEKIND_EMPTY)
    return new CTextPageWindow(parent, "Nothing that has properties is selected.");
  return new CTextPageWindow(parent, "These settings cannot be edited in this version.");
}
