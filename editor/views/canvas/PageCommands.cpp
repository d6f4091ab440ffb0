/*
 * Runs the canvas commands for a page view. An id is looked up in the command table and tested
 * against the state of the current page; it then either acts on the view directly or, as a page
 * action, runs after the pending keyboard move is committed. Changes to the page's items become
 * command objects, built by the page widget or here, and go through the view's SubmitCommand.
 * Elements made for an insert or paste belong to this code until a command takes them, so the
 * paths that build no command delete them.
 */
#include "PageCommands.h"

#include <wx/utils.h>

#include <cstdint>

#include "PageView.h"
#include "misc/EditorRegistry.h"
#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "model/undoredo/Command.h"
#include "model/undoredo/ItemCommands.h"
#include "services/PropertyPageKinds.h"
#include "viewmodel/widgets/PageWidget.h"

using canvas::eCommandAction;
using canvas::eSelectionKind;
using canvas::tagCanvasCommand;

namespace {

// A multiple selection is itself one widget with its own type, so a single pointer is enough to
// describe any selection.
eSelectionKind SelectionKindOf(const CWidget* selected) {
  if (!selected) return eSelectionKind::NONE;
  switch (selected->GetWidgetType()) {
    case WIDGET_BUTTON:
      return eSelectionKind::BUTTON;
    case WIDGET_PANEL:
      return eSelectionKind::PANEL;
    case WIDGET_GROUP:
      return eSelectionKind::GROUP;
    case WIDGET_STATUSFIELD:
      return eSelectionKind::STATUSFIELD;
    case WIDGET_MULSEL:
      return eSelectionKind::MULTIPLE;
    default:
      return eSelectionKind::OTHER;
  }
}

// The enable rules' questions, answered from the view's current page.
class CViewCommandState : public canvas::ICommandState {
 public:
  // The page and the selection are read once, here, so an object answers for that moment only and
  // must not be kept across a command that can change either. m_selected is initialised from
  // m_page, so m_page has to stay declared before it.
  explicit CViewCommandState(const CPageView& view)
      : m_view(view),
        m_page(view.GetCurrentPageWidget()),
        m_selected(m_page ? m_page->GetSelectedWidget() : nullptr) {}

  bool HasPage() const override { return m_page != nullptr; }
  int GetProductCode() const override {
    return m_view.GetDocument() ? m_view.GetDocument()->GetProductCode() : 0;
  }
  int GetPageCount() const override { return m_view.GetPageCount(); }
  int GetPageType() const override { return m_page ? m_page->GetPage()->GetPageType() : 0; }
  eSelectionKind GetSelectionKind() const override { return SelectionKindOf(m_selected); }
  bool CanAddItem(int elementType) const override {
    return m_page && m_page->GetPage()->CanAddItem(elementType);
  }
  // A content code of 0, also used when there is no data manager, answers false without asking the
  // page.
  bool CanPasteClipboard() const override {
    CDataManager* manager = m_view.GetDataManager();
    const int clip = manager ? manager->GetClipboardContent() : 0;
    return m_page && clip != 0 && m_page->CanPaste(clip);
  }
  bool CanBringForward() const override { return m_page && m_page->CanBringForward(); }
  bool CanSendBackward() const override { return m_page && m_page->CanSendBackward(); }
  bool IsSelectedCentred(int kind) const override {
    return m_page && m_page->IsSelectedCentred(kind);
  }
  bool IsMultiSelection() const override { return m_page && m_page->IsMultiSelection(); }
  // The group command is built only to learn whether one is possible and is then dropped without
  // being run. Since this serves an enable check, building it must leave the page and its
  // selection unchanged.
  bool CanGroup() const override { return m_page && m_page->MakeGroupCommand() != nullptr; }
  bool CanSelectAll() const override { return m_page && m_page->CanSelectAll(); }
  // For a button, kind 1 asks for the pressed picture and any other kind for the normal one; a
  // panel answers for kind 0 only. The selection kind is tested first because the casts depend on
  // it, and it also rules out a null selection.
  bool HasSelectedPicture(int kind) const override {
    switch (GetSelectionKind()) {
      case eSelectionKind::BUTTON: {
        auto* button = static_cast<CButtonElement*>(m_selected->GetElement());
        return kind == 1 ? button->GetImagePressedSource() != nullptr
                         : button->GetImageSource() != nullptr;
      }
      case eSelectionKind::PANEL:
        return kind == 0 &&
               static_cast<CPanelElement*>(m_selected->GetElement())->GetImageSource() != nullptr;
      default:
        return false;
    }
  }
  int GetSelectedSystemObject() const override {
    if (GetSelectionKind() != eSelectionKind::BUTTON) return 0;
    return static_cast<CButtonElement*>(m_selected->GetElement())->GetSystemObject();
  }
  int GetSelectedGid() const override {
    if (GetSelectionKind() != eSelectionKind::BUTTON) return 0;
    return static_cast<CButtonElement*>(m_selected->GetElement())->GetStoredGid().gid;
  }
  int GetZoomIndex() const override { return m_view.GetZoomIndex(); }

 private:
  const CPageView& m_view;
  CPageWidget* m_page;
  CWidget* m_selected;
};

}  // namespace

// A new state object is built for each query, so the answer follows the selection as it is now.
bool CPageCommands::IsEnabled(int id) const {
  return canvas::IsCanvasCommandEnabled(id, CViewCommandState(m_view));
}

bool CPageCommands::IsChecked(int id) const {
  return canvas::IsCanvasCommandChecked(id, CViewCommandState(m_view));
}

// The enable rule is tested again here, so an id that arrives without passing through a menu is
// held to the same rule. False means that the id is unknown, disabled or could not be carried out.
bool CPageCommands::Run(int id) {
  const tagCanvasCommand* command = canvas::FindCanvasCommand(id);
  if (!command || !IsEnabled(id)) return false;
  if (!canvas::IsPageAction(command->action)) return RunAction(*command);
  // Commands on the current page's selection see the keyboard move first.
  m_view.CommitKeyboardMove();
  // The page is looked up after the commit, because the commit can submit a command and the view
  // may react to it. RunPageAction uses the page without a null test and relies on this check.
  if (!m_view.GetCurrentPageWidget()) return false;
  return RunPageAction(*command);
}

// These actions can be reached without a current page, so the branches that use one test for it
// themselves.
bool CPageCommands::RunAction(const tagCanvasCommand& command) {
  switch (command.action) {
    case eCommandAction::ZOOM:
      m_view.SetZoomIndex(command.argument);
      return true;
    case eCommandAction::SIMULATOR: {
      // From the page shown; without one, from the document's start page.
      CPageWidget* current = m_view.GetCurrentPageWidget();
      GetEditorServices()->RunSimulator(m_view.GetDocument(), current ? current->GetPage() : nullptr);
      return true;
    }
    case eCommandAction::ZOOM_STEP:
      m_view.SetZoomIndex(canvas::GetSteppedZoomIndex(m_view.GetZoomIndex(), command.argument));
      return true;
    case eCommandAction::CLOSE_ALL_PAGES:
      m_view.CloseAllPages();
      // A current page that is still not negative means that a page stayed open, and then its
      // status bar text is left alone.
      if (m_view.GetCurrentPage() < 0) {
        m_view.ShowPositionInStatusBar(0, 0, 0, 0, true);
        m_view.ShowTextInStatusBar("");
      }
      return true;
    case eCommandAction::TOGGLE_ACTION_ICONS: {
      const std::uint32_t mask = CEditorRegistry::GetRegistryValue("Show Button Icons");
      // Only bit 0 is flipped and the other bits survive: 5 becomes 4, and 4 becomes 5. The value
      // is stored before the notification so that a listener reading it back gets the new setting.
      CEditorRegistry::SetRegistryValue("Show Button Icons", mask ^ 1u);
      GetEditorServices()->NotifyActionIconSettingsChanged();
      return true;
    }
    case eCommandAction::EDIT_ACTIONS:
      GetEditorServices()->ShowProperties(true);
      GetEditorServices()->SetActivePropertyPage(PAGEKIND_LABEL);
      GetEditorServices()->FocusPropertySheet();
      return true;
    case eCommandAction::SHOW_PROPERTIES:
      TogglePropertiesWindow();
      return true;
    case eCommandAction::SELECT_NEXT:
    case eCommandAction::SELECT_PREVIOUS:
    case eCommandAction::SELECT_NEXT_WRAPPING:
    case eCommandAction::SELECT_ALL:
    case eCommandAction::SELECT_NONE:
      return SelectionCommand(command.action);
    default:
      return false;
  }
}

bool CPageCommands::RunPageAction(const tagCanvasCommand& command) {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  const int argument = command.argument;
  switch (command.action) {
    case eCommandAction::CUT: {
      // The command is built before the clipboard is touched, so a cut that is not possible leaves
      // the old clipboard content in place. The copy comes before the submit because it reads the
      // elements while they are still on the page.
      std::unique_ptr<CCommand> cut = page->MakeCutCommand();
      if (!cut) return false;
      CopySelectionToClipboard();
      return m_view.SubmitCommand(std::move(cut), true, true);
    }
    case eCommandAction::COPY:
      return CopySelectionToClipboard();
    case eCommandAction::PASTE:
      return PasteFromClipboard();
    case eCommandAction::DELETE_SELECTION:
      return m_view.SubmitCommand(page->MakeDeleteCommand(), true, true);
    case eCommandAction::INSERT_BUTTON:
      return InsertDefault(true);
    case eCommandAction::INSERT_PANEL:
      return InsertDefault(false);
    case eCommandAction::INSERT_TEMPLATE:
      return InsertFromTemplate(argument);
    case eCommandAction::REORDER:
      return m_view.SubmitCommand(page->MakeReorderCommand(argument), true, false);
    case eCommandAction::ALIGN:
      return m_view.SubmitCommand(page->MakeCentreCommand(argument), true, false);
    case eCommandAction::GROUP:
      return m_view.SubmitCommand(page->MakeGroupCommand(), true, true);
    case eCommandAction::UNGROUP:
      return m_view.SubmitCommand(page->MakeUngroupCommand(), true, true);
    case eCommandAction::INSERT_PICTURE:
      return InsertImageFromFile(argument);
    case eCommandAction::SAVE_PICTURE:
      return SaveSelectedPicture(argument);
    default:
      return false;
  }
}

bool CPageCommands::SelectionCommand(eCommandAction action) {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  if (!page) return false;
  // Pending edits are committed while the old selection is still in place, before the switch below
  // replaces it.
  m_view.CommitPendingEdits();
  bool changed = false;
  switch (action) {
    case eCommandAction::SELECT_NEXT:
      changed = page->SelectNext();
      break;
    case eCommandAction::SELECT_PREVIOUS:
      changed = page->SelectPrevious();
      break;
    case eCommandAction::SELECT_NEXT_WRAPPING:
      changed = page->SelectNextWrapping();
      break;
    case eCommandAction::SELECT_ALL:
      changed = page->SelectAll();
      break;
    case eCommandAction::SELECT_NONE:
      changed = page->SelectWidget(nullptr);
      break;
    default:
      return false;
  }
  // An unchanged selection, such as a repeated select-all, costs no repaint. The command still
  // counts as handled, so the result is true either way.
  if (changed) {
    m_view.Repaint();
    m_view.UpdateProperties();
  }
  return true;
}

// A single element and a multiple selection take different clipboard calls, so one selected item
// is stored as itself and not as a selection of one. The vector is local, so its address is good
// for the duration of the call only.
bool CPageCommands::CopySelectionToClipboard() {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  CDataManager* manager = m_view.GetDataManager();
  if (!page || !manager) return false;
  std::vector<CDataElement*> elements;
  page->GetSelectedElements(elements);
  if (elements.empty()) return false;
  if (elements.size() == 1)
    manager->CopyToClipboard(elements.front());
  else
    manager->CopySelectionToClipboard(&elements);
  return true;
}

bool CPageCommands::PasteFromClipboard() {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  CDataManager* manager = m_view.GetDataManager();
  if (!page || !manager) return false;
  const int kind = manager->GetClipboardContent();
  // Only items, groups and multiple selections paste onto a page.
  if (kind < 11 || kind > 19) return false;
  // The collection's elements are new objects that this method has to hand to a command or delete
  // one by one.
  std::unique_ptr<CObjectCollection<CDataElement>> replicas = manager->PasteFromClipboard();
  if (!replicas) return false;
  std::vector<CItemElement*> items;
  for (int i = 0; i < replicas->GetSize(); ++i) {
    CDataElement* e = replicas->GetAt(i);
    const int type = e ? e->GetElementType() : 0;
    // The range test needs the item types from ELEMENT_BUTTON to ELEMENT_GROUP to stay contiguous.
    // A null entry gets type 0 and is left out.
    if (type >= ELEMENT_BUTTON && type <= ELEMENT_GROUP)
      items.push_back(static_cast<CItemElement*>(e));
  }
  // The paste is all or nothing: if one of three replicas is not an item, two items face a size of
  // three, no command is built and all three are deleted.
  std::unique_ptr<CCommand> command = items.size() == static_cast<std::size_t>(replicas->GetSize())
                                          ? page->MakePasteCommand(items)
                                          : nullptr;
  // A null result from MakePasteCommand has to mean that it took over none of the items, since
  // they are deleted here.
  if (!command) {
    for (int i = 0; i < replicas->GetSize(); ++i) delete replicas->GetAt(i);
    return false;
  }
  return m_view.SubmitCommand(std::move(command), true, true);
}

bool CPageCommands::InsertDefault(bool button) {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  IViewDocument* document = m_view.GetDocument();
  if (!page || !document) return false;
  CPageElement* pageElement = page->GetPage();
  std::unique_ptr<CCommand> command;
  if (button) {
    // The busy cursor lasts to the end of this block, so it covers creating the button but not
    // submitting the command.
    wxBusyCursor wait;
    CButtonElement* element = document->CreateDefaultButton();
    if (!element) return false;
    // The position is set before the command exists, so the item is already in its place when it
    // is inserted.
    element->SetPosition(page->GetInsertPos());
    command = std::make_unique<CButtonInsertCommand>(element, pageElement);
  } else {
    CPanelElement* element = document->CreateDefaultPanel();
    if (!element) return false;
    element->SetPosition(page->GetInsertPos());
    command = std::make_unique<CPanelInsertCommand>(element, pageElement);
  }
  if (!m_view.SubmitCommand(std::move(command), false, true)) return false;
  // The insert position moves on only after a successful insert, so a refused one does not use up
  // a place.
  page->AdvanceInsertPos();
  return true;
}

// The item keeps the position it was created with; unlike InsertDefault, this neither reads nor
// advances the page's insert position.
bool CPageCommands::InsertFromTemplate(int templateId) {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  IViewDocument* document = m_view.GetDocument();
  if (!page || !document) return false;
  CDataElement* element = document->CreateItemFromTemplate(templateId);
  if (!element) return false;
  CPageElement* pageElement = page->GetPage();
  std::unique_ptr<CCommand> command;
  auto* item = static_cast<CItemElement*>(element);
  switch (element->GetElementType()) {
    case ELEMENT_BUTTON:
      command = std::make_unique<CButtonInsertCommand>(item, pageElement);
      break;
    case ELEMENT_PANEL:
      command = std::make_unique<CPanelInsertCommand>(item, pageElement);
      break;
    case ELEMENT_STATUSFIELD:
      command = std::make_unique<CStatusFieldInsertCommand>(item, pageElement);
      break;
    default:
      // No command has taken the element on this path, so it is deleted here.
      delete element;
      return false;
  }
  return m_view.SubmitCommand(std::move(command), false, true);
}

// The kind matters for buttons only, where 1 selects the pressed picture and any other value the
// normal one. A panel has a single picture, so its kind is ignored.
bool CPageCommands::SaveSelectedPicture(int kind) {
  CPageWidget* page = m_view.GetCurrentPageWidget();
  CWidget* selected = page ? page->GetSelectedWidget() : nullptr;
  CDataElement* element = selected ? selected->GetElement() : nullptr;
  if (!element) return false;
  if (selected->GetWidgetType() == WIDGET_PANEL)
    return SaveImageToFile(static_cast<CPanelElement*>(element)->GetImageSource());
  auto* button = static_cast<CButtonElement*>(element);
  return SaveImageToFile(kind == 1 ? button->GetImagePressedSource() : button->GetImageSource());
}
