# The device tree in the running editor, started the way the installed
# program starts (see tests/EditorGuiKit.h): its own main, the program
# folder staged, the program's views.
if(TARGET editor_devicetree AND TARGET editor_canvas)
  kp_add_test(NAME test_devicetree_gui SOURCES DeviceTreeGuiTest.cpp GUI COST 120)
  kp_editor_gui_test(test_devicetree_gui registry kp_onscreen_box ${CMAKE_DL_LIBS})
  # The same with the IR code database out of reach.
  kp_add_test(NAME test_devicetree_nodb_gui SOURCES DeviceTreeNoDatabaseGuiTest.cpp GUI COST 30)
  kp_editor_gui_test(test_devicetree_nodb_gui registry ${CMAKE_DL_LIBS})
endif()
