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

# LeakSanitizer stops every thread at exit to look for leaks; now and then
# its own tracer crashes while doing so (a fault of the sanitizer, seen most
# with toolkits that keep helper threads). That is not a leak and says
# nothing about the program, so such a run is repeated once, in full, and
# the second run's result counts. A real leak report is never repeated.
run "$@"
status=$?
if [ "$status" -ne 0 ] && grep -q '^Tracer caught signal' "$dir/stderr" 2> /dev/null &&
  grep -q 'LeakSanitizer has encountered a fatal error' "$dir/stderr"; then
  echo "with-own-display: LeakSanitizer's tracer crashed at exit; running the program once more" >&2
  run "$@"
  status=$?
fi
stop
exit "$status"
