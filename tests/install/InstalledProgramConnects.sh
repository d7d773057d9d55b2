#!/usr/bin/env bash
# InstalledProgramConnects.sh STAGE ZEMRASIM WORK ADDRESS: copies the staged install to a new
# place (the build tree is not on any path the program sees), serves a stand-in thermometer on
# ADDRESS, starts the copied zemranet offscreen on a data folder that points at it, and waits
# for the thermometer to see the window connect: the identification, then the connected
# window's poll. A program that did not find its language module never gets
# that far: it stops at the "File not Found" message.
set -euo pipefail
stage=$1 simulator=$2 work=$3 address=$4
timeout_s=60

rm -rf "$work"
mkdir -p "$work/data" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp -a "$stage" "$work/moved"
install=$work/moved
if [[ -e $install/bin/ZEMRAnetRes_0800.dll ]]; then
  echo "the module lies beside the program: this run would not show where it is looked for" >&2
  exit 1
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/data-folder.sh"
data_folder "$work/data" "$address"

pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT

"$simulator" --tcp "$address" --trace "$work/trace" --label INSTALLED 2>"$work/simulator.err" &
pids+=($!)

# Nothing of the build's environment: a bare PATH, a home and runtime folder of its own, and
# the sanitizers' settings when the suite runs under them.
environment=(PATH="$install/bin:/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
  QT_QPA_PLATFORM=offscreen)
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  if [[ -n ${!name:-} ]]; then environment+=("$name=${!name}"); fi
done
(cd "$work" && exec env -i "${environment[@]}" zemranet --data-folder "$work/data") \
  >"$work/zemranet.out" 2>&1 &
window_pid=$!
pids+=("$window_pid")

# Connected: the thermometer is asked for its identity line ("IFO 1") and serial number (TSN),
# then for its temperature (HTP), which only the connected window's poll reads. A window that
# failed the identification drops the link and starts again with "IFO 1" instead.
connected() {
  [[ -f $work/trace ]] && awk '
    /IFO 1<03>$/ { identity = 1 }
    identity && /TSN<03>$/ { serial = 1 }
    serial && /HTP<03>$/ { polled = 1 }
    END { exit polled ? 0 : 1 }' "$work/trace"
}
for ((i = 0; i < timeout_s * 10; ++i)); do
  if connected; then break; fi
  if ! kill -0 "$window_pid" 2>/dev/null; then
    echo "the installed zemranet ended before it connected" >&2
    break
  fi
  sleep 0.1
done
if ! connected; then
  echo "the installed zemranet did not connect to the thermometer on $address" \
    "(a program without its language module waits at the \"File not Found\" message)" >&2
  for file in trace zemranet.out simulator.err; do
    echo "--- $file" >&2
    cat "$work/$file" >&2 2>/dev/null || true
  done
  exit 1
fi
if ! kill -0 "$window_pid" 2>/dev/null; then
  echo "the installed zemranet connected, then ended" >&2
  exit 1
fi
echo "the installed zemranet connected to $address; the thermometer heard:"
cat "$work/trace"
