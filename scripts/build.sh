#!/bin/bash
# Builds the configurations: native, native-asan, target (all by default); native-fuzz
# builds the libFuzzer targets with clang. Several configurations are built side by
# side, sharing JOBS compile jobs between them; each output line names its configuration.
set -euo pipefail
source "$(dirname "$0")/env.sh"
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(native native-asan target)

Configure() {
  case "$1" in
    native)
      cmake -S "$ROOT" -B "$ROOT/build-native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
    native-asan)
      cmake -S "$ROOT" -B "$ROOT/build-native-asan" -DCMAKE_BUILD_TYPE=Debug -DVANT_SANITIZE=ON >/dev/null ;;
    native-fuzz)
      CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-native-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVANT_FUZZ=ON >/dev/null ;;
    target)
      cmake -S "$ROOT" -B "$ROOT/build-target" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null ;;
  esac
}

# The build arguments of a configuration; the fuzz configuration builds only its fuzz targets.
BuildArguments() {
  printf '%q ' --build "$ROOT/build-$1"
  [ "$1" != native-fuzz ] || printf '%q ' --target fuzzers
}

for c in "${configs[@]}"; do
  case "$c" in
    native|native-asan|native-fuzz|target) ;;
    *) echo "unknown configuration: $c" >&2; exit 1 ;;
  esac
done

if [ ${#configs[@]} -eq 1 ]; then
  Configure "${configs[0]}"
  eval cmake "$(BuildArguments "${configs[0]}")" -j"$JOBS"
  exit 0
fi

# Configured side by side, then built by one make whose job slots every build shares.
pids=()
for c in "${configs[@]}"; do
  Configure "$c" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

makefile="$(mktemp)"
trap 'rm -f "$makefile"' EXIT
{
  echo "SHELL := /bin/bash"
  echo ".SHELLFLAGS := -o pipefail -c"
  echo "all: ${configs[*]}"
  for c in "${configs[@]}"; do
    printf '%s:\n\t+cmake %s 2>&1 | sed -u "s/^/[%s] /"\n' "$c" "$(BuildArguments "$c")" "$c"
  done
  echo ".PHONY: all ${configs[*]}"
} > "$makefile"
make --no-print-directory -j"$JOBS" -f "$makefile"
