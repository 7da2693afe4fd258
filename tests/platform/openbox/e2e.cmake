include(${PROJECT_SOURCE_DIR}/tests/support/openbox_e2e.cmake)
include(${PROJECT_SOURCE_DIR}/tests/support/twm_e2e.cmake)
set(unmanaged_tests ModalRunsOnTheDesktop.*)
include(${PROJECT_SOURCE_DIR}/tests/support/unmanaged_e2e.cmake)
