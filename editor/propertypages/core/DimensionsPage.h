// Position and size of the selected button or panel in page coordinates.
// Typed text is filtered to digits (and a leading minus), checked and
// corrected when a field is left, and submitted as position and size
// commands. An item whose size follows its image cannot be resized here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "PropertyPage.h"

class CButtonElement;
class CPanelElement;

// The four fields in the order the page keeps them.
enum enumDimensionField : int { DIM_X = 0, DIM_Y = 1, DIM_WIDTH = 2, DIM_HEIGHT = 3 };

// Result of checking the four fields before a submit.
struct tagDimensionCheck {
  bool readable = false;                             // every field held an integer
  std::int64_t x = 0, y = 0, width = 0, height = 0;  // corrected values
};

class CDimensionsPropPage : public CPropertyPage {
 public:
  enum : int { PAGE_WIDTH = 640, PAGE_HEIGHT = 480, MAX_SIDE = 65536 };

  explicit CDimensionsPropPage(IPageOwner& owner);

  // Digits, and a minus sign only before any kept character. caret: in the
  // old text; out: the index of the last dropped character, unchanged when
  // nothing was dropped.
  static std::string FilterNumberText(const std::string& text, int& caret);
  // Lone "-" reads as 0; width and height are clamped to 1..65536; an item
  // wholly off the 640 x 480 page is shifted until one pixel is on it.
  // Unreadable fields leave `previous` in place of their values. 64-bit all
  // the way: x + width - 1 does not wrap near 2^31.
  static tagDimensionCheck Validate(std::array<std::string, 4>& texts,
                                    const tagDimensionCheck& previous);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override;
  bool UpdateFromCommand(CCommand* command) override;
  // Size first, then position.
  void OnKillActive() override;
  void DropPendingEdits() override;
  void Forget() override;

  // A field typed into: filters the text and marks it edited.
  void SetFieldText(int field, const std::string& text);
  const std::string& GetFieldText(int field) const {
    return m_texts[static_cast<std::size_t>(field)];
  }
  bool IsSizeReadOnly() const { return m_sizeReadOnly; }
  bool IsPositionEdited() const { return m_positionEdited; }
  bool IsSizeEdited() const { return m_sizeEdited; }
  // A field left.
  bool SubmitSize();
  bool SubmitPosition();

 private:
  bool Check();
  void WriteFields();
  void LoadPosition();
  void LoadSize();

  std::array<std::string, 4> m_texts;
  tagDimensionCheck m_values;
  bool m_positionEdited = false;
  bool m_sizeEdited = false;
  bool m_sizeReadOnly = false;
  CPageElement* m_page = nullptr;
  CButtonElement* m_button = nullptr;
  CPanelElement* m_panel = nullptr;
  int m_elementType = 0;
};
