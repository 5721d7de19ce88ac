#!/bin/bash
# The main job: sets up the machine, builds the DLL and the host stand-in, writes
# the sample captures and plays them through the DLL once with each API; frames
# land as PNG files in OUT/opengl and OUT/direct3d. The frames of an earlier run,
# "<name>-<number>.png" directly in those two folders, are removed first; nothing
# else in OUT is touched.
set -euo pipefail
source "$(dirname "$0")/env.sh"
OUT="${1:-$ROOT/build/frames}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" target
BIN="$ROOT/build-target/bin"
SAMPLES="$ROOT/build/samples"
mkdir -p "$SAMPLES" "$OUT/opengl" "$OUT/direct3d"
# A screenshot takes the first number its name has free, so old frames would push
# this run's numbers up and the two folders apart.
for api in opengl direct3d; do
  find "$OUT/$api" -maxdepth 1 -type f -regextype posix-extended \
       -iregex '.*/[^/]+-[0-9]+\.png' -delete
done
trap StopXvfb EXIT
StartXvfb
EnsureWinePrefix
timeout 120 wine "$BIN/make-samples.exe" "$(winepath -w "$SAMPLES")"
captures=()
for f in "$SAMPLES"/*.n64cap; do captures+=("$(winepath -w "$f")"); done
# The DLL reads its game database from the working folder.
cd "$BIN"
# OpenGL with the automatic combiner choice, then Direct3D (the default it leaves behind).
timeout 600 wine "$BIN/replay-host.exe" --set RenderEngine=0 --set OpenGLRenderSetting=0 \
  --out "$(winepath -w "$OUT/opengl")" "${captures[@]}"
timeout 600 wine "$BIN/replay-host.exe" --set RenderEngine=9 \
  --out "$(winepath -w "$OUT/direct3d")" "${captures[@]}"
for api in direct3d opengl; do
  echo "frames written to $OUT/$api:"
  ls -1 "$OUT/$api" | grep -i '\.png$' || echo "(none)"
done
