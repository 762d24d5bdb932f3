#!/bin/sh
# Runs inside the QEMU guest of scripts/guest, from the 9p share (its working
# directory), after the initramfs loaded the SCSI midlayer, sg and sd_mod.
# Builds the scsi_debug machine the checks expect (tests/guest/GuestMachine.h),
# runs the checks, then reloads scsi_debug with 16 hosts for the benchmark.
# Its exit status is the guest's verdict.
#
# What the guest's kernel (Debian 6.1, scsi_debug 0191) showed when this was
# written, and why the machine is built as it is:
# - inq_vendor, inq_product and inq_rev are module-wide: writing them under
#   /sys/module/scsi_debug/parameters and then adding a host changes what
#   INQUIRY answers on every host, old ones included, while sysfs's inquiry
#   attribute of an old device keeps what the kernel read at its scan. They
#   cannot differ per host, so they are given once, at load, and never changed.
#   Written without padding they leave the rest of the default text behind a
#   zero byte ("ST318404LW\0     "), which the kernel's cached copy shows as
#   blanks; padded to their width (as a drive sends them) both agree.
# - The sd driver's probe consumes each new device's power-on unit attention
#   (6/29/01): with sd_mod loaded the first TEST UNIT READY through sg is GOOD.
#   The third host is added while the SCSI bus probes no drivers
#   (drivers_autoprobe 0), so its disks have generic nodes but no block device
#   and keep that unit attention for the first command that is not INQUIRY.
# - The sd driver probes asynchronously: sdX names do not follow H:C:T:L.
# - sysfs has no this_id attribute for a SCSI host; scsi_debug's host id is 7
#   (with num_tgts above 7 its targets skip 7).
# - WRITE BUFFER mode 7 sets 6/3F/16 on the target's units: segments answer
#   GOOD, CHECK CONDITION, GOOD, ... and the next TEST UNIT READY gets it too.
# - MODE SELECT's unit attention (6/2A/01) is for the one device; the caching
#   page it changes is shared by all of them.
# shellcheck disable=SC3040 # busybox ash, the guest's shell, has pipefail
set -eu -o pipefail
export PATH=/bin
cd "$(dirname "$0")"
run() { ./ld-linux-x86-64.so.2 --library-path . "$@"; }
failed=0

count() { # PATTERN: how many paths match
  n=0
  for path in $1; do [ -e "$path" ] && n=$((n + 1)); done
  echo "$n"
}

load_scsi_debug() { # HOSTS TARGETS [PARAMETER...]
  hosts=$1 targets=$2
  shift 2
  insmod /lib/modules/scsi_debug.ko add_host="$hosts" num_tgts="$targets" dev_size_mb=8 \
    'inq_vendor="SEAGATE "' 'inq_product="ST318404LW      "' inq_rev=B001 "$@" || return 1
  # Until every device has its generic node and every disk its block device.
  want=$((hosts * targets))
  for _ in $(seq 100); do
    [ "$(count '/sys/class/scsi_generic/sg*')" -ge "$want" ] &&
      [ "$(count '/sys/block/sd*')" -ge "$want" ] && return 0
    sleep 0.1
  done
  echo "guest: scsi_debug did not bring up $want devices"
  return 1
}

mount -t tracefs nodev /sys/kernel/tracing || { echo "guest: no tracefs"; exit 1; }

echo "== scsi_debug: 2 hosts of 2 disks, then 1 host without upper drivers"
load_scsi_debug 2 2 || exit 1
echo 0 >/sys/bus/scsi/drivers_autoprobe
echo 1 >/sys/bus/pseudo/drivers/scsi_debug/add_host
for _ in $(seq 100); do
  [ "$(count '/sys/class/scsi_generic/sg*')" -ge 6 ] && break
  sleep 0.1
done
echo 1 >/sys/bus/scsi/drivers_autoprobe
for d in /sys/bus/scsi/devices/*:*:*:*; do
  echo "  ${d##*/}: $(ls "$d/scsi_generic") $(ls "$d/block" 2>/dev/null)"
done

unset VELDRANE_HOST VELDRANE_REQUEST_LOG
echo "== checks: the first command to a fresh device"
run ./test_guest --gtest_filter='FirstCommand.*' --gtest_brief=1 || failed=1
echo "== checks: exports and tool"
run ./test_guest --gtest_filter='-FirstCommand.*' --gtest_brief=1 || failed=1

# Without scsi_debug's default response delay of one jiffy, so the figures
# are the kernel's and the library's, not a timer's.
echo "== benchmark: scsi_debug with 16 hosts of 4 disks, no response delay"
rmmod scsi_debug || exit 1
if load_scsi_debug 16 4 delay=0; then
  run ./guest_bench || echo "guest: the benchmark stopped with $?"
fi
exit $failed
