#!/usr/bin/env bash
# Runs a test program on a desktop of its own: an 800 x 600 screen of an X server in memory (Xvfb),
# managed by openbox, as a user's small screen is; with --no-window-manager first, the same screen
# with no window manager running on it. Listing the tests needs no desktop. Where none can start
# here, the program runs on the offscreen platform, told why in TALVO_NO_DESKTOP, and its tests skip
# with that reason.
set -uo pipefail

managed=1
if [[ ${1:-} == --no-window-manager ]]; then
  managed=0
  shift
fi
program=("$@")
reason=TALVO_NO_DESKTOP
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_screen.sh"

((managed)) && ! command -v openbox >/dev/null && without "openbox is not installed"
start_xvfb 800x600

# openbox runs its start-up command, on its own output, once it manages the screen.
if ((managed)); then
  exec {openbox}< <(exec env XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" \
    openbox --sm-disable --startup "echo managing" 2>"$home/openbox.log")
  pids+=($!)
  while [[ ${line:-} != managing ]]; do
    read -r -t "$bound" -u "$openbox" line ||
      without "openbox did not start: $(tail -n 2 "$home/openbox.log" | tr '\n' ' ')"
  done
fi

# Qt's X11 platform reads the keyboard map through libxkbcommon-x11, which hands strndup names
# that end at the length it gives, not at a terminating zero: allowed, but not under
# AddressSanitizer's strict string checks, which the sanitizer builds turn on.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
QT_QPA_PLATFORM=xcb "${program[@]}"
exit $?
