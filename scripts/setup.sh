#!/bin/bash
# Installs everything the build and the tests need on a Debian 12 machine.
# Idempotent: a second run installs nothing and returns in seconds.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEPS="$ROOT/build/deps"
mkdir -p "$DEPS"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

PKGS="g++-mingw-w64-i686-posix libz-mingw-w64-dev wine wine32:i386 xvfb libgl1-mesa-dri libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386 cmake g++ make googletest libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev dpkg-dev xauth x11-utils clang libclang-rt-14-dev python3"

missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

# libpng for the target, cross-built from Debian's own source package.
PNG_PREFIX="$DEPS/mingw-libpng"
if [ ! -f "$PNG_PREFIX/lib/libpng16.a" ] && [ ! -f "$PNG_PREFIX/lib/libpng.a" ]; then
  APTDIR="$DEPS/apt-src"
  mkdir -p "$APTDIR/lists/partial" "$APTDIR/src"
  # Use the same archive the machine already uses, with a state folder of our own.
  URI="$( (grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}';
           grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk '{for(i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}') |
         grep -E '/debian/?$' | head -n1 || true)"
  [ -n "$URI" ] || URI="http://deb.debian.org/debian"
  CODENAME="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  echo "deb-src $URI $CODENAME main" > "$APTDIR/sources.list"
  APTOPTS=(-o "Dir::Etc::SourceList=$APTDIR/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
           -o "Dir::State::Lists=$APTDIR/lists" -o "Dir::Cache=$APTDIR/cache" -o "APT::Sandbox::User=root")
  mkdir -p "$APTDIR/cache/archives/partial"
  apt-get "${APTOPTS[@]}" update -qq
  (cd "$APTDIR/src" && apt-get "${APTOPTS[@]}" source -qq libpng1.6)
  SRC="$(find "$APTDIR/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)"
  cmake -S "$SRC" -B "$DEPS/libpng-build" \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=i686-w64-mingw32-gcc-posix \
    -DCMAKE_RC_COMPILER=i686-w64-mingw32-windres \
    -DCMAKE_FIND_ROOT_PATH=/usr/i686-w64-mingw32 \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/i686-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/i686-w64-mingw32/include \
    -DCMAKE_INSTALL_PREFIX="$PNG_PREFIX" -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
  cmake --build "$DEPS/libpng-build" -j"$(nproc)" >/dev/null
  cmake --install "$DEPS/libpng-build" >/dev/null
fi

# GoogleTest for the target, from the source Debian's googletest package installs.
GT_PREFIX="$DEPS/mingw-gtest"
if [ ! -f "$GT_PREFIX/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$DEPS/gtest-build" \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER=i686-w64-mingw32-gcc-posix -DCMAKE_CXX_COMPILER=i686-w64-mingw32-g++-posix \
    -DCMAKE_BUILD_TYPE=Release -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$GT_PREFIX" >/dev/null
  cmake --build "$DEPS/gtest-build" -j"$(nproc)" >/dev/null
  cmake --install "$DEPS/gtest-build" >/dev/null
fi
echo "setup: ready"
