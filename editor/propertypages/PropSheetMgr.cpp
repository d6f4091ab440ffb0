#include "PropSheetMgr.h"

#include "misc/EditorRegistry.h"
#include "model/undoredo/UpdateHint.h"

namespace {
CPropSheetMgr* g_instance = nullptr;
}

CPropSheetMgr* CPropSheetMgr::GetInstance() {
  if (!g_instance) g_instance = new CPropSheetMgr();
  return g_instance;
}

bool CPropSheetMgr::HasInstance() { return g_instance != nullptr; }

void CPropSheetMgr::DestroyInstance() {
  if (!g_instance) return;
  CEditorRegistry::SetRegistryValue("Property Position X",
                                    static_cast<std::uint32_t>(g_instance->m_x));
  CEditorRegistry::SetRegistryValue("Property Position Y",
                                    static_cast<std::uint32_t>(g_instance->m_y));
  delete g_instance;
  g_instance = nullptr;
}

CPropSheetMgr::CPropSheetMgr() {
  m_x = static_cast<int>(CEditorRegistry::GetRegistryValue("Property Position X"));
  m_y = static_cast<int>(CEditorRegistry::GetRegistryValue("Property Position Y"));
}

CPropSheetMgr::~CPropSheetMgr() {
  for (CPropertiesPropSheet*& s : m_sheets) {
    delete s;
    s = nullptr;
  }
}

void CPropSheetMgr::CreateSheets() {
  if (m_created) return;
  for (int kind = 0; kind < 12; ++kind) m_sheets[kind] = new CPropertiesPropSheet(kind);
  m_created = true;
}

void CPropSheetMgr::Show(bool show) {
  if (!m_created || show == m_visible) return;
  m_visible = show;
  if (show)
    UpdatePropertySheet();
  else
    m_current = nullptr;
}

void CPropSheetMgr::SetActiveView(void* view, int kind) {
  if (!m_created || view == m_activeView) return;
  m_activeView = view;
  m_activeKind = kind;
  UpdatePropertySheet();
}

void CPropSheetMgr::UpdatePropertySheet() {
  if (!m_created || !m_visible) return;
  // Until the views report their selection, the empty sheet stands for it.
  m_current = m_sheets[0];
  m_current->ReloadActivePage();
}

void CPropSheetMgr::SetActivePage(int pageKind) {
  if (m_current) m_current->SetActivePageKind(pageKind);
}

void CPropSheetMgr::SetFocusToSheet() {}

void CPropSheetMgr::OnUpdate(void* sender, int hint, void* /*object*/) {
  ++m_updates;
  m_lastHint = hint;
  if (!sender && hint == HINT_NONE && m_activeView) {
    // A closing document: its views go, so nothing may stay recorded.
    m_activeView = nullptr;
    m_activeKind = 0;
  }
  if (m_current && m_visible) m_current->ReloadActivePage();
}

void CPropSheetMgr::PreviewLabelText(const std::string& text) { m_preview = text; }
