#!/bin/bash
# Sets up the machine, builds every configuration and runs every test:
# native unit tests, the same under ASan/UBSan, a bounded fuzzing run, and the Wine
# tests under Xvfb, in parallel shards, with the fuzzing beside them. Prints how long each
# step took.
set -euo pipefail
source "$(dirname "$0")/env.sh"

declare -a timings=()
stepStart=$SECONDS
EndStep() {
  local took=$((SECONDS - stepStart))
  timings+=("$(printf '%-10s %4ds' "$1" "$took")")
  echo "-- $1 took ${took}s"
  stepStart=$SECONDS
}

bash "$ROOT/scripts/setup.sh"
EndStep setup
bash "$ROOT/scripts/build.sh" native native-asan target native-fuzz
EndStep builds

# Runs ctest in the build folder $1 with the rest as ctest arguments and a temporary
# folder of its own; fails as well when the tests leave anything in that folder.
RunNativeTests() {
  local build="$1" tmp rc=0
  shift
  tmp="$(mktemp -d)"
  (cd "$build" && TMPDIR="$tmp" TEST_TMPDIR="$tmp/" ctest "$@") || rc=1
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "the tests left these in the temporary folder:"
    ls -A "$tmp"
    rc=1
  fi
  rm -rf "$tmp"
  return $rc
}

status=0
echo "== the floors of src/"
python3 "$ROOT/scripts/house.py" --check "$ROOT" || status=1
echo "== native tests"
RunNativeTests "$ROOT/build-native" -j"$JOBS" --output-on-failure --timeout 300 || status=1
EndStep native
echo "== native tests under AddressSanitizer and UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  RunNativeTests "$ROOT/build-native-asan" -j"$JOBS" --output-on-failure --timeout 600 || status=1
EndStep sanitizer

# The fuzzers run for a fixed time on two cores: beside the Wine tests, which leave most
# of the machine idle while they wait.
echo "== fuzzing under AddressSanitizer and UBSan, beside the Wine tests"
fuzzLog="$(mktemp)"
fuzzStart=$(date +%s)
(rc=0; bash "$ROOT/scripts/fuzz.sh" >"$fuzzLog" 2>&1 || rc=$?
 date +%s >"$fuzzLog.end"; exit $rc) &
fuzzPid=$!

shards="$(WineShardCount)"
echo "== Wine tests in $shards shards"
trap 'StopWineShards; kill $fuzzPid 2>/dev/null || true' EXIT
StartWineShards "$shards"
# The test list is read from the executable in the project's own prefix.
(cd "$ROOT/build-target" && ctest -j"$shards" --resource-spec-file "$SHARDS_DIR/resources.json" \
   --output-on-failure --timeout 180) || status=1
StopWineShards
timeout 60 wineserver -k 2>/dev/null || true
echo "== the scripts' own tests"
for script in "$ROOT"/tests/scripts/*_test.sh; do
  bash "$script" "$ROOT/build-target" || status=1
done
EndStep Wine

fuzzStatus=0
wait $fuzzPid || fuzzStatus=1
trap - EXIT
echo "== fuzzing (beside the Wine tests)"
cat "$fuzzLog"
[ $fuzzStatus -eq 0 ] || status=1
timings+=("$(printf '%-10s %4ds (beside the Wine tests)' fuzzing $(($(cat "$fuzzLog.end") - fuzzStart)))")
rm -f "$fuzzLog" "$fuzzLog.end"
stepStart=$SECONDS

echo "== time taken"
printf '%s\n' "${timings[@]}"
echo "total      $(printf '%4d' "$SECONDS")s"
exit $status
