/*
 * Shows extenders as report rows and keeps a flag and a record copy for each at the same index.
 * Refilling rebuilds all three together, so a row number also indexes the stored data. Columns
 * must exist before filling, which writes cells by column number.
 */
#include "ExtenderListCtrl.h"

#include <cstdio>

const wxColour CExtenderListCtrl::ROW_NOT_CONFIGURABLE(192, 192, 192);
const wxColour CExtenderListCtrl::ROW_CONFIGURABLE(255, 255, 255);

CExtenderListCtrl::CExtenderListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size)
    : wxListCtrl(parent, id, pos, size,
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN) {
  SetBackgroundColour(ROW_CONFIGURABLE);
}

void CExtenderListCtrl::AddColumns() {
  // Measured once, so later resizing leaves the widths alone; 400 pixels gives 133 each, one left
  // over.
  const int width = GetClientSize().GetWidth() / 3;
  InsertColumn(0, "ExtenderID", wxLIST_FORMAT_LEFT, width);
  InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, width);
  InsertColumn(2, "In Config Mode", wxLIST_FORMAT_LEFT, width);
}

void CExtenderListCtrl::Fill(const std::vector<linkscout::tagExtenderInfo>& extenders) {
  DeleteAllItems();
  m_flags.clear();
  m_rows.clear();
  for (const auto& e : extenders) {
    const bool configurable = e.IsConfigMode();
    char id[16];
    // Uppercase hex without padding, so 255 shows as FF.
    std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(e.id));
    const long row = InsertItem(GetItemCount(), wxString::FromAscii(id));
    // Texts from the network are bytes of unknown encoding; shown as Latin-1
    // they can never fail to convert.
    SetItem(row, 1, wxString(e.type.data(), wxConvISO8859_1, e.type.size()));
    SetItem(row, 2, configurable ? "Yes" : "No");
    SetItemBackgroundColour(row, configurable ? ROW_CONFIGURABLE : ROW_NOT_CONFIGURABLE);
    // Inverted: true marks a grey row.
    m_flags.push_back(!configurable);
    m_rows.push_back(e);
  }
}
