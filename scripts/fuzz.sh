#!/bin/bash
# Builds the libFuzzer targets (tests/fuzz/*.cpp) and runs them side by side, each for a
# bounded time (FUZZ_SECONDS, 60 by default) under ASan and UBSan; fails on any finding.
# Seeds in tests/fuzz/corpus/<target>/ are read as well, and the display-list fuzzer gets
# one seed per frame of the scene captures (made by make-display-list-seeds); the memory
# limit holds a target to flat memory.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/build.sh" native-fuzz >/dev/null
seconds="${FUZZ_SECONDS:-60}"
sceneSeeds="$ROOT/build-native-fuzz/seeds-display_list_fuzzer"
rm -rf "$sceneSeeds" && mkdir -p "$sceneSeeds"
"$ROOT/build-native-fuzz/make-display-list-seeds" "$sceneSeeds" >/dev/null
names=()
pids=()
for f in "$ROOT"/tests/fuzz/*.cpp; do
  name="$(basename "$f" .cpp)"
  corpus="$ROOT/build-native-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$ROOT/tests/fuzz/corpus/$name" ] && seeds=("$ROOT/tests/fuzz/corpus/$name")
  case "$name" in
    game_database_fuzzer) maxLength=4096 ;;
    # The 32-byte header and the 64 KiB RDRAM window: room for a whole scene.
    display_list_fuzzer) maxLength=65568; seeds+=("$sceneSeeds") ;;
    *) maxLength=70000 ;;
  esac
  echo "== $name for ${seconds}s"
  log="$ROOT/build-native-fuzz/$name.log"
  (cd "$ROOT/build-native-fuzz" && ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64 UBSAN_OPTIONS=print_stacktrace=1 \
     exec "./$name" -max_total_time="$seconds" -max_len="$maxLength" -timeout=30 \
       -rss_limit_mb=1024 -print_final_stats=1 "$corpus" "${seeds[@]}") >"$log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
status=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  log="$ROOT/build-native-fuzz/$name.log"
  if wait "${pids[$i]}"; then
    echo "$name: $(grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")," \
         "peak $(grep -oE 'peak_rss_mb: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?') MB"
  else
    echo "$name found a fault:"; tail -n 60 "$log"; status=1
  fi
done
exit $status
