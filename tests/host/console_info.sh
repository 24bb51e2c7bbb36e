#!/usr/bin/env bash
# The console host's info on the bundle folder: the plug-in, prepared as a host
# prepares it, reports its latency for the rate (48 kHz unless --rate says
# otherwise). The noise reduction's FFT, 2048 samples at 44.1 and 48 kHz and
# 4096 at 88.2 and 96 kHz (engine/processor/FftSizes.h), is the whole latency.
#
#   console_info.sh <Quelmira2.vst3> <host command...>
#
# The host command is quelmira-host, or wine quelmira-host.exe for a Windows build.
set -euo pipefail
bundle="$1"
shift

status=0
check() { # expected latency line, then the info options
    local want="latency: $1" out got
    shift
    # A Windows host ends its lines with CR LF.
    out="$("$@" | tr -d '\r')" || { echo "console_info: $* failed" >&2; status=1; return; }
    got="$(grep '^latency:' <<<"$out" || true)"
    if [ "$got" != "$want" ]; then
        echo "console_info: $*: '$got', expected '$want'" >&2
        status=1
    else
        echo "$*: $got"
    fi
    grep -qx 'name: Quelmira2' <<<"$out" || { echo "console_info: $*: no 'name: Quelmira2'" >&2; status=1; }
}

host=("$@")
check "2048 samples (42.67 ms at 48000 Hz)" "${host[@]}" info "$bundle"
check "2048 samples (42.67 ms at 48000 Hz)" "${host[@]}" info "$bundle" --rate 48000
check "4096 samples (42.67 ms at 96000 Hz)" "${host[@]}" info "$bundle" --rate 96000
exit $status
