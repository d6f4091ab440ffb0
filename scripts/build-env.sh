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
