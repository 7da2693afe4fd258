# A folder whose end-to-end tests run on a desktop under a window manager: its e2e.cmake includes
# this. ctest starts them (and lists them) through support/under_openbox.sh, which gives each run
# an X server in memory managed by openbox.
target_link_libraries(${name}_e2e PRIVATE test_desktop)
set_target_properties(${name}_e2e PROPERTIES
  CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/under_openbox.sh)
