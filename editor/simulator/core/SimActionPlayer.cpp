#include "SimActionPlayer.h"

#include <algorithm>
#include <chrono>

#include "PageList.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/KeyElement.h"
#include "model/datamodel/PageElement.h"

CSimActionPlayer::CSimActionPlayer(ISimPlayerView& view, ISimPoster& poster, CPageList& history)
    : m_view(view), m_history(history), m_handOver(poster) {}

CSimActionPlayer::~CSimActionPlayer() { Abort(); }

bool CSimActionPlayer::Run(CActionListProperty* list) {
  if (!list || list->GetActionCount() == 0) return false;
  if (m_running.load()) return false;
  {
    std::lock_guard<std::mutex> lock(m_abortMutex);
    if (m_abort) return false;
  }
  // The previous worker has handed over its end; it only returns now.
  if (m_worker.joinable()) m_worker.join();
  m_running = true;
  m_view.OnRunStarted();
  m_worker = std::thread([this, list] {
    Play(list);
    // The end is noted on the user-interface thread, before a click there
    // can find the player still busy.
    m_handOver.Send([this] {
      m_running = false;
      m_view.OnRunEnded();
    });
  });
  return true;
}

void CSimActionPlayer::Abort() {
  {
    std::lock_guard<std::mutex> lock(m_abortMutex);
    m_abort = true;
  }
  m_abortChanged.notify_all();
  // A worker waiting for the screen must not wait for this thread, which
  // is about to join it.
  m_handOver.Close();
  if (m_worker.joinable()) m_worker.join();
  m_running = false;
}

bool CSimActionPlayer::Aborted() {
  std::lock_guard<std::mutex> lock(m_abortMutex);
  return m_abort;
}

void CSimActionPlayer::Wait(int milliseconds) {
  if (milliseconds <= 0) return;
  std::unique_lock<std::mutex> lock(m_abortMutex);
  m_abortChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_abort; });
}

void CSimActionPlayer::Jump(CPageElement* page, bool push) {
  if (!page || page == m_view.GetCurrentPage()) return;
  if (push) m_history.Push(page);
  // Each page stays a moment before the next action, so that a list of
  // jumps shows every page it passes.
  if (m_handOver.Send([this, page] { m_view.OnJump(page); })) Wait(JUMP_PAUSE_MS);
}

CKeyElement* CSimActionPlayer::ResolveKey(CKeyElement* key) {
  if (!key || !key->IsPunchThrough()) return key;
  // A punched-through key plays the system device's key of that code.
  CPageElement* systemPage = m_view.GetSystemPage();
  CDeviceElement* system = systemPage ? systemPage->GetParentDevice() : nullptr;
  if (!system && key->GetDataManager()) system = key->GetDataManager()->GetSystemDevicePtr();
  return system ? system->FindKey(key->GetKeyId()) : nullptr;
}

void CSimActionPlayer::PlayAlias(CAliasAction* alias) {
  CActionListProperty* list = nullptr;
  switch (alias->GetAliasType()) {
    case ALIAS_JUMP: {
      CPageElement* page = alias->GetTargetPage();
      if (page && !page->IsDeleted()) Jump(page, true);
      return;
    }
    case ALIAS_BUTTON:
      // Peek: reading must not create a list on this thread.
      if (CButtonElement* button = alias->GetButton()) list = button->PeekActionList();
      break;
    case ALIAS_KEY:
      if (CKeyElement* key = ResolveKey(alias->GetKey())) list = key->PeekActionList();
      break;
    default:
      return;
  }
  if (list && std::find(m_guard.begin(), m_guard.end(), list) == m_guard.end()) Play(list);
}

void CSimActionPlayer::PlaySpecial(int code) {
  switch (code) {
    case SIM_SPECIAL_HOME:
      Jump(m_view.GetHomePage(), true);
      break;
    case SIM_SPECIAL_BROWSE_BACKWARD:
      if (CPageElement* page = m_history.Back()) Jump(page, false);
      break;
    case SIM_SPECIAL_BROWSE_FORWARD:
      if (CPageElement* page = m_history.Forward()) Jump(page, false);
      break;
    case SIM_SPECIAL_PAGE_UP:
      Jump(m_view.GetPreviousPage(m_view.GetCurrentPage()), true);
      break;
    case SIM_SPECIAL_PAGE_DOWN:
      Jump(m_view.GetNextPage(m_view.GetCurrentPage()), true);
      break;
    default:
      break;
  }
}

void CSimActionPlayer::Play(CActionListProperty* list) {
  if (!list) return;
  m_guard.push_back(list);
  for (int i = 0; i < list->GetActionCount() && !Aborted(); ++i) {
    CActionProperty* action = list->GetAction(i);
    if (!action) continue;
    switch (action->GetKind()) {
      case ACTION_DELAY:
        Wait(static_cast<CDelayAction*>(action)->GetDelay());
        break;
      case ACTION_ALIAS:
        PlayAlias(static_cast<CAliasAction*>(action));
        break;
      case ACTION_SPECIAL:
        PlaySpecial(static_cast<CSpecialAction*>(action)->GetSpecialTypeCode());
        break;
      default:
        // Sent out of the remote: nothing to show.
        break;
    }
  }
  m_guard.erase(std::find(m_guard.begin(), m_guard.end(), list));
}
