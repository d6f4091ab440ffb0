// The general dialogs that the gallery window uses: they live in a layer
// above the gallery, so the application installs them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class wxWindow;
class CButtonElement;

namespace gallery {

class IGalleryDialogs {
 public:
  virtual ~IGalleryDialogs() = default;
  // The one-line input of a new category's name; false when cancelled.
  virtual bool AskText(wxWindow* parent, const std::string& title, std::string& text) = 0;
  // Image files to import (several at once); false when cancelled.
  virtual bool ChooseImageFiles(wxWindow* parent, std::vector<std::string>& paths) = 0;
  // A button of an open project, or null when cancelled or none.
  virtual CButtonElement* ChooseButton(wxWindow* parent) = 0;
  // True only for Yes of a Yes, No and Cancel question.
  virtual bool AskYes(wxWindow* parent, const std::string& text) = 0;
  // A message with the error icon (error true) or the information icon.
  virtual void ShowMessage(wxWindow* parent, const std::string& text, bool error) = 0;
};

void SetGalleryDialogs(std::shared_ptr<IGalleryDialogs> dialogs);
IGalleryDialogs* GetGalleryDialogs();

}  // namespace gallery
