#!/bin/bash
# Runs a Windows program of the build under the project's Wine prefix.
source "$(dirname "$0")/env.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run: no DISPLAY (run through scripts/test.sh, which starts Xvfb)" >&2
fi
exec wine "$@"
