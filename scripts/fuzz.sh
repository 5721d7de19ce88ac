#!/bin/bash
# Builds the libFuzzer targets and runs each for a bounded time (FUZZ_SECONDS, 60 by
# default) under ASan and UBSan; fails on any finding.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/build.sh" native-fuzz
seconds="${FUZZ_SECONDS:-60}"
status=0
for f in "$ROOT"/tests/fuzz/*.cpp; do
  name="$(basename "$f" .cpp)"
  corpus="$ROOT/build-native-fuzz/corpus-$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  log="$ROOT/build-native-fuzz/$name.log"
  if (cd "$ROOT/build-native-fuzz" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "./$name" -max_total_time="$seconds" -max_len=70000 -timeout=30 -rss_limit_mb=4096 "$corpus") \
        >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log"
  else
    echo "$name found a fault:"; tail -n 60 "$log"; status=1
  fi
done
exit $status
