/*
 * Ties a page to the selection's document and runs its commands on that document's history.
 * TakeDocument remembers both pointers, Forget clears them and Submit refuses to run without them,
 * so a page has to take the document before it submits. Refused commands are logged, and
 * successful ones are broadcast to the views.
 */
#include "PropertyPage.h"

#include "logbrook/Logbrook.h"
#include "model/undoredo/Command.h"
#include "services/host/ViewHost.h"

CPropertyPage::CPropertyPage(IPageOwner& owner, int pageKind, const char* title)
    : m_owner(owner), m_kind(pageKind), m_title(title) {}

void CPropertyPage::Forget() {
  m_document = nullptr;
  m_history = nullptr;
}

void CPropertyPage::TakeDocument() {
  m_document = m_owner.GetSelectionDocument();
  m_history = m_document ? m_document->GetCommandHistory() : nullptr;
}

bool CPropertyPage::Submit(std::unique_ptr<CCommand> command, const char* className,
                           const char* method) {
  if (!command) return false;
  if (!m_history || !m_document) {
    KP_LOG(4, method, std::string(className) + " submit failed");
    return false;
  }
  // The move below leaves command null, so the address is kept for the broadcast.
  CCommand* raw = command.get();
  tagExecuteResult result = m_history->ExecuteCommand(std::move(command), true);
  if (!result) {
    KP_LOG(4, method, std::string(className) + " submit failed");
    return false;
  }
  // The history owns it now (recorded), or hands it back to go after the
  // broadcast.
  if (result.command) raw = result.command.get();
  m_document->UpdateAllViewsAndProperties(m_owner.GetBroadcastSender(), raw->GetHint(),
                                          static_cast<void*>(raw));
  return true;
}
