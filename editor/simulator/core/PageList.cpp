#include "PageList.h"

#include <cstddef>

using std::size_t;

void CPageList::Push(CPageElement* page) {
  if (!page) return;
  // Whatever lay ahead of the current page is no longer reachable by Forward;
  // only then does a full list give up its oldest page, so Back still
  // returns the page shown before.
  m_pages.resize(static_cast<size_t>(m_current + 1));
  if (static_cast<int>(m_pages.size()) >= MAX_PAGES) m_pages.erase(m_pages.begin());
  m_pages.push_back(page);
  m_current = static_cast<int>(m_pages.size()) - 1;
}

CPageElement* CPageList::Back() {
  if (m_current < 1) return nullptr;
  return m_pages[static_cast<size_t>(--m_current)];
}

CPageElement* CPageList::Forward() {
  if (m_current < 0 || m_current >= static_cast<int>(m_pages.size()) - 1) return nullptr;
  return m_pages[static_cast<size_t>(++m_current)];
}
