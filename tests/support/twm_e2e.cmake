# A folder whose desktop tests (support/openbox_e2e.cmake) run under twm too, a window manager that
# frames windows but tells nothing of itself or of their frames: its e2e.cmake includes this. Each
# test runs a second time, named with the prefix twm., on a screen that twm manages.
gtest_discover_tests(${name}_e2e DISCOVERY_MODE PRE_TEST TEST_PREFIX twm.
                     PROPERTIES ENVIRONMENT TALVO_WINDOW_MANAGER=twm LABELS e2e)
