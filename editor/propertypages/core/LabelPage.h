// The label of the selected device, page, button or panel and, for buttons
// and panels, its text alignment and font size. Typed text is previewed in
// the active view at once and submitted when the page is left or another
// property on it changes. The edit shows line breaks as "\n"; the model
// keeps CR LF and 8-bit code-page bytes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "PropertyPage.h"
#include "model/datamodel/ValueTypes.h"

class CButtonElement;
class CPanelElement;

class CLabelPropPage : public CPropertyPage {
 public:
  enum : int { CHARSET_COUNT = 5, CHARSET_SIZE = 48, PREVIEW_CUT = 200 };
  // The longest label the compiler takes, in UTF-8 bytes.
  enum : std::size_t { MAX_LABEL_UTF8 = 65534 };

  // itemTemplate: the button and panel layout (alignment, font size).
  CLabelPropPage(IPageOwner& owner, int sheetKind, bool itemTemplate);

  // Entry i of a character set as a code-page byte; 0 for an empty entry.
  static unsigned char GetCharacterByte(int set, int index);
  // The entry as UTF-8, empty for an empty entry.
  static std::string GetCharacterText(int set, int index);
  // Model bytes (CR LF) to edit text (UTF-8, "\n") and back; the way back
  // is empty when a character has no code-page byte.
  static std::string ModelToEdit(const std::string& bytes);
  static std::optional<std::string> EditToModel(const std::string& utf8);
  // The text handed to the view while typing: panels whole, others cut to
  // 200 characters.
  static std::string PreviewText(const std::string& bytes, bool panel);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override;
  bool UpdateFromCommand(CCommand* command) override;
  // Submits the label when edited.
  void OnKillActive() override;
  void DropPendingEdits() override { m_edited = false; }
  void Forget() override;

  // ---- what the controls show ----
  const std::string& GetEditText() const { return m_text; }
  bool IsEditingEnabled() const { return m_editingEnabled; }
  bool IsItemTemplate() const { return m_itemTemplate; }
  bool IsEdited() const { return m_edited; }
  int GetElementType() const { return m_elementType; }
  tagTextAlignment GetAlignment() const { return m_alignment; }
  const tagFont& GetFont() const { return m_font; }
  int GetCharacterSet() const { return m_charSet; }
  void SetCharacterSet(int set);
  // The font-size list: texts ("%d", or the default text for size 0) and
  // sizes; the index of the current size, -1 when none.
  std::vector<std::pair<std::string, int>> GetFontSizes() const;
  int GetFontSizeIndex() const;

  // ---- what the user does ----
  // The edit's text changed: marks it edited and previews it.
  void SetEditText(const std::string& utf8);
  // A font size chosen (list index); submits a pending label first.
  bool ChooseFontSize(int index);
  // An alignment radio clicked: horizontal (0..2) or vertical (0..2).
  bool ChooseAlignment(bool horizontal, int value);
  bool SubmitLabel();
  bool SubmitFont();
  bool SubmitAlignment();

 private:
  void LoadLabel();

  int m_sheetKind;
  bool m_itemTemplate;
  int m_charSet = 0;
  std::string m_text;  // UTF-8 as the edit shows it
  bool m_edited = false;
  bool m_editingEnabled = true;
  int m_elementType = 0;
  tagTextAlignment m_alignment{};
  tagFont m_font{};
  CDeviceElement* m_device = nullptr;
  CPageElement* m_page = nullptr;
  CButtonElement* m_button = nullptr;
  CPanelElement* m_panel = nullptr;
};
