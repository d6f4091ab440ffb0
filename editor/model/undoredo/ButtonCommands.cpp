/*
 * Carries out the button edits: each Execute here changes its button through the setters and
 * returns false when it refuses. Image edits swap the kept image with the button's, so a second
 * run undoes the first, while the action edits go forward only. The appearance copy is put
 * together from smaller commands and unwinds them itself when one refuses. A refusal comes before
 * any change or puts back what was changed, so the caller may treat false as nothing done.
 */
#include "ButtonCommands.h"

#include <algorithm>

#include "logbrook/Logbrook.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/ActionProperty.h"
#include "model/datamodel/AliasAction.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/ImageSource.h"

// ---------------------------------------------------------------- colours

tagColor CButtonTextColorCommand::Read() {
  // The two flags together choose one of four colours: m_text false and m_pressed true gives the
  // pressed background.
  if (m_text) return m_pressed ? m_target->GetTextColorPressed() : m_target->GetTextColor();
  return m_pressed ? m_target->GetBackgroundColorPressed() : m_target->GetBackgroundColor();
}

// Has to choose by the same flags as Read, or a colour taken from one property would be put back
// into another.
void CButtonTextColorCommand::Write(const tagColor& v) {
  if (m_text)
    m_pressed ? m_target->SetTextColorPressed(v) : m_target->SetTextColor(v);
  else
    m_pressed ? m_target->SetBackgroundColorPressed(v) : m_target->SetBackgroundColor(v);
}

// ---------------------------------------------------------------- images

CButtonImageCommand::CButtonImageCommand(CButtonElement* button, void* /*context*/,
                                         CImageSource* image, bool pressed, bool skipSizeCheck)
    : CCommand(33037),
      m_button(button),
      m_image(image),
      m_pressed(pressed),
      m_skipSizeCheck(skipSizeCheck) {}

bool CButtonImageCommand::Execute() {
  // Taken before the image changes, because the new image may set the size. If a 100 by 40 button
  // becomes 64 by 64, the first run keeps 100 by 40; undo restores that and keeps 64 by 64 for
  // redo.
  const tagDimension size = m_button->GetStoredDimension();
  if (!m_pressed) {
    CImageSource* previous = m_button->GetImageSource();
    // The first run gives the button an image from outside; later runs hold one the button had
    // before and attach it as it is.
    if (m_imageInModel)
      m_button->AttachImage(m_image);
    else
      m_button->SetImage(m_image);
    // From here the command keeps the replaced image, null if there was none, for the next run.
    m_image = previous;
  } else {
    CImageSource* normal = m_button->GetImageSource();
    // A pressed image may match the normal one in size but not exceed it in either direction:
    // against 80 by 40, an image of 80 by 40 passes and one of 80 by 41 is refused. With either
    // image absent there is nothing to compare.
    if (normal && m_image && !m_skipSizeCheck &&
        (m_image->GetWidth() > normal->GetWidth() || m_image->GetHeight() > normal->GetHeight())) {
      ShowCommandMessage(m_button->GetDataManager(), IDS_PRESSED_IMAGE_TOO_LARGE);
      return false;
    }
    // The size is checked when the user gives the image; swapping back and
    // forth later must never get stuck on it.
    m_skipSizeCheck = true;
    CImageSource* previous = m_button->GetImagePressedSource();
    if (m_imageInModel)
      m_button->AttachImagePressed(m_image);
    else
      m_button->SetImagePressed(m_image);
    m_image = previous;
  }
  m_imageInModel = true;
  // Comes after the image is set, so that the kept size has the last word. The first run has no
  // kept size yet and skips this.
  if (m_sizeKept) m_button->SetDimension(m_size);
  m_size = size;
  m_sizeKept = true;
  return true;
}

// ---------------------------------------------------------------- actions

CButtonActionListCommand::CButtonActionListCommand(CButtonElement* button, void* /*context*/,
                                                   const std::vector<CActionProperty*>& actions,
                                                   bool setLabel, const std::string& label)
    : CCommand(33032), m_button(button), m_actions(actions), m_setLabel(setLabel), m_label(label) {}

CButtonActionListCommand::~CButtonActionListCommand() {
  // Actions never handed to the list are still ours, except those the list
  // already holds (an editor hands over the whole list, old actions too).
  if (m_handedOver) return;
  // The button is asked for its list, so a command that has not handed over its actions must be
  // destroyed before its button.
  CActionListProperty* list = m_button->PeekActionList();
  std::vector<CActionProperty*> freed;
  for (CActionProperty* a : m_actions) {
    if (!a || (list && list->ContainsAction(a))) continue;
    // The same pointer may stand in the vector twice; remembering the freed ones keeps it from
    // being deleted a second time.
    if (std::find(freed.begin(), freed.end(), a) != freed.end()) continue;
    freed.push_back(a);
    delete a;
  }
}

// Works once: after a success the actions belong to the list, and handing them over again is
// refused.
bool CButtonActionListCommand::Execute() {
  if (m_handedOver) return false;
  if (m_button->GetStoredActionType() != ACTIONTYPE_LIST) m_button->SetActionType(ACTIONTYPE_LIST);
  m_button->SetActions(&m_actions);
  m_handedOver = true;
  if (m_setLabel) m_button->SetLabel(m_label);
  return true;
}

CButtonActionListCopyCommand::CButtonActionListCopyCommand(CButtonElement* source,
                                                           CButtonElement* target,
                                                           void* /*context*/)
    : CCommand(33033),
      m_target(target),
      m_actionType(source->GetStoredActionType()),
      m_active(source->IsActiveTaviroScript()),
      m_script(source->GetTaviroScript()),
      m_scriptName(source->GetTaviroScriptName()) {
  // Only what fits the source's action type is read. The list is kept as a pointer, not copied, so
  // the source's list must still exist when Execute runs.
  if (m_actionType == ACTIONTYPE_GID) m_gid = source->GetStoredGid();
  if (m_actionType == ACTIONTYPE_LIST) {
    m_list = source->PeekActionList();
    m_functionId = source->GetFunctionId();
  }
}

bool CButtonActionListCopyCommand::Execute() {
  // An unknown kind is refused before anything changes.
  if (m_actionType != ACTIONTYPE_LIST && m_actionType != ACTIONTYPE_GID) return false;
  m_target->SetActionType(m_actionType);
  if (m_actionType == ACTIONTYPE_GID) {
    // The target's own list is dropped, so that it does not stay behind the GID.
    m_target->DeleteActionList();
    m_target->SetGid(m_gid);
  } else {
    m_target->CopyActionList(m_list);
    m_target->SetFunctionId(m_functionId);
  }
  m_target->SetActiveTaviroScript(m_active);
  m_target->SetTaviroScript(m_script);
  m_target->SetTaviroScriptName(m_scriptName);
  return true;
}

bool CButtonLinkActionCommand::Execute() {
  CDataManager* manager = m_target->GetDataManager();
  int oldType = m_target->GetStoredActionType();
  // The type is switched before the list is fetched, so each refusal below has to put the old type
  // back.
  m_target->SetActionType(ACTIONTYPE_LIST);
  CActionListProperty* list = m_target->GetActionList();
  // Check what could refuse first, so that a refusal changes nothing.
  if (!list || list->GetActionCount() >= list->GetMaxActions()) {
    m_target->SetActionType(oldType);
    return false;
  }
  // A button without a manager gets its alias straight from the factory, with no manager either.
  CAliasAction* alias = manager ? manager->CreateAliasAction()
                                : CDataFactory::GetInstance()->CreateAliasAction(nullptr);
  if (!alias) {
    m_target->SetActionType(oldType);
    return false;
  }
  alias->SetAliasType(ALIAS_BUTTON);
  // The alias refers to the source button itself; none of its actions are copied.
  alias->SetButton(m_source);
  list->AddAction(alias);
  return true;
}

// ---------------------------------------------------------------- appearance

CButtonAppearanceCopyCommand::CButtonAppearanceCopyCommand(CButtonElement* source,
                                                           CButtonElement* target, void* context)
    : CCommand(33034), m_target(target) {
  // The source is read now, so later changes to its colours or font do not reach the copy. Both
  // image parts skip the size check: the pressed image goes on first and would otherwise be
  // measured against the target's old normal image.
  m_parts[PRESSED_IMAGE] = std::make_unique<CButtonImageCommand>(
      target, context, source->GetImagePressedSource(), true, true);
  m_parts[NORMAL_IMAGE] =
      std::make_unique<CButtonImageCommand>(target, context, source->GetImageSource(), false, true);
  m_parts[ALIGNMENT] =
      std::make_unique<CButtonTextAlignmentCommand>(target, context, source->GetTextAlignment());
  m_parts[TEXT_PRESSED] = std::make_unique<CButtonTextColorCommand>(
      target, context, source->GetTextColorPressed(), true, true);
  m_parts[TEXT_RELEASED] = std::make_unique<CButtonTextColorCommand>(
      target, context, source->GetTextColor(), true, false);
  m_parts[BACK_PRESSED] = std::make_unique<CButtonTextColorCommand>(
      target, context, source->GetBackgroundColorPressed(), false, true);
  m_parts[BACK_RELEASED] = std::make_unique<CButtonTextColorCommand>(
      target, context, source->GetBackgroundColor(), false, false);
  m_parts[FONT] = std::make_unique<CButtonTextFontCommand>(target, context, source->GetFont());
  m_parts[TRANSPARENCY] =
      std::make_unique<CButtonTransparencyCommand>(target, context, source->GetTransparency());
}

bool CButtonAppearanceCopyCommand::Execute() {
  static const struct {
    Part part;
    const char* failure;
  } order[] = {
      {PRESSED_IMAGE, "Button Image command could not be executed"},
      {NORMAL_IMAGE, "Button Image command could not be executed"},
      {TRANSPARENCY, "Button Transparency command could not be executed"},
      {ALIGNMENT, "Button Text Alignment command could not be executed"},
      {TEXT_RELEASED, "Button Text Color command could not be executed"},
      {TEXT_PRESSED, "Button Text Color command could not be executed"},
      {BACK_RELEASED, "Button Background Color command could not be executed"},
      {BACK_PRESSED, "Button Background Color command could not be executed"},
      {FONT, "Button Text Font command could not be executed"},
  };
  std::vector<Part> applied;
  bool ok = true;
  for (const auto& step : order) {
    // A failure does not stop the loop, so each part that refuses is logged. Only parts that ran
    // are noted: undoing an image that was not applied would put it on, as its Undo is the same
    // swap.
    if (m_parts[step.part]->Execute()) {
      applied.push_back(step.part);
    } else {
      KP_LOG(4, "CButtonAppearanceCopyCommand::Execute", step.failure);
      ok = false;
    }
  }
  // A refused copy leaves the button as it was: what was applied is undone.
  if (!ok)
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) m_parts[*it]->Undo();
  return ok;
}

// Undoes all nine parts without asking which ran: the history only takes a copy whose Execute
// succeeded, and that needs every part.
bool CButtonAppearanceCopyCommand::Undo() {
  for (Part p : {PRESSED_IMAGE, NORMAL_IMAGE, ALIGNMENT, TEXT_PRESSED, TEXT_RELEASED, BACK_PRESSED,
                 BACK_RELEASED, TRANSPARENCY, FONT})
    m_parts[p]->Undo();
  return true;
}

// Expects Undo to have run before, since an image part run twice in a row would swap back to the
// old image.
bool CButtonAppearanceCopyCommand::Redo() {
  for (Part p : {PRESSED_IMAGE, NORMAL_IMAGE, ALIGNMENT, TEXT_PRESSED, TEXT_RELEASED, BACK_PRESSED,
                 BACK_RELEASED, TRANSPARENCY, FONT})
    m_parts[p]->Redo();
  return true;
}
