#!/usr/bin/env bash
# Outline, Markdown and tags figures on generated inputs, the outline against ctags on the same file, and how the
# close-tag scan and zen-coding expansion grow with their input.
# usage: bench/compare-lang.sh [BUILD_DIR] [SECTION...]   (default: build and every section: outline tags refresh
#        large scaling idle; inputs go to $TLN_BENCH_DIR or bench/out)
# TLN_BASE_BENCH names another build's tln-bench (an older branch, say) whose close-tag figures are shown beside
# ours in the scaling section. Never run by the tests. Needs ctags (universal-ctags, installed by scripts/deps.sh).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
shift || true
SECTIONS=${*:-outline tags refresh large scaling idle}
want() { [[ " $SECTIONS " == *" $1 "* ]]; }
BENCH=$BUILD/bin/tln-bench
WORK=${TLN_BENCH_DIR:-$ROOT/bench/out}
RUNS=${TLN_BENCH_RUNS:-3}
GEN="python3 $ROOT/bench/gen-lang.py"

[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
mkdir -p "$WORK"
for mib in 1 10 100; do
    if want outline || { want refresh && [ "$mib" = 10 ]; } || { want large && [ "$mib" = 100 ]; }; then
        [ -f "$WORK/outline$mib.cpp" ] || $GEN cpp "$WORK/outline$mib.cpp" --mib "$mib"
        [ -f "$WORK/markdown$mib.md" ] || $GEN md "$WORK/markdown$mib.md" --mib "$mib"
    fi
done
if want tags; then [ -f "$WORK/tags1m" ] || $GEN tags "$WORK/tags1m" --lines 1000000; fi

# Best wall time in seconds of RUNS runs of a whole process.
best_time() {
    local best=""
    for ((r = 0; r < RUNS; ++r)); do
        local s e
        s=$(date +%s%N)
        "$@" >"$WORK/out.txt" 2>&1
        e=$(date +%s%N)
        best=$(awk -v a="$best" -v b="$(( (e - s) / 1000 ))" 'BEGIN { b /= 1e6; print (a == "" || b < a) ? b : a }')
    done
    echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The best parse-phase line of RUNS runs (tln-bench's own clock), for the linearity check.
phase_ms() {
    local best=""
    for ((r = 0; r < RUNS; ++r)); do
        local ms
        ms=$("$@" 2>&1 >/dev/null | sed -n "s/.*$PHASE \([0-9.]*\) ms.*/\1/p" | tail -1)
        best=$(awk -v a="$best" -v b="$ms" 'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    echo "$best"
}

if want outline; then
echo "== outline and Markdown throughput (best of $RUNS, parse phase only)"
printf "%-16s %10s %10s %10s\n" "input" "1 MiB" "10 MiB" "100 MiB"
PHASE=parse
o1=$(phase_ms "$BENCH" outline "$WORK/outline1.cpp")
o10=$(phase_ms "$BENCH" outline "$WORK/outline10.cpp")
o100=$(phase_ms "$BENCH" outline "$WORK/outline100.cpp")
printf "%-16s %8s ms %7s ms %7s ms   10x input: %sx and %sx time (target <= 12)\n" "outline" "$o1" "$o10" "$o100" \
    "$(ratio "$o10" "$o1")" "$(ratio "$o100" "$o10")"
PHASE=markdown:
m1=$(phase_ms "$BENCH" markdown "$WORK/markdown1.md")
m10=$(phase_ms "$BENCH" markdown "$WORK/markdown10.md")
m100=$(phase_ms "$BENCH" markdown "$WORK/markdown100.md")
printf "%-16s %8s ms %7s ms %7s ms   10x input: %sx and %sx time (target <= 12)\n" "markdown" "$m1" "$m10" "$m100" \
    "$(ratio "$m10" "$m1")" "$(ratio "$m100" "$m10")"
for f in outline1.cpp outline10.cpp outline100.cpp; do
    printf "  %-16s %s\n" "$f" "$("$BENCH" outline "$WORK/$f" 2>&1 | tr '\n' ' ')"
done
for f in markdown1.md markdown10.md markdown100.md; do
    printf "  %-16s %s\n" "$f" "$("$BENCH" markdown "$WORK/$f" 2>&1 | tr '\n' ' ')"
done

echo
echo "== outline of the 100 MiB file against ctags -x --c++-kinds=+p (whole processes, best of $RUNS, seconds)"
if command -v ctags >/dev/null; then
    ours=$(best_time "$BENCH" outline "$WORK/outline100.cpp")
    theirs=$(best_time ctags -x --c++-kinds=+p "$WORK/outline100.cpp")
    printf "%-44s %9s %9s %7s   %s\n" "what" "ours" "ctags" "ratio" "target"
    printf "%-44s %9s %9s %7s   %s\n" "outline100.cpp" "$ours" "$theirs" "$(ratio "$ours" "$theirs")" "<= 1.00"
else
    echo "(ctags not found: scripts/deps.sh installs universal-ctags)"
fi
fi

if want tags; then
echo
echo "== tag lookups in a tags file of 1,000,000 lines (target <= 100 ms each)"
"$BENCH" tags "$WORK/tags1m" name000000 name000001 name500000 name999998 name999999 nosuchname 2>&1 | sed 's/^/  /'
grep -v '^!_TAG_FILE_SORTED' "$WORK/tags1m" >"$WORK/tags1m-unsorted"
echo "  the same file without its sorted header (read whole):"
"$BENCH" tags "$WORK/tags1m-unsorted" name000000 name999999 2>&1 | sed 's/^/  /'
rm -f "$WORK/tags1m-unsorted" "$WORK/out.txt"
fi

if want refresh; then
echo
echo "== refresh cost while typing into 10 MiB files, both docks shown (target <= 50 ms/s)"
for at in body name newline; do
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BENCH" refresh "$WORK/outline10.cpp" --seconds 10 --at "$at" 2>/dev/null | sed 's/^/  /'
done
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BENCH" refresh "$WORK/markdown10.md" --seconds 10 --at body 2>/dev/null | sed 's/^/  /'
# The first keys into a 50 MiB HTML text of one line, the preview shown: its first fill and layout are paid for
# before them, and its back-off keeps later refreshes away (target < 200 ms each).
if [ ! -f "$WORK/oneline50.html" ]; then
    python3 "$ROOT/bench/gen-html.py" "$WORK/oneline50.tmp" --mib 50
    tr -d '\n' <"$WORK/oneline50.tmp" >"$WORK/oneline50.html" && rm "$WORK/oneline50.tmp"
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BENCH" refresh "$WORK/oneline50.html" --first-keys 20 2>/dev/null | sed 's/^/  /'
fi

if want large; then
# The 100 MiB C++ file in the window with the HTML and outline docks shown: the longest time the window's thread
# goes without a break while the file opens and its outline is made, and while line breaks are typed in its middle
# (10 s, one every 100 ms), and the peak resident size of the whole run, beside vim's resident size on the file.
# The first show paints the text with the docks or without; the stall while opening is counted after it.
stat_of() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { printf "%s %s\n", a[1], a[int((NR + 1) / 2)] }'; }
echo
echo "== the 100 MiB C++ file with both docks shown ($RUNS runs: best and median)"
typing=(); opening=(); peak=()
for ((r = 0; r < RUNS; ++r)); do
    out=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BENCH" refresh "$WORK/outline100.cpp" --seconds 10 --at newline 2>/dev/null)
    printf '%s\n' "$out" | sed 's/^/  /'
    typing+=("$(sed -nE 's/.*longest stall ([0-9.]+) ms with the docks.*/\1/p' <<<"$out")")
    opening+=("$(sed -nE 's/.*longest stall after the first show ([0-9.]+) ms.*/\1/p' <<<"$out")")
    peak+=("$(sed -nE 's/.*opened, ([0-9]+) MB in all.*/\1/p' <<<"$out")")
done
vim_mb=-
if command -v vim >/dev/null; then
    vim_kib=$(/usr/bin/time -f %M vim -u NONE -i NONE -n -es -c 'q!' "$WORK/outline100.cpp" 2>&1 >/dev/null | tail -1)
    vim_mb=$(awk -v k="$vim_kib" 'BEGIN { printf "%.0f", k / 1024 }')
fi
printf "%-44s %9s %9s %9s   %s\n" "what" "best" "median" "vim" "target"
read -r b m < <(stat_of "${opening[@]}")
printf "%-44s %9s %9s %9s   %s\n" "longest stall opening after first show, ms" "$b" "$m" "-" "<= 50"
read -r b m < <(stat_of "${typing[@]}")
printf "%-44s %9s %9s %9s   %s\n" "longest stall typing line breaks, ms" "$b" "$m" "-" "<= 50"
read -r b m < <(stat_of "${peak[@]}")
printf "%-44s %9s %9s %9s   %s\n" "peak resident, MB" "$b" "$m" "$vim_mb" "<= 700"
fi

if want idle; then
# The window at rest, once with the caret blinking and once without: run in a folder of its own, which the file
# pane watches. With DISPLAY and QT_QPA_PLATFORM=xcb it runs in that X server.
[ -f "$WORK/rest/rest.cpp" ] || { mkdir -p "$WORK/rest" && $GEN cpp "$WORK/rest/rest.cpp" --mib 1; }
echo
echo "== at rest: a C++ file open in the window, nothing touched (target < 0.5 % of a core)"
(cd "$WORK/rest" && QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BENCH" idle rest.cpp 2>/dev/null) | sed 's/^/  /'
fi

if want scaling; then
# The p50 (closetags) or best (zen) figure of one tln-bench line.
figure() { sed -nE "s/.*$1 ([0-9.]+) ms.*/\1/p" | tail -1; }
row3() { printf "%-30s %9s ms %9s ms %9s ms   10x input: %sx and %sx time (target <= 12)\n" "$1" "$2" "$3" "$4" \
    "$(ratio "$3" "$2")" "$(ratio "$4" "$3")"; }
echo
echo "== close-tag scan and zen expansion against their input (closetags: p50 of 21 runs; zen: best of 21)"
for mib in 1 10 100; do
    [ -f "$WORK/html$mib.html" ] || python3 "$ROOT/bench/gen-html.py" "$WORK/html$mib.html" --mib "$mib"
done
for kib in 64 1024 10240; do
    [ -f "$WORK/quotes$kib.html" ] || python3 "$ROOT/bench/gen-html.py" "$WORK/quotes$kib.html" --kib "$kib" --escaped-quotes
done
printf "%-30s %12s %12s %12s\n" "input" "1x" "10x" "100x"
c=(); for mib in 1 10 100; do c+=("$("$BENCH" closetags "$WORK/html$mib.html" 2>&1 >/dev/null | figure p50)"); done
row3 "close tags, HTML 1/10/100 MiB" "${c[@]}"
c=(); for kib in 64 1024 10240; do c+=("$("$BENCH" closetags "$WORK/quotes$kib.html" 2>&1 >/dev/null | figure p50)"); done
printf "%-30s %9s ms %9s ms %9s ms   16x input: %sx time, then 10x input: %sx time\n" \
    "close tags, \\' 64K/1M/10M" "${c[@]}" "$(ratio "${c[1]}" "${c[0]}")" "$(ratio "${c[2]}" "${c[1]}")"
for shape in groups nest; do
    z=(); for units in 10000 100000 1000000; do z+=("$("$BENCH" zen "$shape" "$units" --runs 21 2>&1 >/dev/null | figure best)"); done
    row3 "zen $shape 10K/100K/1M units" "${z[@]}"
done
z=(); for units in 10000 100000 1000000; do z+=("$("$BENCH" zen parens "$units" --runs 21 2>&1 >/dev/null | figure best)"); done
row3 "zen parens (refused as deep)" "${z[@]}"
for a in "groups 1000000" "nest 1000000" "parens 1000000"; do
    printf "  zen %-16s %s\n" "$a" "$("$BENCH" zen $a --runs 1 2>/dev/null)"
done

if [ -n "${TLN_BASE_BENCH:-}" ] && [ -x "$TLN_BASE_BENCH" ]; then
    echo
    echo "== close tags against $TLN_BASE_BENCH (p50 ms; the escaped quotes: one run each)"
    printf "%-30s %12s %12s %7s\n" "input" "ours" "base" "ratio"
    ours=$("$BENCH" closetags "$WORK/html100.html" 2>&1 >/dev/null | figure p50)
    base=$("$TLN_BASE_BENCH" closetags "$WORK/html100.html" 2>&1 >/dev/null | figure p50)
    printf "%-30s %9s ms %9s ms %7s\n" "html100.html" "$ours" "$base" "$(ratio "$ours" "$base")"
    ours=$("$BENCH" closetags "$WORK/quotes64.html" --runs 1 2>&1 >/dev/null | figure p50)
    base=$("$TLN_BASE_BENCH" closetags "$WORK/quotes64.html" --runs 1 2>&1 >/dev/null | figure p50)
    printf "%-30s %9s ms %9s ms %7s\n" "quotes64.html" "$ours" "$base" "$(ratio "$ours" "$base")"
fi
fi
