# Shared by scripts/test-under-load and scripts/run-under-load: the cores a loaded run is pinned
# to, the CPU load beside it (Debian's stress-ng, installed when missing) and the summary line.
#   start_load NAME CORES   pins to the first CORES cores this process may use (sets CPU_LIST and
#                           WORKERS) and starts three stress-ng workers a core there; the load
#                           stops when the script ends, however it ends (after CLEANUP_FILE, if
#                           set, is removed)
#   load_summary NAME CORES STATUS START FAILED   the one line for docs/under-load.md

# The cores this process may use, one number a line (taskset's list, "0-3,6" and such, unrolled).
allowed_cores() {
  local list part
  list="$(taskset -cp $$ | sed 's/.*: *//')"
  for part in ${list//,/ }; do
    if [[ "$part" == *-* ]]; then
      seq "${part%-*}" "${part#*-}"
    else
      echo "$part"
    fi
  done
}

ensure_stress_ng() {
  local name="$1" sudo=
  command -v stress-ng >/dev/null 2>&1 && return 0
  if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
    if ! command -v sudo >/dev/null 2>&1; then
      echo "$name: stress-ng is missing and this is not root: run 'apt-get install stress-ng' as root" >&2
      exit 1
    fi
  fi
  echo "$name: installing stress-ng"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends stress-ng >/dev/null
}

stop_load() {
  if [ -n "${LOAD_PID:-}" ] && kill -0 "$LOAD_PID" 2>/dev/null; then
    kill -TERM "$LOAD_PID" 2>/dev/null || true
    wait "$LOAD_PID" 2>/dev/null || true
  fi
  if [ -n "${CLEANUP_FILE:-}" ]; then rm -f "$CLEANUP_FILE"; fi
}

start_load() {
  local name="$1" cores="$2" available
  mapfile -t available < <(allowed_cores)
  if [ "$cores" -lt 1 ] || [ "$cores" -gt "${#available[@]}" ]; then
    echo "$name: CORES must be between 1 and ${#available[@]} (the cores this machine lets it use), not $cores" >&2
    exit 2
  fi
  CPU_LIST="$(printf '%s\n' "${available[@]:0:$cores}" | paste -sd, -)"
  ensure_stress_ng "$name"
  # Three CPU hogs a core, on the run's own cores. The time-out is only a net for a script that is
  # killed outright (no trap runs then); the trap stops the load as soon as the run ends.
  WORKERS=$((3 * cores))
  taskset -c "$CPU_LIST" stress-ng --cpu "$WORKERS" --cpu-load 100 --timeout "${LOAD_TIME_LIMIT:-6h}" --quiet &
  LOAD_PID=$!
  trap stop_load EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

load_summary() {
  local name="$1" cores="$2" status="$3" start="$4" failed="$5" end load
  end=$(date +%s)
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "$name: $(date -u '+%Y-%m-%d %H:%M UTC') | cores $cores | load average at the end $load | $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s | status $status | failed: ${failed:-none}"
}
