# shellcheck shell=bash disable=SC2034  # sourced: the scripts use what it sets
# Sourced by scripts/test, scripts/tsan and scripts/fuzz (with $root set):
# the compiler cache, the parallel jobs and the generator they share.

# One compiler cache for every clone of the project on this machine: paths
# below the source root are hashed relative to it, so a fresh clone reuses
# what an earlier one compiled.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora-plus/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"

# Parallel jobs of the builds and the tests: KP_JOBS, else every core.
kp_jobs="${KP_JOBS:-$(nproc)}"

# Prints the generator arguments for a build tree: Ninja (it schedules the
# whole tree at once and has nothing to do when nothing changed) for a new
# tree; a tree that exists keeps the generator it was made with.
kp_generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja > /dev/null; then
    echo "-G Ninja"
  fi
}

# The options of the trees that scripts/test builds (one list each, so that
# the scripts configure a tree the same way and a second configure is seen
# to be the same). The test trees keep line tables only (-g1): all that a
# sanitizer's stack trace shows.
kp_test_options=(-DCMAKE_BUILD_TYPE=Debug -DKP_SANITIZE=ON -DKP_BUILD_TESTS=ON
                 -DKP_BUILD_BENCH=OFF -DKP_MODULES=all -DKP_DEBUG_INFO=lines)
kp_release_options=(-DCMAKE_BUILD_TYPE=Release -DKP_SANITIZE=OFF -DKP_BUILD_TESTS=ON
                    -DKP_BUILD_BENCH=ON -DKP_MODULES=all)
kp_tsan_options=(-DCMAKE_BUILD_TYPE=Debug -DKP_TSAN=ON -DKP_SANITIZE=OFF -DKP_BUILD_TESTS=ON
                 -DKP_BUILD_BENCH=OFF -DKP_MODULES=all -DKP_DEBUG_INFO=lines)
# (built with clang: CC=clang CXX=clang++)
kp_fuzz_options=(-DCMAKE_BUILD_TYPE=Debug -DKP_SANITIZE=ON -DKP_FUZZ=ON -DKP_BUILD_TESTS=OFF
                 -DKP_BUILD_BENCH=OFF "-DKP_MODULES=${KP_MODULES:-all}" -DKP_DEBUG_INFO=lines)

# kp_configure BUILD -DNAME=VALUE...: configures the tree BUILD from the
# source root with these options, unless its cache holds every one of them
# already. A configured tree re-runs CMake by itself when a CMakeLists.txt
# or a file it includes changes, so configuring it again with the same
# options only costs time: a second run of the test command skips it.
kp_configure() {
  local build="$1"
  shift
  local cache="$build/CMakeCache.txt"
  if [ -f "$cache" ] && { [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ]; } &&
     printf '%s\n' "$@" | awk '
       # The options: NAME=VALUE (NAME:TYPE=VALUE too) after -D; anything
       # else cannot be checked, so the tree is configured.
       FNR == NR {
         if (substr($0, 1, 2) != "-D" || index($0, "=") == 0) { other = 1; next }
         i = index($0, "="); k = substr($0, 3, i - 3); sub(/:.*/, "", k)
         want[k] = substr($0, i + 1); n++
         next
       }
       { i = index($0, "="); k = substr($0, 1, i - 1); sub(/:.*/, "", k) }
       (k in want) && substr($0, i + 1) == want[k] && !(k in seen) { seen[k] = 1; found++ }
       END { exit !(!other && found == n) }' - "$cache"; then
    return 0
  fi
  # shellcheck disable=SC2046
  cmake -S "$root" -B "$build" $(kp_generator "$build") "$@"
}
