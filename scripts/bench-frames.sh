#!/bin/bash
# Builds the DLL and the host stand-in, writes the sample captures and times the
# lit-model frame with Direct3D: medians of ProcessDList, UpdateScreen and the frame.
#   bench-frames.sh [RUNS] [CAPTURE]: by default 100 runs of the two frames of
#   build/samples/lit_model.n64cap, 200 frames.
set -euo pipefail
source "$(dirname "$0")/env.sh"
RUNS="${1:-100}"
bash "$ROOT/scripts/build.sh" target
BIN="$ROOT/build-target/bin"
SAMPLES="$ROOT/build/samples"
CAPTURE="${2:-$SAMPLES/lit_model.n64cap}"
mkdir -p "$SAMPLES"
trap "wineserver -k; StopXvfb" EXIT
StartXvfb
EnsureWinePrefix
timeout 120 wine "$BIN/make-samples.exe" "$(winepath -w "$SAMPLES")" >/dev/null
run() { timeout 900 wine "$BIN/replay-host.exe" --time "$RUNS" "$(winepath -w "$CAPTURE")" 2>/dev/null |
    grep -E '^(capture|time)'; }
KEY='HKCU\Software\Wine\Direct3D'
echo "== Wine's Direct3D command thread on (presents finish inside later calls)"
run
# Without the command thread each call waits for its own work, so the split holds.
echo "== command thread off"
wine reg add "$KEY" /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1
trap 'wine reg delete "$KEY" /v csmt /f >/dev/null 2>&1; wineserver -k; StopXvfb' EXIT
run
