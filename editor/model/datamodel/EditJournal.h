// What the configuration's removal notices did while one edit ran: actions
// taken out of the lists that refer to what went, and the extender
// references dropped with a removed extender. The edit keeps the journal;
// undoing the edit puts everything back where it was, so that an undo or a
// redo restores exactly what the other took away.
#pragma once

#include <vector>

class CActionListProperty;
class CActionProperty;
class CDataElement;
class CDeviceElement;
class CExtenderElement;

class CEditJournal {
 public:
  CEditJournal() = default;
  // Frees the actions still set aside.
  ~CEditJournal();
  CEditJournal(const CEditJournal&) = delete;
  CEditJournal& operator=(const CEditJournal&) = delete;

  bool IsEmpty() const { return m_entries.empty(); }

  // The action stood at `index` in the list of `owner` (a button or a key)
  // and was taken out; the journal keeps it, set aside (it holds no counted
  // reference meanwhile).
  void NoteActionSetAside(CDataElement* owner, int index, CActionProperty* action);
  // The action in the list of `owner` let go of its extender.
  void NoteActionExtenderDropped(CDataElement* owner, CActionProperty* action,
                                 CExtenderElement* extender);
  // The device let go of its extender.
  void NoteDeviceExtenderDropped(CDeviceElement* device, CExtenderElement* extender);

  // Puts everything back, the last change first; the journal is empty
  // afterwards. An owner whose list is gone meanwhile (replaced by an edit
  // that cannot be undone) gets nothing back: its actions are freed.
  void Revert();

 private:
  enum class EKind { ACTION_SET_ASIDE, ACTION_EXTENDER, DEVICE_EXTENDER };
  struct tagEntry {
    EKind kind;
    CDataElement* owner = nullptr;
    int index = -1;
    // Set aside: the action, owned by the journal. Extender dropped: the
    // action's object id (the action stays in its list, where edits that
    // cannot be undone may free it, so it is looked up again by id).
    CActionProperty* action = nullptr;
    int actionId = 0;
    CExtenderElement* extender = nullptr;
  };
  static CActionListProperty* ListOf(CDataElement* owner);
  std::vector<tagEntry> m_entries;
};
