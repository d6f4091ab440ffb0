/*
 * Inserts, cuts, deletes, moves and reorders the pages of devices, and reverses each of these
 * edits. Cut, move and reorder look up the page's absolute index before they touch it, and their
 * undo puts the page back at that index, so Execute has to run first. Insert and cut also hand
 * ownership to and fro: the command owns the page while it is out of the device and gives it up
 * once the device has taken it.
 */
#include "PageCommands.h"

namespace {

// A page out of its device belongs to no device, so that a device (the same
// or another) can take it back.
void TakeOut(CDeviceElement* device, CPageElement* page, bool notify) {
  device->RemovePage(page, notify);
  page->SetParentDevice(nullptr);
}

}  // namespace

bool CPageInsertCommand::Execute() {
  // A negative result means the device refused the page. Ownership is given up only after this
  // check, so a refused page still belongs to the command.
  if (m_device->InsertPageAfter(m_page.Get(), m_after) < 0) return false;
  m_page.SetOwns(false);
  return true;
}

bool CPageInsertCommand::Undo() {
  CPageElement* page = m_page.Get();
  // Asked before anything changes: a refusal leaves the page in its device and the ownership flag
  // as it was.
  if (!ConfirmJumpWarning(page->GetDataManager(), nullptr, page, nullptr)) return false;
  TakeOut(m_device, page, true);
  m_page.SetOwns(true);
  return true;
}

bool CPageCutCommand::Execute() {
  CPageElement* page = m_page.Get();
  // Both lookups come before the removal, while the device still has the page. Undo inserts at the
  // absolute index.
  m_absolute = m_device->GetPageIndex(page, true);
  m_counted = m_device->GetPageIndex(page, false);
  if (m_absolute == -1 || m_counted == -1 || page->IsDeleted()) return false;
  if (!ConfirmJumpWarning(page->GetDataManager(), nullptr, page, nullptr)) return false;
  TakeOut(m_device, page, true);
  m_page.SetOwns(true);
  return true;
}

bool CPageCutCommand::Undo() {
  if (m_absolute == -1) return false;
  if (m_device->InsertPage(m_page.Get(), m_absolute, true) < 0) return false;
  m_page.SetOwns(false);
  return true;
}

bool CPageDeleteCommand::Execute() {
  if (!ConfirmJumpWarning(m_page->GetDataManager(), nullptr, m_page, nullptr)) return false;
  m_device->DeletePage(m_page);
  return true;
}

bool CPageDeleteCommand::Undo() {
  m_device->UndeletePage(m_page);
  return true;
}

bool CPageMoveCommand::Execute() {
  m_oldAbsolute = m_oldDevice->GetPageIndex(m_page, true);
  m_oldCounted = m_oldDevice->GetPageIndex(m_page, false);
  if (m_oldAbsolute == -1 || m_oldCounted == -1 || m_page->IsDeleted()) return false;
  // Taken out without notification, because an insertion into one of the two devices follows at
  // once.
  TakeOut(m_oldDevice, m_page, false);
  if (m_newDevice->InsertPageAfter(m_page, m_after) < 0) {
    // The new device does not take the page: it goes back where it was.
    m_oldDevice->InsertPage(m_page, m_oldAbsolute, true);
    return false;
  }
  m_newAbsolute = m_newDevice->GetPageIndex(m_page, true);
  m_newCounted = m_newDevice->GetPageIndex(m_page, false);
  return true;
}

bool CPageMoveCommand::Undo() {
  if (m_oldAbsolute == -1 || m_page->IsDeleted()) return false;
  TakeOut(m_newDevice, m_page, false);
  m_oldDevice->InsertPage(m_page, m_oldAbsolute, true);
  return true;
}

bool CPageReorderCommand::Execute() {
  m_oldAbsolute = m_device->GetPageIndex(m_page, true);
  m_oldCounted = m_device->GetPageIndex(m_page, false);
  if (m_oldAbsolute == -1 || m_oldCounted == -1 || m_page->IsDeleted()) return false;
  m_device->MovePageAfter(m_page, m_target);
  // Read after the move, so that Redo can go straight to the result. With old index 1 and new
  // index 3, Undo moves the page to 1 and Redo to 3.
  m_newAbsolute = m_device->GetPageIndex(m_page, true);
  m_newCounted = m_device->GetPageIndex(m_page, false);
  return true;
}

bool CPageReorderCommand::Undo() {
  if (m_oldAbsolute == -1 || m_page->IsDeleted()) return false;
  m_device->MovePage(m_page, m_oldAbsolute, true);
  return true;
}

bool CPageReorderCommand::Redo() {
  m_device->MovePage(m_page, m_newAbsolute, true);
  return true;
}
