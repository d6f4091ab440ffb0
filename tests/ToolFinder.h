// Where the tools of a native tool bar lie, found as a user finds them: the
// pointer goes along the bar and the bar tells which tool it entered
// (wxEVT_TOOL_ENTER). The toolkit's bar does not say where it drew a tool.
#pragma once

#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "GuiPump.h"

namespace guitest {

class CToolFinder : public wxEvtHandler {
 public:
  // The client point in the middle of the tool, or x < 0 when the pointer
  // found no such tool on the bar.
  wxPoint Find(wxToolBar* bar, int id) {
    using namespace std::chrono_literals;
    auto& spans = m_spans[KeyOf(bar)];
    if (!spans.count(id)) {
      // A greyed tool tells nothing when entered: a tool not found yet
      // sends the pointer along again, adding to what was found before.
      auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(bar));
      if (top && !top->IsActive()) {
        top->Raise();
        PumpUntil([top] { return top->IsActive(); }, 2s);
      }
      bar->Bind(wxEVT_TOOL_ENTER, &CToolFinder::OnEnter, this);
      const int y = bar->GetClientSize().y / 2;
      m_entered = -1;
      for (int x = 1; x < bar->GetClientSize().x; x += 3) {
        const int before = m_entered;
        m_sim.MouseMove(bar->ClientToScreen(wxPoint(x, y)));
        PumpUntil([&] { return m_entered != before; }, 30ms);
        if (m_entered <= 0) continue;
        auto [it, made] = spans.emplace(m_entered, std::make_pair(x, x));
        if (!made) {
          it->second.first = std::min(it->second.first, x);
          it->second.second = std::max(it->second.second, x);
        }
      }
      bar->Unbind(wxEVT_TOOL_ENTER, &CToolFinder::OnEnter, this);
    }
    auto it = spans.find(id);
    if (it == spans.end()) return {-1, -1};
    return {(it->second.first + it->second.second) / 2, bar->GetClientSize().y / 2};
  }

 private:
  // Bars with the same tools in the same order at the same size (the action
  // bars of the several property pages) lay them out alike.
  using Key = std::tuple<std::vector<int>, int, int>;
  static Key KeyOf(wxToolBar* bar) {
    std::vector<int> ids;
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
      if (const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i)))
        ids.push_back(tool->GetId());
    return {std::move(ids), bar->GetClientSize().x, bar->GetClientSize().y};
  }
  void OnEnter(wxCommandEvent& event) {
    event.Skip();
    m_entered = event.GetSelection();
  }
  // One simulator for every search: making one waits a while each time.
  wxUIActionSimulator m_sim;
  int m_entered = -1;
  std::map<Key, std::map<int, std::pair<int, int>>> m_spans;
};

// The one finder of a test program.
inline CToolFinder& Tools() {
  static auto* finder = new CToolFinder;
  return *finder;
}

}  // namespace guitest
