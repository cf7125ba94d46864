#!/usr/bin/env bash
# The grep engine against grep -rn and rg -j1 on a generated tree of 10,000 files (about 300 MB), one worker each;
# then, in the real window (offscreen unless DISPLAY is set), the time to the first hit, the largest gap of the
# event loop while results stream into a grep tab, and how soon Terminate is answered inside a huge file.
# usage: bench/compare-grep.sh [BUILD_DIR]   (the tree goes to $TLN_BENCH_DIR or bench/out)
# Never run by the tests. grep and rg are compared against here only.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
BENCH=$BUILD/bin/tln-bench
WORK=${TLN_BENCH_DIR:-$ROOT/bench/out}
TREE=$WORK/grep-tree
HUGE=$WORK/grep-huge
RUNS=${TLN_BENCH_RUNS:-5}

[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
mkdir -p "$WORK"
[ -d "$TREE" ] || python3 "$ROOT/bench/gen-grep-tree.py" "$TREE"

. "$ROOT/bench/timing.sh"

echo "== grep a tree: $(find -L "$TREE" -type f | wc -l) files, $(du -smL "$TREE" | cut -f1) MiB; one worker; best of $RUNS; seconds"
printf "%-26s %7s %7s %7s %7s %7s   %s\n" "case" "ours" "grep" "rg -j1" "/grep" "/rg" "matching lines: ours, grep, rg"
run_case() {
    local name=$1 ours_flags=$2 peer_flags=$3 pattern=$4 rg_flags=${5-$3}
    # shellcheck disable=SC2086
    local ours grep_t rg_t
    ours=$(printf "%.3f" "$(best_time "$BENCH" grep "$TREE" "$pattern" $ours_flags)")
    local n_ours n_grep n_rg
    n_ours=$("$BENCH" grep "$TREE" "$pattern" $ours_flags 2>/dev/null | tail -1 | sed 's/.*hits=//')
    grep_t=$(printf "%.3f" "$(best_time grep -rn $peer_flags -- "$pattern" "$TREE")")
    n_grep=$(grep -rn $peer_flags -- "$pattern" "$TREE" 2>/dev/null | grep -vc '^Binary file' || true)
    rg_t=$(printf "%.3f" "$(best_time rg -n -j1 --no-ignore $rg_flags -- "$pattern" "$TREE")")
    n_rg=$(rg -n -j1 --no-ignore $rg_flags -- "$pattern" "$TREE" 2>/dev/null | wc -l)
    printf "%-26s %7s %7s %7s %7s %7s   %s\n" "$name" "$ours" "$grep_t" "$rg_t" "$(ratio "$ours" "$grep_t")" \
        "$(ratio "$ours" "$rg_t")" "$n_ours, $n_grep, $n_rg"
}
run_case "rare literal" "" "" frobnicateWidget
run_case "literal, 100k+ lines" "" "" bufferSize
run_case "ignore case" "--ignore-case" "-i" FROBNICATEwidget
run_case "whole word" "--word" "-w" bufPos
run_case "regular expression" "--regex" "-E" 'm_[a-z]+Size\(' "" # rg reads expressions without -E (its -E names an encoding)
echo "targets: /grep below 1.00 on every case, /rg at most 2.00"
echo "start-up of tln-bench alone (loading Qt), best: $(best_time "$BENCH" grep /nonexistent x) s"
echo "the engine's own clock, one run each:"
for p in frobnicateWidget bufferSize; do
    printf "  %-18s %s\n" "$p" "$("$BENCH" grep "$TREE" "$p" 2>&1 >/dev/null)"
done

echo
echo "== in the window: results streamed into a grep tab"
"$BENCH" grepgui "$TREE" bufferSize
echo "targets: largest event-loop gap at most 50 ms"

# A huge file with its only hit at the very end: Terminate lands inside it.
if [ ! -f "$HUGE/huge.log" ]; then
    mkdir -p "$HUGE"
    python3 - "$HUGE/huge.log" <<'EOF'
import sys
line = b"2024-06-12 10:00:00 INFO worker 17 finished a step of the long computation\n"
with open(sys.argv[1], "wb") as f:
    block = line * 13000
    for _ in range(1024):
        f.write(block)
    f.write(b"the only needle\n")
EOF
fi
echo
echo "== Terminate inside a huge file ($(du -m "$HUGE/huge.log" | cut -f1) MiB), pressed 300 ms into the search"
"$BENCH" grepgui "$HUGE" needle --terminate-after 300
"$BENCH" grepgui "$HUGE" '(needle)' --regex --terminate-after 300
echo "target: Terminate answered within 100 ms"
