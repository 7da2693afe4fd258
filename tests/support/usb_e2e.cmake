# A folder whose end-to-end tests reach the meter through the real USB back end, on a bus that
# umockdev emulates: its e2e.cmake includes this. The tests need umockdev's preload library, so
# ctest starts them (and lists them) under umockdev-wrapper.
target_link_libraries(${name}_e2e PRIVATE test_usb_emulation)
set_target_properties(${name}_e2e PROPERTIES CROSSCOMPILING_EMULATOR ${UMOCKDEV_WRAPPER})
