/*
 * Turns each change notice into a reaction, lets that reaction close, select or update shown pages
 * through the view, and records in one flag whether anything changed. Reactions that do not return
 * early meet in a common ending, which uses the flag to decide on the background, the properties,
 * the inactive selection and the repaint. Pages are judged by the state of the configuration after
 * the command, so a notice must come once the command has been done or undone. Activation follows
 * a similar pattern: a decision is taken first, then its steps are carried out in a fixed order.
 */
#include "PageUpdates.h"

#include <algorithm>
#include <vector>

#include "PageView.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/PageCommands.h"
#include "viewmodel/widgets/PageWidget.h"

namespace {

// The device that holds the page in the configuration, or none when the
// page or its device is gone (deleted, cut, or never inserted).
bool IsPageStillInConfiguration(CDataManager* manager, CDeviceElement* device, CPageElement* page) {
  if (!device || !page || page->IsDeleted() || device->IsDeleted()) return false;
  if (page->GetParentDevice() != device) return false;
  if (device->GetPageIndex(page, false) < 0) return false;
  // Without a manager, the link between page and device is all that can be checked, and it has
  // held up to here.
  if (!manager) return true;
  // The system device, and the home device below, count as present by identity, whatever index the
  // manager reports for them.
  if (device == manager->GetSystemDevicePtr()) return true;
  return manager->GetDeviceIndex(device, false) >= 0 || device == manager->GetHomeDevicePtr();
}

}  // namespace

void CPageUpdates::OnDocumentUpdate(void* sender, int hint, void* object) {
  // The sender is an untyped pointer, so the view is cast to the same base that SubmitCommand
  // passes when it broadcasts. The address of that base can differ from the address of the view
  // object.
  if (canvas::IsUpdateIgnored(sender, static_cast<IDocumentView*>(&m_view), hint)) return;
  auto* command = static_cast<CCommand*>(object);
  bool changed = false;
  const canvas::eHintReaction reaction = canvas::GetHintReaction(hint);
  switch (reaction) {
    case canvas::eHintReaction::IGNORE_HINT:
      // Leaves without the common ending, so a pending background refresh is not tried either.
      return;
    case canvas::eHintReaction::ITEM_MOVE:
      if (command) {
        ApplyMoveCommand(command);
        changed = true;
      }
      break;
    case canvas::eHintReaction::CLOSE_DEVICE_WHEN_DONE:
      // The hint alone does not start a sweep: the command must be of a matching type and have run
      // in the direction that removes something. Undoing a delete puts the device back, and no
      // page is opened for it here.
      if (command &&
          (dynamic_cast<CDeviceCutCommand*>(command) ||
           dynamic_cast<CDeviceDeleteCommand*>(command)) &&
          canvas::SweepsPagesAfter(reaction, command->IsUndone()))
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::CLOSE_DEVICE_WHEN_UNDONE:
      if (command && dynamic_cast<CDeviceInsertCommand*>(command) &&
          canvas::SweepsPagesAfter(reaction, command->IsUndone()))
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::DEVICE_LABEL:
      if (auto* label = dynamic_cast<CDeviceLabelCommand*>(command)) {
        for (int i = 0; i < m_view.GetPageCount(); ++i) {
          CPageWidget* page = m_view.GetPageWidget(i);
          if (page->GetDevice() == label->GetTarget()) {
            page->OnElementNotify(hint);
            changed = true;
          }
        }
      }
      break;
    case canvas::eHintReaction::CLOSE_PAGE_WHEN_DONE:
      if (command &&
          (dynamic_cast<CPageCutCommand*>(command) || dynamic_cast<CPageDeleteCommand*>(command)) &&
          canvas::SweepsPagesAfter(reaction, command->IsUndone()))
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::CLOSE_PAGE_WHEN_UNDONE:
      if (command && dynamic_cast<CPageInsertCommand*>(command) &&
          canvas::SweepsPagesAfter(reaction, command->IsUndone()))
        SweepRemovedPages(changed);
      break;
    case canvas::eHintReaction::PAGE_MOVED:
      if (command && dynamic_cast<CPageMoveCommand*>(command)) {
        // The shown page whose device no longer holds it is the moved one.
        for (int i = 0; i < m_view.GetPageCount(); ++i) {
          CPageWidget* page = m_view.GetPageWidget(i);
          if (page->GetPage()->GetParentDevice() == page->GetDevice()) continue;
          page->OnPageMoved(command);
          if (i != m_view.GetCurrentPage()) m_view.SelectPage(i, true);
          changed = true;
        }
      }
      break;
    case canvas::eHintReaction::GRID_SETTINGS:
      m_view.LoadGridSettings();
      m_view.Repaint(true);
      changed = true;
      break;
    case canvas::eHintReaction::ACTION_ICON_SETTINGS:
      m_view.LoadActionIconSettings();
      m_view.Repaint(true);
      changed = true;
      break;
    case canvas::eHintReaction::OFFER_TO_PAGES:
      // The first page that accepts the command ends the search, unlike a move, which is offered
      // to every shown page.
      if (command) changed = ApplyToPages(command);
      break;
  }
  // Decided after the switch, so the current page is the one left after any closing or selecting
  // above.
  const canvas::tagUpdateEnd end =
      canvas::DecideUpdateEnd(changed, m_view.IsRefreshPending(), m_view.HasKeyboardFocus(),
                              m_view.GetCurrentPage() >= 0);
  if (end.refreshBackground) m_view.RefreshSystemBackground();
  // The background refresh comes before this exit and so happens even when the rest of the ending
  // is skipped.
  if (end.finish) return;
  if (end.updateProperties) m_view.UpdateProperties();
  if (end.drawInactive) {
    if (CPageWidget* page = m_view.GetCurrentPageWidget()) page->SetSelectionInactive(true);
  }
  if (end.repaint) m_view.Repaint();
}

// Checks the shown pages against the configuration instead of asking the command what it removed,
// so one pass covers a device with several pages on show. The flag is only ever raised here, never
// cleared.
void CPageUpdates::SweepRemovedPages(bool& changed) {
  CDataManager* manager = m_view.GetDataManager();
  if (m_view.ClosePagesWhere([manager](CPageWidget* page) {
        return !IsPageStillInConfiguration(manager, page->GetDevice(), page->GetPage());
      }))
    changed = true;
}

void CPageUpdates::ApplyMoveCommand(CCommand* command) {
  // The source and the target page each follow the move; the one that
  // holds the moved items afterwards selects them.
  std::vector<int> taken;
  // No early exit: both the source and the target page have to see the command to update their
  // contents.
  for (int i = 0; i < m_view.GetPageCount(); ++i)
    if (m_view.GetPageWidget(i)->OnCommand(command)) taken.push_back(i);
  int holder = -1, other = -1;
  // With pages 1 and 3 taken and a selection only on page 3, other becomes 1 and holder 3. If both
  // have a selection, the lower index becomes the holder.
  for (int i : taken) {
    if (holder < 0 && m_view.GetPageWidget(i)->GetSelectedWidget())
      holder = i;
    else if (other < 0)
      other = i;
  }
  // When no taken page has a selection, the first one counts as the holder: page 2 alone gives
  // holder 2 and other -1.
  if (holder < 0 && other >= 0) std::swap(holder, other);
  const bool undone = command->IsUndone();
  // After an undo the items are back on the source page, so the holder is the source; otherwise it
  // is the target. In the example above, doing the move gives source 1 and target 3. A side that
  // is not on show stays -1.
  const int source = undone ? holder : other;
  const int target = undone ? other : holder;
  const int chosen = canvas::ChoosePageAfterMove(undone, source, target, m_view.GetCurrentPage());
  if (chosen >= 0) m_view.SelectPage(chosen, true);
}

bool CPageUpdates::ApplyToPages(CCommand* command) {
  for (int i = 0; i < m_view.GetPageCount(); ++i) {
    if (m_view.GetPageWidget(i)->OnCommand(command)) {
      if (i != m_view.GetCurrentPage()) m_view.SelectPage(i, true);
      return true;
    }
  }
  return false;
}

void CPageUpdates::OnActivateView(bool activate, bool otherIsEditorView) {
  const canvas::tagActivation a =
      canvas::DecideActivation(activate, m_view.GetCurrentPage() >= 0, otherIsEditorView);
  // A keyboard move in progress is committed before the selection is redrawn, and the current page
  // is read only afterwards.
  if (a.commitKeyboardMove) m_view.CommitKeyboardMove();
  CPageWidget* page = m_view.GetCurrentPageWidget();
  if (a.drawActive && page) page->SetSelectionInactive(false);
  if (a.drawInactive && page) page->SetSelectionInactive(true);
  if (a.repaint) m_view.Repaint();
  if (a.showStatus && page) page->ShowInStatusBar();
  if (a.clearStatus) {
    // Another of the editor's views took the keyboard and has already
    // named its own selection in the kind pane (this runs after its
    // handlers): only the panes the canvas alone fills are emptied.
    m_view.ShowPositionInStatusBar(0, 0, 0, 0, true);
    m_view.ForgetStatusText();
  }
  // From here on ActivateAsView finds the canvas already active and does not call this method
  // again until another view takes over.
  if (a.setActiveView)
    GetEditorServices()->SetActivePropertyView(&m_view, IPropertySelectionView::VIEWKIND_CANVAS);
}
