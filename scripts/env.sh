# Shared settings of the build and test scripts (sourced).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
export WINEPREFIX="${VANT_WINEPREFIX:-$ROOT/build/wineprefix}"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers (they would wait for a click).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Starts Xvfb on a display it picks itself (-displayfd) and exports DISPLAY;
# stopped by StopXvfb.
StartXvfb() {
  local numberFile
  numberFile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    if [ -z "${DISPLAY_NUMBER:-}" ] && [ -s "$numberFile" ]; then
      DISPLAY_NUMBER="$(tr -dc '0-9' < "$numberFile")"
      export DISPLAY=":$DISPLAY_NUMBER"
    fi
    if [ -n "${DISPLAY_NUMBER:-}" ] && xdpyinfo >/dev/null 2>&1; then
      rm -f "$numberFile"
      unset DISPLAY_NUMBER
      return 0
    fi
    sleep 0.1
  done
  rm -f "$numberFile"
  unset DISPLAY_NUMBER
  echo "Xvfb did not start" >&2
  return 1
}

StopXvfb() {
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
}

# Creates the project's Wine prefix once.
EnsureWinePrefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
  fi
}
