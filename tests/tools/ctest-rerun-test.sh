#!/usr/bin/env bash
# scripts/ctest-rerun on a small CTest project of its own: a test that fails once and passes on
# its rerun is named with its first output and the run passes; a test that fails twice fails the
# run; a sanitizer's report fails it without a rerun.
#   tests/tools/ctest-rerun-test.sh PATH/TO/scripts/ctest-rerun
set -uo pipefail
RERUN="$1"
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Each test fails on its first run (no marker file yet) and passes on later ones, unless it is
# "broken"; "reported" prints a sanitizer's report when it fails.
cat > "$DIR/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.20)
project(rerun_fixture NONE)
enable_testing()
set(once "if [ -f \"$0.seen\" ]; then echo later run; else touch \"$0.seen\"; echo \"$1\"; exit 1; fi")
add_test(NAME steady COMMAND sh -c "echo fine")
add_test(NAME flaky COMMAND sh -c "${once}" "${CMAKE_BINARY_DIR}/flaky" "the first run's own failure")
add_test(NAME broken COMMAND sh -c "echo always broken; exit 1")
add_test(NAME reported COMMAND sh -c "${once}" "${CMAKE_BINARY_DIR}/reported" "==1==ERROR: AddressSanitizer: heap-use-after-free")
PROJECT
cmake -S "$DIR" -B "$DIR/build" > /dev/null || { echo "the fixture project did not configure"; exit 1; }
cd "$DIR/build" || exit 1

# run NAME ARGS...: runs the rerun script from a clean state; its output in NAME.txt, status in $rc.
run() {
  local name="$1"; shift
  rm -f ./*.seen
  "$RERUN" "$@" > "$DIR/$name.txt" 2>&1
  rc=$?
  last=$(tail -n 1 "$DIR/$name.txt")
}

run forgiven -E 'broken|reported'
[ "$rc" -eq 0 ] || fail "a test that passed on its rerun failed the run ($rc)"
[ "$last" = "2 passed, 0 failed" ] || fail "forgiven: last line '$last'"
grep -q "^==== flaky$" Testing/flaky-reruns.txt 2>/dev/null || fail "the file does not name the rerun test"
grep -q "the first run's own failure" Testing/flaky-reruns.txt 2>/dev/null || fail "the file lacks the first run's output"
grep -q "passed only on their rerun" "$DIR/forgiven.txt" && grep -q "^  flaky$" "$DIR/forgiven.txt" ||
  fail "the output does not name the rerun test"

run twice -E reported
[ "$rc" -ne 0 ] || fail "a test that failed twice passed the run"
[ "$last" = "2 passed, 1 failed" ] || fail "twice: last line '$last'"
grep -q "^  broken$" "$DIR/twice.txt" || fail "the test that failed twice is not named"
grep -q "^==== flaky$" Testing/flaky-reruns.txt 2>/dev/null || fail "beside it, the rerun test is not named"

run reported -E broken
[ "$rc" -ne 0 ] || fail "a sanitizer's report was forgiven by a rerun"
[ "$last" = "1 passed, 2 failed" ] || fail "reported: last line '$last'"
[ "$(grep -c 'Start *[0-9]*: reported$' "$DIR/reported.txt")" -eq 1 ] ||
  fail "the test with a sanitizer's report was run again"
[ ! -f Testing/flaky-reruns.txt ] || fail "a stale list of rerun tests was left"

run passing -R steady
[ "$rc" -eq 0 ] || fail "a passing run failed"
[ ! -f Testing/flaky-reruns.txt ] || fail "a passing run left a list of rerun tests"

if [ "$failures" -gt 0 ]; then
  for f in "$DIR"/*.txt; do echo "---- $f"; cat "$f"; done
  exit 1
fi
echo "all cases passed"
