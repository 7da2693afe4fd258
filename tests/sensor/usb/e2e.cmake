include(${PROJECT_SOURCE_DIR}/tests/support/usb_e2e.cmake)
