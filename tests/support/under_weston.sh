#!/usr/bin/env bash
# Runs a test program as a client of a Wayland compositor of its own: weston, its 800 x 600 output
# a window on an X server in memory (Xvfb). weston's headless back end offers no seat, so no
# pointer could reach a client there; on X11 weston takes its pointer from the X server, which the
# tests work through XTest (DISPLAY stays set for them). Listing the tests needs no compositor.
# Where none can start here, the program runs on the offscreen platform, told why in
# TALVO_NO_COMPOSITOR, and its tests skip with that reason.
set -uo pipefail

program=("$@")
for arg in "${program[@]}"; do
  [[ $arg == --gtest_list_tests ]] && exec "${program[@]}"
done

without_compositor() {
  TALVO_NO_COMPOSITOR="$1" QT_QPA_PLATFORM=offscreen "${program[@]}"
  exit $?
}

command -v Xvfb >/dev/null || without_compositor "Xvfb is not installed"
command -v weston >/dev/null || without_compositor "weston is not installed"
# The compositor's sockets live in a runtime folder of the run's own, closed to other users.
home=$(mktemp -d) || without_compositor "no temporary folder for the compositor"
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait
  rm -rf "$home"
}
trap finish EXIT

readonly bound=30

# The X screen is larger than weston's output, which stands at its corner: the pointer can then
# come into the output from outside, as weston must see it do before it follows the pointer.
exec {xvfb}< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$home/xvfb.log")
pids+=($!)
read -r -t "$bound" -u "$xvfb" display ||
  without_compositor "Xvfb did not start: $(tail -n 2 "$home/xvfb.log" | tr '\n' ' ')"
export DISPLAY=":$display"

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
  without_compositor "weston did not start: $(tail -n 2 "$home/weston.log" | tr '\n' ' ')"
export WAYLAND_DISPLAY="$socket"

# Qt takes the next platform in the list when it cannot load one (its Wayland plugin may be
# missing); the tests then skip, telling which platform they found.
QT_QPA_PLATFORM="wayland;offscreen" "${program[@]}"
exit $?
