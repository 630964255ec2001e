#!/usr/bin/env bash
# Throughput of the program's XMODEM sender against lrzsz's sx -k, both
# sending the same random file to lrzsz's rx -c over the same kind of link,
# rx joined to the far end by a second socat (so that rx's own terminal
# flushes cannot eat its last ACK).
#
# First over a clean line (a socat pseudo-terminal pair): each sender runs 5
# times, alternating; the best time of each counts. Then over bad lines
# (tests/support's noisy_relay: bit flips, lost bytes and 200 ms stalls,
# both directions) at the same seeds for both senders: the time of every
# run, and the ratio of the total times. The last lines give the two ratios
# that count side by side: the speed on the clean line and the time on the
# noisy line (bit flips 1e-5 both ways, 1 MiB).
#
# Targets: on the clean line ours within 3 % of sx -k's speed, on every bad
# line within 2 % of its time or faster, and ours delivers every file that
# sx -k delivers; the script exits 1 when one is missed. The runs of one
# sender over the same line differ among themselves by up to about 3 % here
# (a clean round takes 1.7 s, of which about 1.5 s are the same for both),
# and ours looks for stray answers on the line before each sending, a few
# system calls per block that sx does not make: on a clean pseudo-terminal
# ours has measured 0.98 to 1.00 of sx's speed. On the noisy line the time
# is set by rx's waits for a quiet line, the same for both.
#
# Usage: xmodem_vs_sx.sh BUILD_DIR [MIB] [NOISY_KIB]
# MIB (default 1) sets the file size on the clean line, NOISY_KIB (default
# 512) on the bad lines other than the noisy line. About 1.5 s of every run
# is the same for both senders (rx's start, and the second of silence rx
# waits for after EOT before it answers), so larger files show the
# per-block difference.
set -euo pipefail

build=${1:?usage: xmodem_vs_sx.sh BUILD_DIR [MIB] [NOISY_KIB]}
mib=${2:-1}
noisy_kib=${3:-512}
ours=$build/bench/firmware/xmodem_send
relay=$build/tests/support/noisy_relay
for tool in socat rx sx; do
    command -v "$tool" >/dev/null || { echo "xmodem_vs_sx: needs $tool (apt-get install socat lrzsz)"; exit 1; }
done
[ -x "$ours" ] || { echo "xmodem_vs_sx: $ours is missing (build the target xmodem_send)"; exit 1; }
[ -x "$relay" ] || { echo "xmodem_vs_sx: $relay is missing (build the target noisy_relay)"; exit 1; }

work=$(mktemp -d /tmp/xmodem-bench.XXXXXX)
line_pid=""
sender_pid=""
cleanup() {
    [ -n "$sender_pid" ] && kill "$sender_pid" 2>/dev/null || true
    [ -n "$line_pid" ] && kill "$line_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# One transfer of $work/image.bin ($2 bytes) by $1 over a clean line, or
# over the bad line when a seed and the noise of both directions follow
# ("FLIP,DROP,STALL" each, as noisy_relay takes them). Prints its time in
# seconds, from the receiver's start to the end of both sides, or "failed"
# when the receiver did not get the file whole.
run_once() {
    local who=$1 size=$2 seed=${3:-} to_rx=${4:-} to_sender=${5:-}
    rm -f "$work/a" "$work/b" "$work/received.bin" "$work/relay.out" "$work/sender.out"
    if [ -z "$seed" ]; then
        socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>/dev/null &
    else
        "$relay" --seed "$seed" --link-a "$work/a" --link-b "$work/b" \
            --to-b "$to_rx" --to-a "$to_sender" >"$work/relay.out" &
    fi
    line_pid=$!
    for _ in $(seq 100); do
        [ -e "$work/a" ] && [ -e "$work/b" ] && break
        sleep 0.05
    done
    local a
    a=$(readlink -f "$work/a")
    if [ "$who" = ours ]; then
        "$ours" "$a" "$work/image.bin" >"$work/sender.out" 2>&1 &
    else
        sx -k -q "$work/image.bin" <"$a" >"$a" 2>/dev/null &
    fi
    sender_pid=$!
    # The sender listens before the receiver asks for the first block.
    sleep 0.3
    local start end ok=1 rx_ok=1
    start=$(date +%s.%N)
    (cd "$work" && timeout $((120 + 30 * mib + noisy_kib / 4)) \
        socat FILE:"$work/b",raw,echo=0 EXEC:"rx -c -q received.bin" 2>/dev/null) || ok=0 rx_ok=0
    wait "$sender_pid" || ok=0
    end=$(date +%s.%N)
    sender_pid=""
    kill "$line_pid" 2>/dev/null || true
    wait "$line_pid" 2>/dev/null || true
    line_pid=""
    cmp -s -n "$size" "$work/received.bin" "$work/image.bin" || ok=0
    if [ "$ok" = 1 ]; then
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }'
    elif [ -z "$seed" ]; then
        echo "xmodem_vs_sx: $who: the transfer over the clean line failed" >&2
        exit 1
    else
        # What ours said of the failed run, for the one who reads the figures.
        if [ "$who" = ours ]; then
            echo "xmodem_vs_sx: ours, seed $seed: rx $([ "$rx_ok" = 1 ] && echo ended || echo failed)," \
                "the sender said: $(tail -n 1 "$work/sender.out" 2>/dev/null)" >&2
        fi
        echo failed
    fi
}

# A time as printed, or "failed".
seconds() {
    [ "$1" = failed ] && echo failed || awk -v t="$1" 'BEGIN { printf "%.3f s", t }'
}

size=$((mib * 1024 * 1024))
head -c "$size" /dev/urandom >"$work/image.bin"
best_ours=""
best_sx=""
worst_ours=""
worst_sx=""
missed=0
# Prints PASS when "$1 $2 $3" (a ratio, <= or >=, a target) holds, else
# FAIL; the caller counts the misses.
verdict() {
    if awk -v r="$1" -v t="$3" -v op="$2" 'BEGIN { exit !(op == "<=" ? r <= t : r >= t) }'; then
        echo PASS
    else
        echo FAIL
    fi
}
for round in 1 2 3 4 5; do
    t=$(run_once ours "$size")
    best_ours=$(awk -v a="$t" -v b="$best_ours" 'BEGIN { print (b == "" || a < b) ? a : b }')
    u=$(run_once sx "$size")
    best_sx=$(awk -v a="$u" -v b="$best_sx" 'BEGIN { print (b == "" || a < b) ? a : b }')
    worst_ours=$(awk -v a="$t" -v b="$worst_ours" 'BEGIN { print (b == "" || a > b) ? a : b }')
    worst_sx=$(awk -v a="$u" -v b="$worst_sx" 'BEGIN { print (b == "" || a > b) ? a : b }')
    printf 'clean line, round %d: ours %.3f s, sx -k %.3f s\n' "$round" "$t" "$u"
done

ours_kib=$(awk -v t="$best_ours" -v n="$size" 'BEGIN { print n / 1024 / t }')
sx_kib=$(awk -v t="$best_sx" -v n="$size" 'BEGIN { print n / 1024 / t }')
ratio=$(awk -v a="$ours_kib" -v b="$sx_kib" 'BEGIN { print a / b }')
printf 'xmodem_send (ours): %.1f KiB/s (best of 5: %.3f s for %d MiB)\n' "$ours_kib" "$best_ours" "$mib"
printf 'sx -k (lrzsz):      %.1f KiB/s (best of 5: %.3f s for %d MiB)\n' "$sx_kib" "$best_sx" "$mib"
printf 'spread of the rounds: ours %.1f %%, sx -k %.1f %%\n' \
    "$(awk -v a="$worst_ours" -v b="$best_ours" 'BEGIN { print (a / b - 1) * 100 }')" \
    "$(awk -v a="$worst_sx" -v b="$best_sx" 'BEGIN { print (a / b - 1) * 100 }')"
clean_verdict=$(verdict "$ratio" ">=" 0.97)
[ "$clean_verdict" = PASS ] || missed=$((missed + 1))
printf 'ratio ours/sx: %.3f (target >= 0.97)  %s\n' "$ratio" "$clean_verdict"
clean_ratio=$ratio
noisy_ratio=""

# The bad lines: name, KiB, chances per byte toward rx, then toward the
# sender (a few hundred answers go that way, so their chances are higher).
profiles=(
    "noisy 1024 1e-5,0,0 1e-5,0,0"
    "flips $noisy_kib 2e-5,0,0 2e-3,0,0"
    "flips+drops+stalls $noisy_kib 1e-5,1e-5,1e-5 1e-3,1e-3,1e-3"
)
for profile in "${profiles[@]}"; do
    read -r name kib to_rx to_sender <<<"$profile"
    size=$((kib * 1024))
    head -c "$size" /dev/urandom >"$work/image.bin"
    total_ours=0
    total_sx=0
    done_ours=0
    done_sx=0
    runs=0
    for seed in 1 2 3; do
        runs=$((runs + 1))
        t=$(run_once ours "$size" "$seed" "$to_rx" "$to_sender")
        u=$(run_once sx "$size" "$seed" "$to_rx" "$to_sender")
        printf 'bad line (%s), seed %d, %d KiB: ours %s, sx -k %s\n' "$name" "$seed" "$kib" \
            "$(seconds "$t")" "$(seconds "$u")"
        if [ "$t" != failed ]; then
            done_ours=$((done_ours + 1))
            total_ours=$(awk -v a="$total_ours" -v b="$t" 'BEGIN { print a + b }')
        fi
        if [ "$u" != failed ]; then
            done_sx=$((done_sx + 1))
            total_sx=$(awk -v a="$total_sx" -v b="$u" 'BEGIN { print a + b }')
        fi
    done
    if [ "$done_ours" -ge "$done_sx" ]; then delivered=PASS; else delivered=FAIL missed=$((missed + 1)); fi
    printf 'bad line (%s): delivered ours %d/%d, sx -k %d/%d (target: ours no fewer)  %s\n' \
        "$name" "$done_ours" "$runs" "$done_sx" "$runs" "$delivered"
    if [ "$done_ours" = "$runs" ] && [ "$done_sx" = "$runs" ]; then
        r=$(awk -v a="$total_ours" -v b="$total_sx" 'BEGIN { print a / b }')
        v=$(verdict "$r" "<=" 1.02)
        [ "$v" = PASS ] || missed=$((missed + 1))
        printf 'bad line (%s): time ratio ours/sx: %.3f (%.3f s against %.3f s; target <= 1.02)  %s\n' \
            "$name" "$r" "$total_ours" "$total_sx" "$v"
        if [ "$name" = noisy ]; then
            noisy_ratio=$r
            noisy_verdict=$v
        fi
    fi
done

printf 'clean line (%d MiB): speed ratio ours/sx %.3f (target >= 0.97)  %s\n' "$mib" "$clean_ratio" \
    "$clean_verdict"
if [ -n "$noisy_ratio" ]; then
    printf 'noisy line (flips 1e-5, 1 MiB): time ratio ours/sx %.3f (target <= 1.02)  %s\n' \
        "$noisy_ratio" "$noisy_verdict"
else
    printf 'noisy line (flips 1e-5, 1 MiB): no ratio (a sender failed a run)\n'
fi
if [ "$missed" -gt 0 ]; then
    echo "xmodem_vs_sx: $missed target(s) missed"
    exit 1
fi
