# A folder whose desktop tests (support/openbox_e2e.cmake) run with no window manager too: its
# e2e.cmake includes this. Each test runs once more, named with the prefix unmanaged., on a screen
# that no window manager runs on.
gtest_discover_tests(${name}_e2e DISCOVERY_MODE PRE_TEST TEST_PREFIX unmanaged.
                     PROPERTIES ENVIRONMENT TALVO_WINDOW_MANAGER=none LABELS e2e)
