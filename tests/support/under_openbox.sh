#!/usr/bin/env bash
# Runs a test program on a desktop of its own: an 800 x 600 screen of an X server in memory (Xvfb),
# managed by openbox, as a user's small screen is; with TALVO_WINDOW_MANAGER=twm, managed by twm,
# which frames windows but tells nothing of itself or of their frames (no EWMH); with
# TALVO_WINDOW_MANAGER=none, or --no-window-manager first, the same screen with no window manager
# running on it. The program
# finds the name of the window manager in TALVO_WINDOW_MANAGER, unset where none runs. Listing the
# tests needs no desktop. Where none can start here, the program runs on the offscreen platform,
# told why in TALVO_NO_DESKTOP, and its tests skip with that reason.
set -uo pipefail

manager=${TALVO_WINDOW_MANAGER:-openbox}
unset TALVO_WINDOW_MANAGER
[[ $manager == none ]] && manager=
if [[ ${1:-} == --no-window-manager ]]; then
  manager=
  shift
fi
case $manager in
  '' | openbox | twm) ;;
  *) echo "under_openbox.sh: no desktop with the window manager $manager" >&2; exit 2 ;;
esac
program=("$@")
reason=TALVO_NO_DESKTOP
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_screen.sh"

[[ -n $manager ]] && ! command -v "$manager" >/dev/null && without "$manager is not installed"
start_xvfb 800x600

# openbox runs its start-up command, on its own output, once it manages the screen.
if [[ $manager == openbox ]]; then
  exec {openbox}< <(exec env XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" \
    openbox --sm-disable --startup "echo managing" 2>"$home/openbox.log")
  pids+=($!)
  while [[ ${line:-} != managing ]]; do
    read -r -t "$bound" -u "$openbox" line ||
      without "openbox did not start: $(tail -n 2 "$home/openbox.log" | tr '\n' ' ')"
  done
fi

# twm tells no one when it manages the screen: the program waits until it does. Left to itself,
# twm has the user drag out every window whose place no one gave and ignores a place only the
# program gave: here it places the first itself and keeps the second. As in its own configuration,
# a dialog gets a title bar as any window does. Its fonts are the one every X server has.
if [[ $manager == twm ]]; then
  cat >"$home/twmrc" <<'EOF'
RandomPlacement
UsePPosition "on"
DecorateTransients
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
EOF
  twm -f "$home/twmrc" >"$home/twm.log" 2>&1 &
  pids+=($!)
fi
[[ -n $manager ]] && export TALVO_WINDOW_MANAGER=$manager

# Qt's X11 platform reads the keyboard map through libxkbcommon-x11, which hands strndup names
# that end at the length it gives, not at a terminating zero: allowed, but not under
# AddressSanitizer's strict string checks, which the sanitizer builds turn on.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
QT_QPA_PLATFORM=xcb "${program[@]}"
exit $?
