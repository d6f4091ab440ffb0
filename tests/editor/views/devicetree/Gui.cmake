# The tree window on a display (run under xvfb-run).
if(TARGET editor_devicetree)
  kp_add_test(NAME test_devicetree_gui
    SOURCES DeviceTreeGuiTest.cpp
    LIBS editor_devicetree
    GUI)
endif()
