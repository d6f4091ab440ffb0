#!/bin/sh
# Runs a test program with KP_READONLY_FOLDER naming a folder it cannot write,
# even as root: a read-only file system in a mount namespace of the test's
# own where the system allows one, else a folder without write permission
# (which binds only a user other than root).
ro="${KP_TEST_HOME:-/tmp}/readonly-folder"
mkdir -p "$ro"
if unshare -m sh -c 'mount -t tmpfs -o ro,size=64k tmpfs "$0"' "$ro" 2> /dev/null; then
  exec unshare -m sh -c 'mount -t tmpfs -o ro,size=64k tmpfs "$0" && \
    KP_READONLY_FOLDER="$0" exec "$@"' "$ro" "$@"
fi
chmod 0555 "$ro"
KP_READONLY_FOLDER="$ro" exec "$@"
