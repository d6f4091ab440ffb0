// The simulator's page history for Browse Backward and Browse Forward: at
// most ten pages and the one being shown.
#pragma once

#include <vector>

class CPageElement;

class CPageList {
 public:
  static constexpr int MAX_PAGES = 10;

  // A page that is shown by a jump: the pages after the current one are
  // forgotten, then, on a full list, the oldest; the page becomes current.
  // Null pages are ignored.
  void Push(CPageElement* page);
  // One page back or forward; null (and no change) at either end.
  CPageElement* Back();
  CPageElement* Forward();

  int GetCount() const { return static_cast<int>(m_pages.size()); }
  int GetCurrentIndex() const { return m_current; }
  CPageElement* GetAt(int index) const { return m_pages.at(index); }

 private:
  std::vector<CPageElement*> m_pages;
  int m_current = -1;
};
