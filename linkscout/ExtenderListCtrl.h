// The three-column list of extenders. Rows of extenders that are not in
// configuration mode are drawn grey, so the installer sees at once which
// ones can be configured.
#pragma once

#include <wx/listctrl.h>

#include <cstddef>
#include <vector>

#include "ssdp/SsdpProtocol.h"

class CExtenderListCtrl : public wxListCtrl {
 public:
  static const wxColour ROW_NOT_CONFIGURABLE;  // 0xC0C0C0
  static const wxColour ROW_CONFIGURABLE;      // white

  CExtenderListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // Inserts the three columns, each a third of the client width.
  void AddColumns();

  // Replaces every row; the list keeps its own copies.
  void Fill(const std::vector<linkscout::tagExtenderInfo>& extenders);

  std::size_t RowCount() const { return m_rows.size(); }
  const linkscout::tagExtenderInfo& Row(std::size_t i) const { return m_rows.at(i); }
  // True when the row's extender is not in configuration mode.
  bool RowFlag(std::size_t i) const { return m_flags.at(i); }

 private:
  std::vector<bool> m_flags;
  std::vector<linkscout::tagExtenderInfo> m_rows;
};
