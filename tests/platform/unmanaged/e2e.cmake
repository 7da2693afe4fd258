# Windows on an X server that no window manager runs on: support/under_openbox.sh starts one.
target_link_libraries(${name}_e2e PRIVATE test_desktop)
set_target_properties(${name}_e2e PROPERTIES CROSSCOMPILING_EMULATOR
  "${PROJECT_SOURCE_DIR}/tests/support/under_openbox.sh;--no-window-manager")
