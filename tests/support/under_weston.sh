#!/usr/bin/env bash
# Runs a test program as a client of a Wayland compositor of its own: weston, its 800 x 600 output
# a window on an X server in memory (Xvfb). weston's headless back end offers no seat, so no
# pointer could reach a client there; on X11 weston takes its pointer from the X server, which the
# tests work through XTest (DISPLAY stays set for them). Listing the tests needs no compositor.
# Where none can start here, the program runs on the offscreen platform, told why in
# TALVO_NO_COMPOSITOR, and its tests skip with that reason.
set -uo pipefail

program=("$@")
reason=TALVO_NO_COMPOSITOR
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_screen.sh"

command -v weston >/dev/null || without "weston is not installed"
# The X screen is larger than weston's output, which stands at its corner: the pointer can then
# come into the output from outside, as weston must see it do before it follows the pointer.
start_xvfb 1024x768

# A plain desktop: no panel or on-screen keyboard in the tests' way, a background of one colour,
# windows shown and the desktop started with no fading or zooming, and no screen blanking.
cat >"$home/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff203040
startup-animation=none
animation=none
close-animation=none
focus-animation=none
[input-method]
path=
EOF

# The compositor's sockets live in a runtime folder of the run's own, closed to other users.
export XDG_RUNTIME_DIR="$home"
socket=talvo-tests
weston --config="$home/weston.ini" --backend=x11-backend.so --use-pixman \
  --width=800 --height=600 --socket="$socket" >"$home/weston.log" 2>&1 &
weston=$!
pids+=("$weston")
# weston takes clients once its socket stands in the runtime folder.
for ((tenth = 0; tenth < bound * 10; ++tenth)); do
  [[ -S $home/$socket ]] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.1
done
[[ -S $home/$socket ]] ||
  without "weston did not start: $(tail -n 2 "$home/weston.log" | tr '\n' ' ')"
export WAYLAND_DISPLAY="$socket"

# Qt takes the next platform in the list when it cannot load one (its Wayland plugin may be
# missing); the tests then skip, telling which platform they found.
QT_QPA_PLATFORM="wayland;offscreen" "${program[@]}"
exit $?
