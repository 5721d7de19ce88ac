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

# Wine's own processes hold the display for a few seconds after the last program ended:
# the prefix's wineserver is waited for first (and stopped if it lingers), so that none of
# them sees the display go away.
StopXvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    timeout 30 wineserver -w 2>/dev/null || timeout 30 wineserver -k 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=""
}

# Creates the project's Wine prefix once. Xvfb runs no window manager, so the prefix's
# X11 driver leaves Wine's windows unmanaged: a managed window that is hidden makes Wine
# wait two seconds for a window manager that never answers.
EnsureWinePrefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
  fi
  if ! awk '/^\[/ { inDriver = index($0, "[Software\\\\Wine\\\\X11 Driver]") == 1 }
            inDriver && $0 == "\"Managed\"=\"N\"" { found = 1 }
            END { exit !found }' "$WINEPREFIX/user.reg" 2>/dev/null; then
    timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
  fi
}

# ---- Wine test shards ----
# Each shard has its own Wine prefix (a copy of the project's), its own Xvfb display, its
# own persistent wineserver and its own copy of the programs (the database file sits
# beside the DLL), so no two tests running at once share a registry, a display or a file.
# ctest hands each Wine test one shard (resource "shard"); scripts/wine-test.sh applies it.
SHARDS_DIR="$ROOT/build/wine-shards"

# One shard per core, at least 1 and at most 16; WINE_SHARDS overrides. A Wine test spends
# most of its time waiting (on the wineserver, the display, its child host), so a machine
# is far from busy with one test per core.
WineShardCount() {
  local n="${WINE_SHARDS:-$(nproc)}"
  [ "$n" -ge 1 ] || n=1
  [ "$n" -le 16 ] || n=16
  echo "$n"
}

# StartWineShards N: prefixes copied afresh, displays and wineservers started, and the
# ctest resource file written ($SHARDS_DIR/resources.json). Stopped by StopWineShards.
StartWineShards() {
  local count="$1" i dir shardList="" copies=() boots=()
  EnsureWinePrefix
  mkdir -p "$SHARDS_DIR"
  for i in $(seq 0 $((count - 1))); do
    dir="$SHARDS_DIR/$i"
    rm -rf "$dir"
    mkdir -p "$dir/bin"
    cp -a "$WINEPREFIX" "$dir/prefix" &
    copies+=($!)
  done
  for i in "${copies[@]}"; do wait "$i" || return 1; done
  for i in $(seq 0 $((count - 1))); do
    dir="$SHARDS_DIR/$i"
    StartXvfb || return 1
    echo "$XVFB_PID" > "$dir/xvfb.pid"
    echo "$DISPLAY" > "$dir/display"
    XVFB_PID=""
    WINEPREFIX="$dir/prefix" wineserver -p </dev/null >/dev/null 2>&1
    # Start the prefix's own helper processes now, away from any test's output: started
    # by a test they would hold its output open, and ctest would wait for them.
    (WINEPREFIX="$dir/prefix" DISPLAY="$(cat "$dir/display")" timeout 120 wineboot \
       </dev/null >/dev/null 2>&1 || true) &
    boots+=($!)
    shardList="$shardList${shardList:+,}{\"id\":\"$i\",\"slots\":1}"
  done
  wait "${boots[@]}"
  echo "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"shard\":[$shardList]}]}" \
    > "$SHARDS_DIR/resources.json"
}

# Stops the shards and removes their prefixes (each as large as the project's own), all
# shards side by side.
StopWineShards() {
  local dir pids=()
  for dir in "$SHARDS_DIR"/*/; do
    [ -d "$dir/prefix" ] || continue
    (WINEPREFIX="$dir/prefix" timeout 60 wineserver -k 2>/dev/null || true
     if [ -f "$dir/xvfb.pid" ]; then
       kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
       rm -f "$dir/xvfb.pid"
     fi
     rm -rf "$dir") &
    pids+=($!)
  done
  [ ${#pids[@]} -eq 0 ] || wait "${pids[@]}"
}
