#!/bin/bash
# The main job: sets up the machine, builds the DLL and the host stand-in, writes
# the sample captures and plays them through the DLL; frames land as PNG files.
set -euo pipefail
source "$(dirname "$0")/env.sh"
OUT="${1:-$ROOT/build/frames}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" target
BIN="$ROOT/build-target/bin"
SAMPLES="$ROOT/build/samples"
mkdir -p "$SAMPLES" "$OUT"
trap StopXvfb EXIT
StartXvfb
EnsureWinePrefix
timeout 120 wine "$BIN/make-samples.exe" "$(winepath -w "$SAMPLES")"
captures=()
for f in "$SAMPLES"/*.n64cap; do captures+=("$(winepath -w "$f")"); done
timeout 600 wine "$BIN/replay-host.exe" --out "$(winepath -w "$OUT")" "${captures[@]}"
echo "frames written to $OUT:"
ls -1 "$OUT" | grep -i '\.png$' || echo "(none)"
