#!/bin/bash
# StopXvfb after a program that opened a window: no Wine process may still hold the
# display when Xvfb goes (each would print "X connection to :N broken").
#   stop_xvfb_test.sh BUILD_TARGET_DIR
set -uo pipefail
source "$(dirname "$0")/../../scripts/env.sh"
BIN="$1/bin"
log="$(mktemp)"
(
  StartXvfb || exit 1
  EnsureWinePrefix
  # A test that opens a Direct3D device in a window of its own, then ends.
  timeout 120 wine "$BIN/wine_tests.exe" \
    --gtest_filter=Direct3DContextTest.OpensInTheHostWindowClearsAndPresents >/dev/null
  StopXvfb
  # Whatever still ran has had its say once the wineserver is gone.
  timeout 60 wineserver -w
) >"$log" 2>&1
rc=$?
status=0
if [ $rc -ne 0 ]; then
  echo "stop_xvfb_test: the run failed ($rc)"
  status=1
fi
if grep -q 'X connection to' "$log"; then
  echo "stop_xvfb_test: a Wine process lost the display:"
  status=1
fi
[ $status -eq 0 ] && echo "stop_xvfb_test: passed" || cat "$log"
rm -f "$log"
exit $status
