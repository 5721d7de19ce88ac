#!/bin/bash
# Sets up the machine, builds every configuration and runs every test:
# native unit tests, the same under ASan/UBSan, a bounded fuzzing run, and the Wine
# tests under Xvfb.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" native native-asan target

status=0
echo "== native tests"
(cd "$ROOT/build-native" && ctest -j"$JOBS" --output-on-failure --timeout 300) || status=1
echo "== native tests under AddressSanitizer and UBSan"
(cd "$ROOT/build-native-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -j"$JOBS" --output-on-failure --timeout 600) || status=1

echo "== display-list fuzzing under AddressSanitizer and UBSan"
bash "$ROOT/scripts/fuzz.sh" || status=1

echo "== Wine tests"
trap StopXvfb EXIT
StartXvfb
EnsureWinePrefix
# One at a time: the Wine tests share the registry key and the prefix.
(cd "$ROOT/build-target" && ctest -j1 --output-on-failure --timeout 180) || status=1
StopXvfb
timeout 60 wineserver -k 2>/dev/null || true
exit $status
