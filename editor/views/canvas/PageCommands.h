// The page canvas's commands: runs the command table (CanvasCommands.h)
// against the current page, with the clipboard, insert and picture steps
// the actions need, and builds the context menu from the same table.
#pragma once

#include <memory>
#include <string>

#include "CanvasCommands.h"
#include "CanvasLayout.h"

class CImageSource;
class CPageView;
class wxMenu;

class CPageCommands {
 public:
  explicit CPageCommands(CPageView& view) : m_view(view) {}

  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  // Runs a command of the table; false when it is not enabled or did nothing.
  bool Run(int id);

  // The context menu for a click at a client point (the page and item
  // under it become current and selected); null where no menu is shown.
  std::unique_ptr<wxMenu> BuildContextMenu(canvas::tagCanvasPoint client);

  // Pictures (PagePictures.cpp).
  CImageSource* LoadBitmapFile(const std::string& path, bool showMessage);
  CImageSource* ImportBitmapFromFile();
  bool InsertImage(CImageSource* image, int kind);
  bool InsertImageFromFile(int kind);
  bool SaveImageToFile(CImageSource* image);
  static bool WriteImageFile(const CImageSource& image, const std::string& path);

 private:
  bool RunAction(const canvas::tagCanvasCommand& command);
  bool RunPageAction(const canvas::tagCanvasCommand& command);
  bool SelectionCommand(canvas::eCommandAction action);
  bool PasteFromClipboard();
  bool CopySelectionToClipboard();
  bool InsertFromTemplate(int templateId);
  bool InsertDefault(bool button);
  bool SaveSelectedPicture(int kind);

  CPageView& m_view;
};
