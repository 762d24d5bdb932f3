# shellcheck shell=bash
# Debian package helpers for scripts/test (sourced, not run).
#
# ensure_packages PKG...   installs the packages that are not installed yet; a
#                          machine that has them all does not touch the network.
# can_run_32bit            whether this kernel executes 32-bit x86 programs
#                          itself (some virtual machines switch that off), which
#                          32-bit Wine needs; running them through a user-mode
#                          emulator registered with binfmt_misc does not count,
#                          as Wine does not start under one.

package_installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -qx 'install ok installed'
}

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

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
