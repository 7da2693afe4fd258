# What the scripts that give a test program a screen of its own share; they source it. The script
# sets `program` (the test program and its arguments) and `reason` (the variable that tells its
# tests why they skip) first. Listing the tests needs no screen.

# Runs the program on the offscreen platform, its tests told why in $reason, and ends.
without() {
  env "$reason=$1" QT_QPA_PLATFORM=offscreen "${program[@]}"
  exit $?
}

for arg in "${program[@]}"; do
  [[ $arg == --gtest_list_tests ]] && exec "${program[@]}"
done

command -v Xvfb >/dev/null || without "Xvfb is not installed"
home=$(mktemp -d) || without "no temporary folder for the screen"
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait
  rm -rf "$home"
}
trap finish EXIT

# Each program started tells on its output when it is ready, read with a bound; its output ends
# if it fails first.
readonly bound=30

# An X server in memory with one screen of the size given (800x600), named in DISPLAY. It chooses
# a free display and writes its number once it takes connections.
start_xvfb() {
  exec {xvfb}< <(exec Xvfb -displayfd 1 -screen 0 "$1x24" -nolisten tcp 2>"$home/xvfb.log")
  pids+=($!)
  read -r -t "$bound" -u "$xvfb" display ||
    without "Xvfb did not start: $(tail -n 2 "$home/xvfb.log" | tr '\n' ' ')"
  export DISPLAY=":$display"
}
