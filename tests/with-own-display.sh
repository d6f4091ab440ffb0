#!/bin/sh
# Runs a GUI test program on a virtual X display of its own, so that GUI
# tests run side by side: the simulated pointer, keys, focus and drags of one
# never reach another's windows. Xvfb picks a free display number itself
# (-displayfd), so two tests starting at once cannot take the same one. The
# server stops when the test ends. KP_SHARED_DISPLAY=1 runs the program on
# the display it was given instead (DISPLAY), as before.
if [ "${KP_SHARED_DISPLAY:-0}" = 1 ]; then
  exec "$@"
fi
dir="$(mktemp -d "${TMPDIR:-/tmp}/kp-display.XXXXXX")" || exit 1
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  > "$dir/display" 2> "$dir/xvfb.log" &
xvfb=$!
stop() {
  kill "$xvfb" 2> /dev/null
  wait "$xvfb" 2> /dev/null
  rm -rf "$dir"
}
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
tries=0
while ! grep -q '^[0-9]' "$dir/display" 2> /dev/null; do
  if ! kill -0 "$xvfb" 2> /dev/null || [ "$tries" -ge 300 ]; then
    echo "with-own-display: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    stop
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY

# Runs the program with its error output shown as it comes and kept in
# $dir/stderr too.
run() {
  rm -f "$dir/stderr.pipe"
  mkfifo "$dir/stderr.pipe" || { "$@"; return; }
  tee "$dir/stderr" < "$dir/stderr.pipe" >&2 &
  tee_pid=$!
  "$@" 2> "$dir/stderr.pipe"
  run_status=$?
  wait "$tee_pid"
  return "$run_status"
}

# True when the GoogleTest report $1 exists and counts no failed test and no
# error: the program's own tests passed, whatever happened at its exit.
tests_passed() {
  [ -s "$1" ] || return 1
  head=$(grep -o '<testsuites [^>]*>' "$1" | head -n 1)
  [ -n "$head" ] || return 1
  case "$head" in *' failures="0"'*) ;; *) return 1 ;; esac
  case "$head" in *' errors="0"'*) ;; *) return 1 ;; esac
  return 0
}

# LeakSanitizer stops every thread at exit to look for leaks; now and then
# its own tracer crashes while doing so (a fault of the sanitizer, seen most
# with toolkits that keep helper threads). That is not a leak and says
# nothing about the program, so such a run is repeated once, in full, and
# the second run's result counts, but only when the first run's own tests
# all passed (its GoogleTest report says so): a run that failed a test keeps
# its failure. A real leak report is never repeated. Both runs' output
# stays in the log.
run "$@" "--gtest_output=xml:$dir/first-run.xml"
status=$?
if [ "$status" -ne 0 ] && grep -q '^Tracer caught signal' "$dir/stderr" 2> /dev/null &&
  grep -q 'LeakSanitizer has encountered a fatal error' "$dir/stderr"; then
  if tests_passed "$dir/first-run.xml"; then
    echo "with-own-display: LeakSanitizer's tracer crashed at exit after every test passed;" \
      "running the program once more (the first run's output is above)" >&2
    run "$@"
    status=$?
  else
    echo "with-own-display: LeakSanitizer's tracer crashed at exit, and the run's tests did" \
      "not all pass: the run is not repeated" >&2
  fi
fi
stop
exit "$status"
