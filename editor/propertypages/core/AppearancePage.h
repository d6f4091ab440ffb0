// How a button or a panel looks: its images (released and, for buttons,
// pressed), the transparency rule they are drawn with, and the text and
// background colours. The sheet's template fixes which element kind the
// page edits.
#pragma once

#include <filesystem>
#include <string>

#include "PropertyPage.h"
#include "model/datamodel/ValueTypes.h"

class CButtonElement;
class CPanelElement;
class CImageSource;

class CAppearancePropPage : public CPropertyPage {
 public:
  // What the compiler takes of an image.
  enum : int { MAX_IMAGE_SIDE = 16384 };
  enum : long long { MAX_IMAGE_PIXELS = 64LL * 1024 * 1024 };

  CAppearancePropPage(IPageOwner& owner, bool panels);

  // The label up to its first CR LF.
  static std::string GetPreviewText(const std::string& label);
  // Empty when the image may be used; otherwise why not.
  static std::string CheckImageSize(int width, int height);

  void UpdateFromSelection() override;
  bool ShowsObject(const void* object) const override;
  bool UpdateFromCommand(CCommand* command) override;
  void Forget() override;

  bool EditsPanels() const { return m_panels; }
  CButtonElement* GetButton() const { return m_button; }
  CPanelElement* GetPanel() const { return m_panel; }
  // The released (or only) image and the pressed one; null when none.
  CImageSource* GetImage(bool pressed) const;
  tagTransparency GetTransparency() const;
  // The checked radio: 0 none, 1 bitmap, 2 upper left, -1 none checked.
  int GetRadioValue() const { return m_radio; }
  bool HasAnyImage() const;
  tagColor GetColor(bool text, bool pressed) const;
  bool IsNoFill() const;
  // Preview text of the samples (UTF-8).
  std::string GetSampleText() const;

  // ---- what the user does ----
  bool ChooseTransparency(int radio);
  // A picker's colour; nothing when the element has it already.
  bool ChooseColor(const tagColor& color, bool text, bool pressed);
  bool ChooseNoFill(bool noFill);
  bool RemoveImage(bool pressed) { return SetImage(nullptr, pressed); }
  // The file chosen in the import dialog; a file that cannot be read, or
  // an image larger than the compiler takes, is refused with a message.
  bool ImportBitmapFromFile(const std::filesystem::path& path, bool pressed);
  // The gallery's chosen image (the gallery keeps it; the element copies).
  bool ImportBitmapFromGallery(CImageSource* image, bool pressed);
  bool SubmitTransparency(const tagTransparency& transparency);
  bool SubmitColor(const tagColor& color, bool text, bool pressed, bool noFill);
  bool SetImage(CImageSource* image, bool pressed);

 private:
  void ShowTransparency();
  bool m_panels;
  int m_radio = 0;
  tagTransparency m_shown{};
  CPageElement* m_page = nullptr;
  CButtonElement* m_button = nullptr;
  CPanelElement* m_panel = nullptr;
};
