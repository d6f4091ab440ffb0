# Tests of the edit commands, the history and the internal clipboard.
kp_add_test(NAME test_model_commands
  SOURCES commands/HistoryTest.cpp commands/UpdateHintTest.cpp commands/StructureTest.cpp commands/ClipboardTest.cpp commands/EditTest.cpp
          commands/OwnershipTest.cpp commands/ReferenceIndexTest.cpp commands/UndoRestoresTest.cpp
  LIBS markweave editor_model)
# Random sequences of edits of every family, undone and redone, compared as
# the writer saves them.
kp_add_test(NAME test_model_history_random SOURCES commands/RandomHistoryTest.cpp
  LIBS markweave editor_model)
