// The pages the canvas shows: the page widgets in slot order, the current
// page and the page highlighted under a drag. Showing a page adds it in the
// next slot; closing one moves every later page up a slot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataElement;
class CDeviceElement;
class CImageSource;
class CPageElement;
class CPageView;
class CPageWidget;

class CPageSet {
 public:
  explicit CPageSet(CPageView& view);
  ~CPageSet();
  CPageSet(const CPageSet&) = delete;
  CPageSet& operator=(const CPageSet&) = delete;

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPageWidget* GetPageWidget(int index) const;
  int GetCurrentPage() const { return m_currentPage; }
  CPageWidget* GetCurrentPageWidget() const { return GetPageWidget(m_currentPage); }
  int GetHighlightedPage() const { return m_highlightedPage; }
  int FindPageIndex(CPageElement* page) const;

  bool ShowPage(CPageElement* page, CDeviceElement* device);
  void SelectPage(int index, bool scroll);
  void SetHighlightedPage(int index);
  void ClosePage(int index, bool refresh);
  void CloseAllPages();
  void ClosePageOfElement(CPageElement* page, bool update);
  // Closes every shown page the test picks; true when one was closed.
  bool ClosePagesWhere(const std::function<bool(CPageWidget*)>& closes);
  void MoveCurrentPageTo(int slot);
  // Drops the widgets without repainting (the window goes away).
  void Clear();

  int GetSelectedWidgetType() const;
  void GetSelection(CDeviceElement*& device, CPageElement*& page, CDataElement*& item) const;
  // The label of a page or item as typed in the properties window.
  void SetLabelText(CDataElement* element, const std::string& text);
  // Every shown page takes the new system background (null first, before
  // the old picture is freed).
  void SetSystemBackground(CImageSource* background, bool invalidateFrames);

 private:
  CPageView& m_view;
  std::vector<std::unique_ptr<CPageWidget>> m_pages;
  int m_currentPage = -1;
  int m_highlightedPage = -1;
};
