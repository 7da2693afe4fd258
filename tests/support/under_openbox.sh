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
for arg in "${program[@]}"; do
  [[ $arg == --gtest_list_tests ]] && exec "${program[@]}"
done

without_desktop() {
  TALVO_NO_DESKTOP="$1" QT_QPA_PLATFORM=offscreen "${program[@]}"
  exit $?
}

command -v Xvfb >/dev/null || without_desktop "Xvfb is not installed"
((managed)) && ! command -v openbox >/dev/null && without_desktop "openbox is not installed"
home=$(mktemp -d) || without_desktop "no temporary folder for the desktop"
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait
  rm -rf "$home"
}
trap finish EXIT

# Each tells on its output when it is ready, read with a bound; its output ends if it fails first.
readonly bound=30

# The server chooses a free display and writes its number once it takes connections.
exec {xvfb}< <(exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>"$home/xvfb.log")
pids+=($!)
read -r -t "$bound" -u "$xvfb" display ||
  without_desktop "Xvfb did not start: $(tail -n 2 "$home/xvfb.log" | tr '\n' ' ')"
export DISPLAY=":$display"

# openbox runs its start-up command, on its own output, once it manages the screen.
if ((managed)); then
  exec {openbox}< <(exec env XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" \
    openbox --sm-disable --startup "echo managing" 2>"$home/openbox.log")
  pids+=($!)
  while [[ ${line:-} != managing ]]; do
    read -r -t "$bound" -u "$openbox" line ||
      without_desktop "openbox did not start: $(tail -n 2 "$home/openbox.log" | tr '\n' ' ')"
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
