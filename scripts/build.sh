#!/bin/bash
# Builds the configurations: native, native-asan, target (all by default); native-fuzz
# builds the libFuzzer targets with clang.
set -euo pipefail
source "$(dirname "$0")/env.sh"
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(native native-asan target)
for c in "${configs[@]}"; do
  case "$c" in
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
    *) echo "unknown configuration: $c" >&2; exit 1 ;;
  esac
  cmake --build "$ROOT/build-$c" -j"$JOBS"
done
