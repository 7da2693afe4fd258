# A folder whose desktop tests (support/openbox_e2e.cmake) run with no window manager too: its
# e2e.cmake includes this. Each test runs once more, named with the prefix unmanaged., on a screen
# that no window manager runs on. A folder only some of whose tests hold there names them first in
# `unmanaged_tests`, a GoogleTest filter.
set(only)
if(DEFINED unmanaged_tests)
  set(only TEST_FILTER ${unmanaged_tests})
  unset(unmanaged_tests)
endif()
gtest_discover_tests(${name}_e2e DISCOVERY_MODE PRE_TEST TEST_PREFIX unmanaged. ${only}
                     PROPERTIES ENVIRONMENT TALVO_WINDOW_MANAGER=none LABELS e2e)
