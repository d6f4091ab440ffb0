// How the page canvas follows the document: the change notices broadcast
// after each command, undo and redo (pages close when their page or device
// goes, titles follow renames, moved items and pages follow the move, the
// settings hints reload), and the activation of its project window. The
// reaction to each hint and the end of an update are decided in
// CanvasDecisions.
#pragma once

class CCommand;
class CPageView;

class CPageUpdates {
 public:
  explicit CPageUpdates(CPageView& view) : m_view(view) {}

  void OnDocumentUpdate(void* sender, int hint, void* object);
  void OnActivateView(bool activate, bool otherIsEditorView);

 private:
  void ApplyMoveCommand(CCommand* command);
  bool ApplyToPages(CCommand* command);
  void SweepRemovedPages(bool& changed);

  CPageView& m_view;
};
