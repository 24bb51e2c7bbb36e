#!/usr/bin/env bash
# Loads the bundle in Ardour's headless Lua session runner: add it to a track,
# set a parameter, run audio, save the session, reload it and read the
# parameter back.  Usage: run.sh <Quelmira2.vst3> <work-dir>
set -euo pipefail
bundle="$(cd "$1" && pwd)"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work/home" "$work/vst3"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME
export VST3_PATH="$work/vst3"

# Ardour trusts a scan cache only if it is newer (in whole seconds) than the module.
cp -r "$bundle" "$work/vst3/Quelmira2.vst3"
module="$(find "$work/vst3/Quelmira2.vst3/Contents" -name '*.so' | head -n 1)"
module_time="$(stat -c %Y "$module")"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$work/vst3/Quelmira2.vst3"
for cache in "$HOME"/.cache/ardour7/vst/*.v3i; do
    touch -d "@$((module_time + 1))" "$cache"
done

ardour7-lua "$here/save.lua" "$work/session" 2>&1 | tee "$work/save.log"
ardour7-lua "$here/reload.lua" "$work/session" 2>&1 | tee "$work/reload.log"
grep -q "QUELMIRA_RELOAD_OK" "$work/reload.log"
