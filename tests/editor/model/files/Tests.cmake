# Tests of reading, merging and writing configurations and project files.
kp_add_test(NAME test_model_files
  SOURCES files/ReadWriteTest.cpp files/ProjectFileTest.cpp files/SystemPageTest.cpp
          files/ReaderCorpusTest.cpp files/HandFixturesTest.cpp
  LIBS markweave editor_model PkgConfig::LIBZIP)
if(TARGET test_model_files)
  target_compile_definitions(test_model_files PRIVATE KP_SYSTEMPAGE_CFG="${KP_SYSTEMPAGE_CFG}"
    KP_READER_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/files/reader_corpus"
    KP_HAND_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/files/hand_fixtures"
    KP_MODEL_IMAGES="${CMAKE_CURRENT_SOURCE_DIR}/images")
  add_dependencies(test_model_files systempage_cfg)
endif()

# Saves killed at random moments (a child process per save).
kp_add_test(NAME test_model_kill_save SOURCES files/KillSaveTest.cpp
  LIBS markweave editor_model packrune)
