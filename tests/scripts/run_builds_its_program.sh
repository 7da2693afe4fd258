#!/usr/bin/env bash
# scripts/run builds the program it starts and nothing else, the Clearpane demo as the two programs.
# The scripts run in a copy of the tree whose cmake, package check and programs only record what
# they are asked to do.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/scripts" "$work/tree/build/bin" "$work/tools"
cp "$source_dir/scripts/run" "$source_dir/scripts/build" "$source_dir/scripts/jobs" "$work/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$work/tree/scripts/deps"
touch "$work/tree/build/build.ninja"
printf '#!/bin/sh\necho "$*" >> "%s/cmake.log"\n' "$work" > "$work/tools/cmake"
for program in tarnwick tallowprobe clearpane-demo; do
  printf '#!/bin/sh\necho %s >> "%s/started.log"\n' "$program" "$work" > "$work/tree/build/bin/$program"
done
chmod +x "$work/tree/scripts/"* "$work/tools/cmake" "$work/tree/build/bin/"*

for program in "" tallowprobe clearpane-demo; do
  # Every core, as on a desk: the job count a shared machine sets is not what is checked here.
  env -u JOBS PATH="$work/tools:$PATH" "$work/tree/scripts/run" $program
done

jobs=$(nproc)
expected_builds="--build build -j $jobs --target tarnwick
--build build -j $jobs --target tallowprobe
--build build -j $jobs --target clearpane-demo"
if [ "$(cat "$work/cmake.log")" != "$expected_builds" ]; then
  echo "builds asked for:"; cat "$work/cmake.log"; exit 1
fi
if [ "$(cat "$work/started.log")" != "$(printf 'tarnwick\ntallowprobe\nclearpane-demo')" ]; then
  echo "programs started:"; cat "$work/started.log"; exit 1
fi
echo "scripts/run builds only the program it starts"
