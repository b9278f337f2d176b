# Shared by scripts/test, scripts/run and scripts/bench: the build folder and the compiler
# cache set so that a fresh clone in another folder reuses what an earlier build compiled.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/snapora-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Precompiled headers: ccache hits with them only when it may ignore the macros a header
# defines, __TIME__ and friends, and the header's fresh timestamps (ccache's manual).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
JOBS="${JOBS:-$(nproc)}"
# road_slots CORES: how many roads may run at once (half the cores, at least three, at most two
# a core; as tests/CMakeLists.txt counts them).
road_slots() {
  local n=$(( $1 / 2 ))
  n=$(( n < 3 ? 3 : n ))
  echo $(( n > 2 * $1 ? 2 * $1 : n ))
}
# test_jobs CORES: CTest's jobs, one a core and one more for every two road slots, rounded up: a
# road keeps about half a core busy (it mostly waits on the app's animations), the other tests
# fill the rest. On two cores: three roads and one other test at a time.
test_jobs() { echo $(( $1 + ($(road_slots "$1") + 1) / 2 )); }
ROAD_SLOTS="${ROAD_SLOTS:-$(road_slots "$JOBS")}"
TEST_JOBS="${TEST_JOBS:-$(test_jobs "$JOBS")}"

ensure_deps() {
  "$ROOT/scripts/install-deps"
}

# configure BUILD_DIR [cmake options...]
# A build folder already configured with the same options is left as it is: its build runs CMake
# again by itself when a CMakeLists.txt changed, and a needless run costs seconds at every start.
configure() {
  local dir="$1"; shift
  # The options, and the cache as this function left it (another CMake run changes its time).
  local options="$ROOT|$ROAD_SLOTS|$*"
  if [ -f "$dir/build.ninja" ] &&
     [ "$(cat "$dir/.configured-with" 2>/dev/null)" = "$options|$(stat -c %Y "$dir/CMakeCache.txt" 2>/dev/null)" ]; then
    return 0
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNAPORA_ROAD_SLOTS="$ROAD_SLOTS" "$@" >/dev/null
  printf '%s' "$options|$(stat -c %Y "$dir/CMakeCache.txt" 2>/dev/null)" > "$dir/.configured-with"
}
