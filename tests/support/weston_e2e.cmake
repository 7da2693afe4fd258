# A folder whose end-to-end tests run as clients of a Wayland compositor: its e2e.cmake includes
# this. ctest starts them (and lists them) through support/under_weston.sh, which gives each run a
# weston of its own on an X server in memory, whose pointer the tests work.
target_sources(${name}_e2e PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/Compositor.cpp
                                   ${PROJECT_SOURCE_DIR}/tests/support/Compositor.h)
target_link_libraries(${name}_e2e PRIVATE test_desktop)
set_target_properties(${name}_e2e PROPERTIES
  CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/under_weston.sh)
