include(${PROJECT_SOURCE_DIR}/tests/support/weston_e2e.cmake)
