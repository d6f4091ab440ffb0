# Edit commands, the command history and the internal clipboard.
target_sources(editor_model PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ItemCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiSelectionCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../clipboard/Clipboard.cpp
)
