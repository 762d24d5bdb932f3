#!/usr/bin/env bash
# Runs Windows programs under Wine in a private prefix. CTest uses it as the
# cross-compiling emulator of the Windows builds (see cmake/mingw-w64.cmake).
#
#   wine-run.sh PREFIX LOADER PROGRAM [ARGS...]  run PROGRAM, preparing PREFIX first if needed
#   wine-run.sh PREFIX LOADER --boot             prepare PREFIX and keep a wineserver running
#   wine-run.sh PREFIX LOADER --stop             stop the wineserver and every program in PREFIX
#
# LOADER is "wine" (32-bit prefix) or "wine64" (64-bit prefix).
#
# Wine's system programs (services.exe, winedevice.exe, ...) live as long as the
# wineserver. Started from inside a test they would inherit the test's output
# pipe and CTest would wait for them, so the wineserver and those programs are
# always started here first, detached from the caller's output.
set -euo pipefail

if [[ $# -lt 3 ]]; then
  echo "usage: $0 PREFIX wine|wine64 PROGRAM [ARGS...] | --boot | --stop" >&2
  exit 2
fi
prefix=$1 loader_name=$2
shift 2

case $loader_name in
  wine) loader=wine arch=win32 ;;
  wine64)
    # Debian keeps the 64-bit loader out of PATH.
    if [[ -x /usr/lib/wine/wine64 ]]; then loader=/usr/lib/wine/wine64; else loader=wine64; fi
    arch=win64 ;;
  *) echo "$0: unknown Wine loader '$loader_name'" >&2; exit 2 ;;
esac

export WINEPREFIX=$prefix WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
unset DISPLAY WAYLAND_DISPLAY

# Seconds the wineserver outlives the last program when started on demand.
linger=${VELDRANE_WINE_LINGER:-60}

# Programs started here may outlive this script (the wineserver and the system
# programs do), so none of them inherits the lock on fd 9.
quiet() { "$@" </dev/null >/dev/null 2>&1 9>&-; }

# Creates the prefix once; later calls find the marker and return at once.
prepare_prefix() {
  [[ -e $prefix/.veldrane-ready ]] && return 0
  if ! quiet "$loader" --version; then
    echo "wine-run: '$loader' does not start here; a 32-bit loader needs a kernel that runs 32-bit programs" >&2
    return 1
  fi
  mkdir -p "$prefix"
  local log=$prefix.boot.log
  if ! "$loader" wineboot -i </dev/null >"$log" 2>&1 9>&-; then
    echo "wine-run: wineboot failed in $prefix, see $log" >&2
    return 1
  fi
  quiet wineserver -w || true
  touch "$prefix/.veldrane-ready"
}

# Starts a wineserver unless one runs already (a second one exits at once), then
# brings up the system programs under it with a no-op run.
start_server() {
  local persist=$1
  if quiet wineserver "$persist"; then
    quiet "$loader" cmd.exe /c exit || true
  fi
}

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"

case $1 in
  --boot)
    flock 9
    prepare_prefix
    start_server -p
    ;;
  --stop)
    quiet wineserver -k || true
    quiet wineserver -w || true
    ;;
  *)
    flock 9
    prepare_prefix
    start_server "-p$linger"
    flock -u 9
    exec 9>&-
    exec "$loader" "$@"
    ;;
esac
