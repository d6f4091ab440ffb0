// The sheets' pages in tab order and the titles of the sheet kinds.
#include "ActionsPage.h"
#include "AdvancedPages.h"
#include "AppearancePage.h"
#include "DeviceSettingsPage.h"
#include "DimensionsPage.h"
#include "HardKeysPage.h"
#include "ExtendersPage.h"
#include "LabelPage.h"
#include "NetworkPages.h"
#include "PropertyPage.h"

namespace {

// Chooses constructor arguments in MakePage: PANEL sets the appearance page's flag, and DEVICE
// clears the label page's flag.
enum class Template { BUTTON, PANEL, DEVICE };

std::unique_ptr<CPropertyPage> MakePage(IPageOwner& owner, int kind, int sheetKind, Template tpl) {
  switch (kind) {
    case PAGEKIND_EMPTY:
      return std::make_unique<CNoPropsPropPage>(owner);
    case PAGEKIND_APPEARANCE:
      return std::make_unique<CAppearancePropPage>(owner, tpl == Template::PANEL);
    case PAGEKIND_DIMENSIONS:
      return std::make_unique<CDimensionsPropPage>(owner);
    case PAGEKIND_LABEL:
      // The sheet kind goes along because several sheets share one template.
      return std::make_unique<CLabelPropPage>(owner, sheetKind, tpl != Template::DEVICE);
    case PAGEKIND_EXTENDERS:
      return std::make_unique<CExtendersPropPage>(owner);
    case PAGEKIND_DEVICE_ADVANCED:
      return std::make_unique<CDeviceAdvancedPropPage>(owner);
    case PAGEKIND_PAGE_ADVANCED:
      return std::make_unique<CPageAdvancedPropPage>(owner);
    case PAGEKIND_PANEL_ADVANCED:
      return std::make_unique<CPanelAdvancedPropPage>(owner);
    case PAGEKIND_ACTIONS:
      return std::make_unique<CActionsPropPage>(owner);
    case PAGEKIND_DEVICE_SETTINGS:
      return std::make_unique<CDeviceSettingsPropPage>(owner, GetDeviceSettingsPickerSource(),
                                                       GetDeviceSettingsCodeLookup());
    case PAGEKIND_HARD_KEYS:
      return std::make_unique<CHardKeysPropPage>(owner);
    case PAGEKIND_CONTROL_PANEL:
      return std::make_unique<CControlPanelSettingsPropPage>(owner);
    // One class serves all three kinds, so the page needs the kind to tell which device it edits.
    case PAGEKIND_ESCIENT:
    case PAGEKIND_IMERGE:
    case PAGEKIND_WMCE:
      return std::make_unique<CNetworkDevicePropPage>(owner, kind);
    case PAGEKIND_LUTRON:
      return std::make_unique<CLutronDeviceSettingsPropPage>(owner);
    case PAGEKIND_LUTRON_SCENES:
      return std::make_unique<CLutronScenesPropPage>(owner);
    case PAGEKIND_LAYOUT:
      return std::make_unique<CLayoutPropPage>(owner);
    case PAGEKIND_WIFI:
      return std::make_unique<CWifiSettingsPropPage>(owner);
    case PAGEKIND_PROJECT:
      return std::make_unique<CProjectPropPage>(owner);
    // An unlisted kind still gets a page, which keeps the later tabs at their positions.
    default:
      return std::make_unique<CPendingPropPage>(owner, kind, "");
  }
}

struct tagSheetLayout {
  const char* title;
  Template tpl;
  std::vector<int> pages;
};

// Rows are found by position, so they must stay in the order of enumSheetKind. Kind 9,
// SHEET_LUTRON, reads the tenth row and gets the label, Lutron and Lutron scenes pages. A row too
// few would leave a null title at the end of the table.
const tagSheetLayout& LayoutOf(int kind) {
  static const tagSheetLayout layouts[SHEET_COUNT] = {
      {"Properties", Template::DEVICE, {PAGEKIND_EMPTY}},
      {"Button Properties",
       Template::BUTTON,
       {PAGEKIND_ACTIONS, PAGEKIND_LABEL, PAGEKIND_APPEARANCE, PAGEKIND_DIMENSIONS}},
      {"Panel Properties",
       Template::PANEL,
       {PAGEKIND_LABEL, PAGEKIND_APPEARANCE, PAGEKIND_DIMENSIONS, PAGEKIND_PANEL_ADVANCED}},
      {"Page Properties", Template::DEVICE, {PAGEKIND_LABEL, PAGEKIND_PAGE_ADVANCED}},
      {"System Properties",
       Template::DEVICE,
       {PAGEKIND_PROJECT, PAGEKIND_HARD_KEYS, PAGEKIND_EXTENDERS, PAGEKIND_CONTROL_PANEL,
        PAGEKIND_WIFI, PAGEKIND_LAYOUT}},
      {"Device Properties",
       Template::DEVICE,
       {PAGEKIND_LABEL, PAGEKIND_DEVICE_SETTINGS, PAGEKIND_HARD_KEYS, PAGEKIND_DEVICE_ADVANCED}},
      {"Button Properties",
       Template::BUTTON,
       {PAGEKIND_LABEL, PAGEKIND_APPEARANCE, PAGEKIND_DIMENSIONS}},
      {"Panel Properties",
       Template::PANEL,
       {PAGEKIND_LABEL, PAGEKIND_APPEARANCE, PAGEKIND_DIMENSIONS}},
      {"Device Properties",
       Template::DEVICE,
       {PAGEKIND_LABEL, PAGEKIND_ESCIENT, PAGEKIND_HARD_KEYS}},
      {"Device Properties",
       Template::DEVICE,
       {PAGEKIND_LABEL, PAGEKIND_LUTRON, PAGEKIND_LUTRON_SCENES}},
      {"Device Properties",
       Template::DEVICE,
       {PAGEKIND_LABEL, PAGEKIND_IMERGE, PAGEKIND_HARD_KEYS}},
      {"Device Properties", Template::DEVICE, {PAGEKIND_LABEL, PAGEKIND_WMCE, PAGEKIND_HARD_KEYS}},
  };
  // A kind outside the table, such as -1 or 12, gets the row of the empty sheet.
  return layouts[kind >= 0 && kind < SHEET_COUNT ? kind : 0];
}

}  // namespace

// Builds every page up front, and a page's index is also its tab index. The first page counts as
// active but is not loaded here; that takes a RefreshActivePage or a page change.
CPropertiesPropSheet::CPropertiesPropSheet(int kind, IPageOwner& owner) : m_kind(kind) {
  const tagSheetLayout& layout = LayoutOf(kind);
  m_title = layout.title;
  for (int pageKind : layout.pages) m_pages.push_back(MakePage(owner, pageKind, kind, layout.tpl));
}

CPropertiesPropSheet::~CPropertiesPropSheet() = default;

CPropertyPage* CPropertiesPropSheet::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return m_pages[static_cast<std::size_t>(index)].get();
}

CPropertyPage* CPropertiesPropSheet::FindPage(int pageKind) const {
  for (const auto& p : m_pages)
    if (p->GetPageKind() == pageKind) return p.get();
  return nullptr;
}

int CPropertiesPropSheet::GetActivePageKind() const {
  CPropertyPage* p = GetActivePage();
  return p ? p->GetPageKind() : PAGEKIND_EMPTY;
}

// A kind this sheet lacks leads to the first page. Asking the Lutron sheet for PAGEKIND_DIMENSIONS
// while its label page is active gives index 0: nothing is left, but the label page is reloaded.
void CPropertiesPropSheet::SetActivePageKind(int pageKind) {
  if (GetActivePage() && GetActivePageKind() == pageKind) return;
  int index = 0;
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[static_cast<std::size_t>(i)]->GetPageKind() == pageKind) index = i;
  SetActivePageIndex(index);
  // Only this path tells the window. A tab chosen in the window enters through SetActivePageIndex
  // and needs no echo.
  if (m_window) m_window->SelectPageIndex(m_active);
}

void CPropertiesPropSheet::SetActivePageIndex(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  if (index != m_active) {
    // The old page is left before m_active changes and before the new page loads, so the new page
    // already sees the edits submitted here.
    if (CPropertyPage* old = GetActivePage()) old->OnKillActive();
    m_active = index;
  }
  // Choosing the active tab again skips the leaving step and goes straight to the reload, which on
  // pages that reset their edits discards typed text.
  RefreshActivePage();
}

void CPropertiesPropSheet::RefreshActivePage() {
  if (CPropertyPage* p = GetActivePage()) p->UpdateFromSelection();
}

// Uses the same hook as a tab switch, but the page stays active and is not reloaded.
void CPropertiesPropSheet::CommitActivePage() {
  if (CPropertyPage* p = GetActivePage()) p->OnKillActive();
}

// Goes through all pages, not just the active one, so no hidden page keeps an edit for objects
// that are gone.
void CPropertiesPropSheet::DropPendingEdits() {
  for (auto& p : m_pages) p->DropPendingEdits();
}

void CPropertiesPropSheet::ForgetObjects() {
  for (auto& p : m_pages) p->Forget();
}

bool CPropertiesPropSheet::ShowsObject(const void* object) const {
  CPropertyPage* p = GetActivePage();
  return p && object && p->ShowsObject(object);
}

// Hidden pages are not told about the command; they catch up through UpdateFromSelection when they
// become active.
bool CPropertiesPropSheet::UpdateFromCommand(CCommand* command) {
  CPropertyPage* p = GetActivePage();
  return p && command && p->UpdateFromCommand(command);
}
