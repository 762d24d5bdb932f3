# shellcheck shell=bash
# What the scripts share (sourced, not run). The sourcing script sets `root`,
# the work tree, first.
#
# build_root              where build folders go: VELDRANE_BUILD_ROOT, else build/
# jobs                    parallel compile and test jobs: VELDRANE_JOBS, else the
#                         machine's processors (nproc)
# skip_installs           "yes" when packages must not be installed (--no-install
#                         of scripts/test, or VELDRANE_NO_INSTALL=1)
# base_packages           what every build needs
# ensure_packages PKG...  installs the packages that are not installed yet; a
#                         machine that has them all does not touch the network
# can_run_32bit           whether this kernel executes 32-bit x86 programs
#                         itself (some virtual machines switch that off), which
#                         32-bit Wine needs; running them through a user-mode
#                         emulator registered with binfmt_misc does not count,
#                         as Wine does not start under one
# configure DIR [ARGS...] configures the build folder DIR with Ninja, as a unity
#                         build (cmake/Unity.cmake; VELDRANE_UNITY=OFF compiles
#                         file by file) and, where ccache is installed, through
#                         the compiler cache
# build DIR [TARGET...]   builds DIR (every target when none is named)

build_root=${VELDRANE_BUILD_ROOT:-$root/build}
jobs=${VELDRANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "VELDRANE_JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
skip_installs=no
[[ ${VELDRANE_NO_INSTALL:-} == 1 ]] && skip_installs=yes
base_packages=(cmake ninja-build g++ ccache libgtest-dev googletest nlohmann-json3-dev)

# ---------------------------------------------------------------- packages

package_installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -qx 'install ok installed'
}

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  if [[ $skip_installs == yes ]]; then
    echo "== not installing (installs are skipped): ${missing[*]}; the build may fail without them" >&2
    return 0
  fi
  echo "== installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages need root: apt-get install ${missing[*]}" >&2
    return 1
  fi
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    packages_updated=   # the new architecture's lists are not fetched yet
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [[ -z ${packages_updated:-} ]]; then
    apt-get update -q </dev/null
    packages_updated=1
  fi
  apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

i386_programs_emulated() {
  local entry
  for entry in /proc/sys/fs/binfmt_misc/*; do
    [[ -f $entry && $(basename "$entry") != register && $(basename "$entry") != status ]] || continue
    if grep -qx enabled "$entry" 2>/dev/null &&
       grep -q '^magic 7f454c4601.*0300$' "$entry" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

can_run_32bit() {
  local tmp ok=1
  i386_programs_emulated && return 1
  tmp=$(mktemp -d)
  # shellcheck disable=SC2016 # assembler text, not shell
  printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$tmp/probe.s"
  if as --32 -o "$tmp/probe.o" "$tmp/probe.s" 2>/dev/null &&
     ld -m elf_i386 -o "$tmp/probe" "$tmp/probe.o" 2>/dev/null &&
     "$tmp/probe" 2>/dev/null; then
    ok=0
  fi
  rm -rf "$tmp"
  return $ok
}

# ---------------------------------------------------------------- builds

# The compiler cache: objects keyed by their source and flags, so a stage or a
# run that compiles what an earlier one did takes it from the cache. Paths
# inside the work tree count relative to it, so another clone hits the cache too.
configure() {
  local dir=$1
  shift
  local cache=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    # The test programs' precompiled headers (tests/CMakeLists.txt) are cached
    # only with these: nothing here uses __DATE__ or __TIME__.
    export CCACHE_SLOPPINESS=pch_defines,time_macros
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
    cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # Unity builds (cmake/Unity.cmake) unless VELDRANE_UNITY=OFF; a later
  # -DVELDRANE_UNITY in the arguments wins.
  cmake -S "$root" -B "$dir" -G Ninja "${cache[@]}" -DVELDRANE_UNITY="${VELDRANE_UNITY:-ON}" "$@"
}

build() {
  local dir=$1
  shift
  local targets=()
  [[ $# -gt 0 ]] && targets=(--target "$@")
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}
