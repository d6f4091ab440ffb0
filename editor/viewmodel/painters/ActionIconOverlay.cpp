/*
 * Decides which small icons a button carries and where they go. GetFacts boils a button down to a
 * few flags, and PlanIcons turns those flags, the show mask and the button rectangle into a list
 * of positions, filled from the right edge leftwards. SetShowMask has to run before icons can
 * appear, since a fresh overlay has its show flags off.
 */
#include "ActionIconOverlay.h"

#include <memory>

#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/ButtonElement.h"

namespace {
std::unique_ptr<CActionIconOverlay> g_overlay;

// The mask bit of each icon (icon 6 has none: it always shows).
constexpr unsigned kIconBits[ACTIONICON_COUNT] = {0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0};
}  // namespace

CActionIconOverlay* CActionIconOverlay::GetInstance() {
  if (!g_overlay) g_overlay = std::make_unique<CActionIconOverlay>();
  return g_overlay.get();
}

// Pointers from GetInstance dangle after this; a later GetInstance builds a new overlay with mask
// 0.
void CActionIconOverlay::DestroyInstance() { g_overlay.reset(); }

void CActionIconOverlay::SetShowMask(unsigned mask) {
  m_mask = mask;
  for (int i = 0; i < ACTIONICON_COUNT; ++i)
    m_show[i] = kIconBits[i] == 0 || (mask & kIconBits[i]) == kIconBits[i];
}

bool CActionIconOverlay::IsShown(int icon) const {
  if (icon < 0 || icon >= ACTIONICON_COUNT) return false;
  // The extra test for ACTIONICON_MORE counts before the first SetShowMask, when m_show is still
  // all false.
  return icon == ACTIONICON_MORE || m_show[icon];
}

tagActionAnalysis CActionIconOverlay::AnalyseActionList(const CActionListProperty* list) {
  tagActionAnalysis a;
  if (!list) return a;
  const int count = const_cast<CActionListProperty*>(list)->GetActionCount();
  a.empty = count <= 0;
  // Goes by the count alone, so null entries that the loop skips are included.
  a.several = count > 1;
  for (int i = 0; i < count; ++i) {
    const CActionProperty* action = list->GetAction(i);
    if (!action) continue;
    const int kind = action->GetKind();
    if (kind == ACTION_IRCODE || kind == ACTION_LEGACY) a.hasIr = true;
    if (kind == ACTION_ALIAS) a.hasAlias = true;
  }
  return a;
}

tagIconFacts CActionIconOverlay::GetFacts(CButtonElement* button) {
  tagIconFacts f;
  if (!button) return f;
  f.systemObject = button->GetSystemObject() != SYSTEM_OBJECT_NONE;
  f.referenced = button->IsReferenced();
  f.hasScript = !button->GetTaviroScriptName().empty();
  // Only a button that keeps an action list has one to look at; asking
  // would otherwise create it.
  if (button->GetStoredActionType() == ACTIONTYPE_LIST)
    f.actions = AnalyseActionList(button->PeekActionList());
  return f;
}

std::vector<tagIconDraw> CActionIconOverlay::PlanIcons(int x, int y, int width, int height,
                                                       const tagIconFacts& facts,
                                                       int zoomIndex) const {
  std::vector<tagIconDraw> plan;
  if ((m_mask & SHOWICONS_HIDE_ALL) != 0 || facts.systemObject) return plan;
  const int x0 = x + 1;
  const int y0 = y + 1;
  int W = width - 3;
  const int H = height - 3;
  if (H < ACTIONICON_SMALL || W < ACTIONICON_SMALL) return plan;
  const bool large = !(zoomIndex == 0 || zoomIndex == 1 || zoomIndex == 2 || H < ACTIONICON_LARGE ||
                       W < ACTIONICON_LARGE);
  const int size = large ? ACTIONICON_LARGE : ACTIONICON_SMALL;
  auto place = [&](int icon) {
    // The icon ends at the right edge of the free width W, which then shrinks by one icon. A 40 x
    // 20 button at zoom index 3 starts with W = 37, so large icons land at x + 24 and x + 9,
    // leaving W = 7.
    plan.push_back({icon, large, x0 + W - (size - 1), y0});
    W -= size;
  };
  if (m_show[ACTIONICON_REFERENCED] && facts.referenced) place(ACTIONICON_REFERENCED);

  const bool noAction = facts.actions.empty && !facts.hasScript;
  const std::pair<int, bool> order[] = {
      {ACTIONICON_NOACTION, noAction},          {ACTIONICON_ALIAS, facts.actions.hasAlias},
      {ACTIONICON_IRCODE, facts.actions.hasIr}, {ACTIONICON_SEVERAL, facts.actions.several},
      {ACTIONICON_SCRIPT, facts.hasScript},
  };
  for (const auto& [icon, applies] : order) {
    if (!m_show[icon] || !applies) continue;
    if (large && W < ACTIONICON_LARGE) {
      // This is the position of the icon placed last, which the new one covers: in the 40-pixel
      // example x + 1 + 7 + 1 = x + 9. There is one to cover, because the size checks above leave
      // room for the first icon.
      plan.push_back({ACTIONICON_MORE, true, x0 + W + 1, y0});
      break;
    }
    if (W < ACTIONICON_SMALL) {
      plan.push_back({ACTIONICON_MORE, false, x0 + W + 1, y0});
      break;
    }
    place(icon);
  }
  return plan;
}
