#!/usr/bin/env bash
# InstalledProgramMakesItsDataFolder.sh STAGE WORK: starts the staged zemranet (copied to a new
# place) offscreen as a user who has never run it: a home folder without .local/share, no
# XDG_DATA_HOME. The program is to make its data folder there, put the installed default.zcf in
# it, come up without a message (a message box would hold the start-up before the settings file
# is written) and write CommsSettings.cfg when it is closed. It is closed by SIGTERM, as a
# session that ends closes it, long before its first connection attempt is due.
set -euo pipefail
stage=$1 work=$2

rm -rf "$work"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp -a "$stage" "$work/moved"
install=$work/moved
folder=$work/home/.local/share/Orvane/Zemranet

environment=(PATH="$install/bin:/usr/bin:/bin" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
  QT_QPA_PLATFORM=offscreen)
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  if [[ -n ${!name:-} ]]; then environment+=("$name=${!name}"); fi
done
(cd "$work" && exec env -i "${environment[@]}" zemranet) >"$work/zemranet.out" 2>&1 &
window_pid=$!
trap 'kill "$window_pid" 2>/dev/null || true' EXIT

fail() {
  echo "$1" >&2
  echo "--- zemranet.out" >&2
  cat "$work/zemranet.out" >&2 || true
  exit 1
}

# The settings file is written at start-up when none could be read: the window is up.
for ((i = 0; i < 1200; ++i)); do
  if [[ -f $folder/CommsSettings.cfg ]] || ! kill -0 "$window_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
[[ -f $folder/CommsSettings.cfg ]] ||
  fail "the installed zemranet did not write $folder/CommsSettings.cfg at start-up"
[[ $(stat -c %a "$folder") == 700 ]] || fail "$folder is not the user's alone"
cmp "$install/share/zemranet/default.zcf" "$folder/default.zcf" ||
  fail "$folder/default.zcf is not the installed default configuration"

# What is there now comes from the close.
rm "$folder/CommsSettings.cfg"
kill -TERM "$window_pid"
status=0
wait "$window_pid" || status=$?
trap - EXIT
[[ $status == 0 ]] || fail "zemranet ended with status $status after SIGTERM"
[[ -f $folder/CommsSettings.cfg ]] || fail "zemranet did not write CommsSettings.cfg when closed"
grep -q $'^IpAddress ' "$folder/CommsSettings.cfg" || fail "CommsSettings.cfg holds no settings"
echo "the installed zemranet made $folder, with default.zcf and, at its close, CommsSettings.cfg"
