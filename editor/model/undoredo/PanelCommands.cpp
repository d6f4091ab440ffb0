/*
 * Applies colours, images, a whole copied appearance and a paste to the back to panels. The colour
 * and image commands work by exchange: each run puts the stored value into the panel and keeps
 * what it found, so the same code does, undoes and redoes. The two composites are built from such
 * smaller commands, and when one part refuses, they undo the parts that had already run before
 * they report failure.
 */
#include "PanelCommands.h"

#include <vector>

#include "logbrook/Logbrook.h"
#include "model/datamodel/ImageSource.h"

bool CPanelTextColorCommand::Execute() {
  if (m_text) {
    // Only the colour is exchanged here; the no-fill flag belongs to the background and is not
    // written to the panel.
    tagColor current = m_panel->GetTextColor();
    m_panel->SetTextColor(m_color);
    m_color = current;
    m_noFill = false;
    return true;
  }
  // Colour and flag are both read before either is written, so the stored pair is the state before
  // this run. If the panel is red and filled and the command holds blue with no fill, the command
  // holds red and filled afterwards.
  tagColor current = m_panel->GetBackgroundColor();
  bool noFill = m_panel->IsNoFill();
  m_panel->SetBackgroundColor(m_color);
  m_panel->SetNoFill(m_noFill);
  m_color = current;
  m_noFill = noFill;
  return true;
}

CPanelImageCommand::CPanelImageCommand(CPanelElement* panel, CPageElement* /*page*/,
                                       CImageSource* image)
    : CCommand(33083), m_panel(panel), m_image(image) {}

bool CPanelImageCommand::Execute() {
  // Read before the image changes, so that it is the size that belongs to the previous image.
  const tagDimension size = m_panel->GetStoredDimension();
  CImageSource* previous = m_panel->GetImageSource();
  // The first run brings in a new image with SetImage. From then on m_image is one the panel had
  // before, and it is attached again instead.
  if (m_imageInModel)
    m_panel->AttachImage(m_image);
  else
    m_panel->SetImage(m_image);
  m_image = previous;
  m_imageInModel = true;
  // Skipped on the first run, which has no size to restore yet. With a stored size of 80 by 40,
  // Execute keeps it and Undo sets it again.
  if (m_sizeKept) m_panel->SetDimension(m_size);
  m_size = size;
  m_sizeKept = true;
  return true;
}

bool CPanelImageCommand::Undo() { return Execute(); }

CPanelAppearanceCopyCommand::CPanelAppearanceCopyCommand(CPanelElement* source,
                                                         CPanelElement* target, CPageElement* page)
    : CCommand(33080), m_target(target) {
  // Each part takes its value from the source here. The source itself is not kept, so Execute does
  // not look at it again.
  m_parts[IMAGE] = std::make_unique<CPanelImageCommand>(target, page, source->GetImageSource());
  m_parts[ALIGNMENT] =
      std::make_unique<CPanelTextAlignmentCommand>(target, page, source->GetTextAlignment());
  m_parts[TEXT] = std::make_unique<CPanelTextColorCommand>(target, page, source->GetTextColor(),
                                                           true, target->IsNoFill());
  m_parts[BACKGROUND] = std::make_unique<CPanelTextColorCommand>(
      target, page, source->GetBackgroundColor(), false, source->IsNoFill());
  m_parts[FONT] = std::make_unique<CPanelTextFontCommand>(target, page, source->GetFont());
  m_parts[TRANSPARENCY] =
      std::make_unique<CPanelTransparencyCommand>(target, page, source->GetTransparency());
}

bool CPanelAppearanceCopyCommand::Execute() {
  static const struct {
    Part part;
    const char* failure;
  } order[] = {
      {IMAGE, "Panel Image command could not be executed"},
      {TRANSPARENCY, "Panel Transparency command could not be executed"},
      {ALIGNMENT, "Panel Text Alignment command could not be executed"},
      {TEXT, "Panel Text Color command could not be executed"},
      {BACKGROUND, "Panel Background Color command could not be executed"},
      {FONT, "Panel Text Font command could not be executed"},
  };
  std::vector<Part> applied;
  bool ok = true;
  // A failure does not end the loop, so every refusing part is logged. If only TEXT refuses,
  // BACKGROUND and FONT still run, and the roll-back then goes FONT, BACKGROUND, ALIGNMENT,
  // TRANSPARENCY, IMAGE.
  for (const auto& step : order) {
    if (step.part == FONT && !m_copyFont) continue;
    if (m_parts[step.part]->Execute()) {
      applied.push_back(step.part);
    } else {
      KP_LOG(4, "CPanelAppearanceCopyCommand::Execute", step.failure);
      ok = false;
    }
  }
  // A refused copy leaves the panel as it was.
  if (!ok)
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) m_parts[*it]->Undo();
  return ok;
}

bool CPanelAppearanceCopyCommand::Undo() {
  for (Part p : {IMAGE, ALIGNMENT, TEXT, BACKGROUND, TRANSPARENCY}) m_parts[p]->Undo();
  // Tied to the same flag as in Execute: undoing a part that did not run would write its stored
  // font into the panel.
  if (m_copyFont) m_parts[FONT]->Undo();
  return true;
}

bool CPanelAppearanceCopyCommand::Redo() {
  for (Part p : {IMAGE, ALIGNMENT, TEXT, BACKGROUND, TRANSPARENCY}) m_parts[p]->Redo();
  if (m_copyFont) m_parts[FONT]->Redo();
  return true;
}

CPanelPasteAndReorderCommand::CPanelPasteAndReorderCommand(CPanelElement* panel, CPageElement* page)
    : CCommand(33087),
      m_paste(std::make_unique<CPanelPasteCommand>(panel, page)),
      m_reorder(std::make_unique<CItemReorderCommand>(panel, page,
                                                      CItemReorderCommand::REORDER_TO_BACK)) {}

bool CPanelPasteAndReorderCommand::Execute() {
  bool pasted = m_paste->Execute();
  if (!pasted) {
    KP_LOG(4, "CPanelPasteAndReorderCommand::Execute", "Panel Paste command could not be executed");
    return false;
  }
  if (!m_reorder->Execute()) {
    KP_LOG(4, "CPanelPasteAndReorderCommand::Execute",
           "Panel Reorder command could not be executed");
    // Without this, a failed command would leave the pasted panel on the page.
    m_paste->Undo();
    return false;
  }
  return true;
}

bool CPanelPasteAndReorderCommand::Undo() {
  // The reverse of the order in Execute: the panel's place is restored while it is still on the
  // page.
  m_reorder->Undo();
  m_paste->Undo();
  return true;
}

bool CPanelPasteAndReorderCommand::Redo() {
  m_paste->Redo();
  m_reorder->Redo();
  return true;
}
