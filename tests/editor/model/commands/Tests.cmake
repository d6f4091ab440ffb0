# Tests of the edit commands, the history and the internal clipboard.
kp_add_test(NAME test_model_commands
  SOURCES commands/HistoryTest.cpp commands/UpdateHintTest.cpp commands/StructureTest.cpp commands/ClipboardTest.cpp commands/EditTest.cpp
          commands/OwnershipTest.cpp commands/ReferenceIndexTest.cpp commands/UndoRestoresTest.cpp
  LIBS markweave editor_model)
