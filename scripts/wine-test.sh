#!/bin/bash
# Runs a Windows program of the build for ctest. In a run with the shard resources
# (scripts/test.sh) it runs in the shard ctest gave the test: that shard's Wine prefix,
# display and copy of the build's programs. Otherwise as scripts/wine-run.sh.
source "$(dirname "$0")/env.sh"
shard="${CTEST_RESOURCE_GROUP_0_SHARD:-}"
if [ -n "$shard" ]; then
  id="${shard#id:}"
  id="${id%%,*}"
  dir="$SHARDS_DIR/$id"
  if [ ! -d "$dir/prefix" ]; then
    echo "wine-test: shard $id is not set up ($dir)" >&2
    exit 1
  fi
  export WINEPREFIX="$dir/prefix"
  DISPLAY="$(cat "$dir/display")"
  export DISPLAY
  # The shard's own copy of the programs, refreshed from the build when it changed.
  program="$1"
  shift
  cp -up "$(dirname "$program")"/*.exe "$(dirname "$program")"/*.dll "$dir/bin/"
  exec wine "$dir/bin/$(basename "$program")" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "wine-test: no DISPLAY (run through scripts/test.sh, which starts Xvfb)" >&2
fi
exec wine "$@"
