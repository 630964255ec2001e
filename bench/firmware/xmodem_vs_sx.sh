#!/usr/bin/env bash
# Throughput of the program's XMODEM sender against lrzsz's sx -k, both
# sending the same 1 MiB random file to lrzsz's rx -c over the same kind of
# link: a socat pseudo-terminal pair, rx joined to the far end by a second
# socat (so that rx's own terminal flushes cannot eat its last ACK).
# Each sender runs 3 times, alternating; the best time of each counts.
# Usage: xmodem_vs_sx.sh BUILD_DIR [MIB]
# MIB (default 1) sets the file size. About 1.5 s of every run is the same
# for both senders (rx's start, and the second of silence rx waits for after
# EOT before it answers), so larger files show the per-block difference.
set -euo pipefail

build=${1:?usage: xmodem_vs_sx.sh BUILD_DIR [MIB]}
mib=${2:-1}
ours=$build/bench/firmware/xmodem_send
for tool in socat rx sx; do
    command -v "$tool" >/dev/null || { echo "xmodem_vs_sx: needs $tool (apt-get install socat lrzsz)"; exit 1; }
done
[ -x "$ours" ] || { echo "xmodem_vs_sx: $ours is missing (build the target xmodem_send)"; exit 1; }

work=$(mktemp -d /tmp/xmodem-bench.XXXXXX)
socat_pid=""
sender_pid=""
cleanup() {
    [ -n "$sender_pid" ] && kill "$sender_pid" 2>/dev/null || true
    [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

size=$((mib * 1024 * 1024))
head -c "$size" /dev/urandom >"$work/image.bin"

# One transfer; prints its time in seconds, from the receiver's start to the
# end of both sides.
run_once() {
    local who=$1
    rm -f "$work/a" "$work/b" "$work/received.bin"
    socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>/dev/null &
    socat_pid=$!
    for _ in $(seq 100); do
        [ -e "$work/a" ] && [ -e "$work/b" ] && break
        sleep 0.05
    done
    local a
    a=$(readlink -f "$work/a")
    if [ "$who" = ours ]; then
        "$ours" "$a" "$work/image.bin" >/dev/null &
    else
        sx -k -q "$work/image.bin" <"$a" >"$a" 2>/dev/null &
    fi
    sender_pid=$!
    # The sender listens before the receiver asks for the first block.
    sleep 0.3
    local start end
    start=$(date +%s.%N)
    (cd "$work" && timeout $((120 + 30 * mib)) socat FILE:"$work/b",raw,echo=0 EXEC:"rx -c -q received.bin" 2>/dev/null)
    wait "$sender_pid"
    end=$(date +%s.%N)
    sender_pid=""
    kill "$socat_pid" 2>/dev/null || true
    wait "$socat_pid" 2>/dev/null || true
    socat_pid=""
    if ! cmp -s -n "$size" "$work/received.bin" "$work/image.bin"; then
        echo "xmodem_vs_sx: $who: received file differs" >&2
        exit 1
    fi
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }'
}

best_ours=""
best_sx=""
for round in 1 2 3; do
    t=$(run_once ours)
    best_ours=$(awk -v a="$t" -v b="$best_ours" 'BEGIN { print (b == "" || a < b) ? a : b }')
    u=$(run_once sx)
    best_sx=$(awk -v a="$u" -v b="$best_sx" 'BEGIN { print (b == "" || a < b) ? a : b }')
    printf 'round %d: ours %.3f s, sx -k %.3f s\n' "$round" "$t" "$u"
done

ours_kib=$(awk -v t="$best_ours" -v n="$size" 'BEGIN { print n / 1024 / t }')
sx_kib=$(awk -v t="$best_sx" -v n="$size" 'BEGIN { print n / 1024 / t }')
ratio=$(awk -v a="$ours_kib" -v b="$sx_kib" 'BEGIN { print a / b }')
printf 'xmodem_send (ours): %.1f KiB/s (best of 3: %.3f s for %d MiB)\n' "$ours_kib" "$best_ours" "$mib"
printf 'sx -k (lrzsz):      %.1f KiB/s (best of 3: %.3f s for %d MiB)\n' "$sx_kib" "$best_sx" "$mib"
printf 'ratio ours/sx: %.3f (target >= 1.0)\n' "$ratio"
