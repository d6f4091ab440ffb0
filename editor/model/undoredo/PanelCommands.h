// Undoable edits of panels and status fields, the group's position, and the
// two panel composites. Structural commands are in ItemCommands.h.
#pragma once

#include <memory>
#include <string>

#include "ItemCommands.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/PanelElement.h"

// Defines a whole command class that exchanges one property of an element through its getter and
// setter. The description may be an id or a text, since it is passed on to the base unchanged. The
// page serves only GetPage. The expansion ends with its own semicolon, so uses are written without
// one.
#define KP_ITEM_SWAP(Name, Element, Type, hint, desc, getter, setter) \
  class Name : public CSwapCommand<Element, Type> {                   \
   public:                                                            \
    Name(Element* element, CPageElement* page, const Type& value)     \
        : CSwapCommand(desc, element, value), m_page(page) {}         \
    enumUpdateHint GetHint() const override { return hint; }          \
    CPageElement* GetPage() const { return m_page; }                  \
                                                                      \
   protected:                                                         \
    Type Read() override { return m_target->getter(); }               \
    void Write(const Type& v) override { m_target->setter(v); }       \
                                                                      \
   private:                                                           \
    CPageElement* m_page;                                             \
  };

// Expands to a class whose Read returns m_target->GetPosition() and whose Write calls
// m_target->SetPosition(v). The other uses follow the same pattern.
KP_ITEM_SWAP(CPanelPositionCommand, CPanelElement, tagPosition, HINT_PANEL_POSITION, 33088,
             GetPosition, SetPosition)
// The size the panel keeps (an image shows at its own size meanwhile).
KP_ITEM_SWAP(CPanelSizeCommand, CPanelElement, tagDimension, HINT_PANEL_SIZE, 33089,
             GetStoredDimension, SetDimension)
KP_ITEM_SWAP(CPanelLabelCommand, CPanelElement, std::string, HINT_PANEL_LABEL, 33085, GetLabel,
             SetLabel)
KP_ITEM_SWAP(CPanelTextAlignmentCommand, CPanelElement, tagTextAlignment, HINT_PANEL_TEXT_ALIGNMENT,
             33090, GetTextAlignment, SetTextAlignment)
KP_ITEM_SWAP(CPanelTextFontCommand, CPanelElement, tagFont, HINT_PANEL_TEXT_FONT, 33092, GetFont,
             SetFont)
KP_ITEM_SWAP(CPanelTransparencyCommand, CPanelElement, tagTransparency, HINT_PANEL_TRANSPARENCY,
             33093, GetTransparency, SetTransparency)
// Its description stays empty: the menu shows an empty text.
KP_ITEM_SWAP(CPanelTaviroScriptCommand, CPanelElement, std::string, HINT_PANEL_TAVIRO_SCRIPT, "",
             GetTaviroScript, SetTaviroScript)
KP_ITEM_SWAP(CStatusFieldPositionCommand, CStatusFieldElement, tagPosition,
             HINT_STATUS_FIELD_POSITION, 33098, GetPosition, SetPosition)
KP_ITEM_SWAP(CGroupPositionCommand, CGroupElement, tagPosition, HINT_GROUP_POSITION, 33064,
             GetPosition, SetPosition)
#undef KP_ITEM_SWAP

// Text colour, or background colour with its no-fill flag.
class CPanelTextColorCommand : public CCommand {
 public:
  // The page is accepted but not kept. With text set, noFill has no effect on the panel.
  CPanelTextColorCommand(CPanelElement* panel, CPageElement* /*page*/, const tagColor& color,
                         bool text, bool noFill)
      : CCommand(33091), m_panel(panel), m_color(color), m_text(text), m_noFill(noFill) {}
  enumUpdateHint GetHint() const override { return HINT_PANEL_TEXT_COLOR; }
  bool Execute() override;
  // Each run exchanges the stored and the current value, so running again takes the last run back.
  // This holds only while the runs alternate with nothing else changing the colour in between.
  bool Undo() override { return Execute(); }
  bool Redo() override { return Execute(); }
  CPanelElement* GetPanel() const { return m_panel; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_panel;
  }

 private:
  CPanelElement* m_panel;
  // The colour the next run will set: the new one before Execute, the panel's former one after it,
  // and the new one again after Undo.
  tagColor m_color;
  // Fixed at construction and chooses which colour is exchanged. It must not change between runs,
  // or Undo would write a text colour into the background.
  bool m_text;
  // Travels with the background colour; a run on the text colour resets it to false.
  bool m_noFill;
};

// Exchanges the panel's image together with its stored size, so that undo restores both.
class CPanelImageCommand : public CCommand {
 public:
  CPanelImageCommand(CPanelElement* panel, CPageElement* page, CImageSource* image);
  enumUpdateHint GetHint() const override { return HINT_PANEL_IMAGE; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override { return Execute(); }
  CPanelElement* GetPanel() const { return m_panel; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_panel;
  }

 private:
  CPanelElement* m_panel;
  // The image that is not in the panel at the moment: the new one before Execute, the previous one
  // after it. The command does not delete it.
  CImageSource* m_image;
  // The size the panel kept (hidden while an image shows) before the last
  // run, put back with the image by undo and redo.
  bool m_sizeKept = false;
  tagDimension m_size;
  // False only until the first run, which is how Execute tells a new image from one the panel has
  // had before.
  bool m_imageInModel = false;
};

// Copies the look of one panel to another as a single edit made of one command per property.
// Execute either applies all the parts it runs or undoes those that succeeded and returns false.
class CPanelAppearanceCopyCommand : public CCommand {
 public:
  CPanelAppearanceCopyCommand(CPanelElement* source, CPanelElement* target, CPageElement* page);
  enumUpdateHint GetHint() const override { return HINT_PANEL_APPEARANCE_COPIED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override;
  CPanelElement* GetTarget() const { return m_target; }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_target;
  }

 private:
  // Indexes into m_parts, with PART_COUNT as the array size. The order of running is set
  // separately, so a new part needs an entry in the constructor, in the table in Execute and in
  // the lists in Undo and Redo.
  enum Part { IMAGE, ALIGNMENT, TEXT, BACKGROUND, FONT, TRANSPARENCY, PART_COUNT };
  CPanelElement* m_target;
  std::unique_ptr<CCommand> m_parts[PART_COUNT];
  // Read by Execute, Undo and Redo alike, so that the font part is either run in all three or left
  // out of all three.
  bool m_copyFont = true;
};

// A pasted panel put at the back, as one edit.
class CPanelPasteAndReorderCommand : public CCommand {
 public:
  // Both parts get the same panel and page. The reorder part is created here but needs the panel
  // on the page before it can run.
  CPanelPasteAndReorderCommand(CPanelElement* panel, CPageElement* page);
  enumUpdateHint GetHint() const override { return HINT_PANEL_PASTED_AND_REORDERED; }
  bool Execute() override;
  bool Undo() override;
  bool Redo() override;
  // Passed to the paste part alone, which is also the part that answers for the item and the page.
  void OnElementsDeleted(CDeviceElement* d, CPageElement* p, CItemArray* i, CKeyArray* k) override {
    m_paste->OnElementsDeleted(d, p, i, k);
  }
  // The pasted panel and its page.
  CItemElement* GetItem() const { return m_paste->GetItem(); }
  CPageElement* GetPage() const { return m_paste->GetPage(); }
  void Describe(tagCommandFacts& facts) const override {
    CCommand::Describe(facts);
    facts.element = m_paste->GetItem();
    facts.page = m_paste->GetPage();
  }

 private:
  // Runs first and is undone last, because the reorder works on the panel it has put on the page.
  std::unique_ptr<CPanelPasteCommand> m_paste;
  std::unique_ptr<CItemReorderCommand> m_reorder;
};
