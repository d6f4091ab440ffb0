# Reading, merging and writing a configuration, and project files.
target_sources(editor_model PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DataManagerFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectFile.cpp)
target_link_libraries(editor_model PUBLIC packrune)

# The hidden system configuration is generated at build time through the
# same builder and writer as every project.
if(TARGET markweave)
  add_executable(kp_systempage_gen ${CMAKE_CURRENT_LIST_DIR}/../tools/SystemPageGen.cpp)
  kp_warnings(kp_systempage_gen)
  target_link_libraries(kp_systempage_gen PRIVATE markweave editor_model)
  set(KP_SYSTEMPAGE_CFG ${CMAKE_BINARY_DIR}/data/SystemPage.cfg CACHE INTERNAL "")
  add_custom_command(OUTPUT ${KP_SYSTEMPAGE_CFG}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 $<TARGET_FILE:kp_systempage_gen> ${KP_SYSTEMPAGE_CFG}
    DEPENDS kp_systempage_gen
    COMMENT "Generating SystemPage.cfg")
  add_custom_target(systempage_cfg ALL DEPENDS ${KP_SYSTEMPAGE_CFG})
endif()
if(TARGET systempage_cfg)
  install(FILES ${KP_SYSTEMPAGE_CFG} DESTINATION share/kelvora-plus)
endif()
