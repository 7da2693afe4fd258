# The USB back end runs against a meter emulated through umockdev, whose preload library the
# test needs: ctest starts it (and lists its tests) under umockdev-wrapper.
pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
target_link_libraries(${name}_e2e PRIVATE PkgConfig::UMOCKDEV)
find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
set_target_properties(${name}_e2e PROPERTIES CROSSCOMPILING_EMULATOR ${UMOCKDEV_WRAPPER})
