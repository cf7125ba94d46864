#!/usr/bin/env bash
# Whole-process timings of tln-bench against common tools on a 100 MiB code-like text, then grep on a tree of files.
# usage: bench/compare.sh [BUILD_DIR] [SECTION...]   (default: build and every section: replace algorithms findbox
#        replacedlg load japanese open complete commands vi grep ex; the texts go to $TLN_BENCH_DIR or bench/out)
# Never run by the tests. Tools compared against are for this script only (vim: apt-get install vim-nox).
# TLN_BASE_BENCH names another build's tln-bench whose close-tag and Japanese load rows are shown under ours.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
shift || true
SECTIONS=${*:-replace algorithms findbox replacedlg load japanese open complete commands vi grep ex}
want() { [[ " $SECTIONS " == *" $1 "* ]]; }
BENCH=$BUILD/bin/tln-bench
WORK=${TLN_BENCH_DIR:-$ROOT/bench/out}
TEXT=$WORK/text100.txt
RUNS=${TLN_BENCH_RUNS:-3}

[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
mkdir -p "$WORK"
[ -f "$TEXT" ] || python3 "$ROOT/bench/gen-text.py" "$TEXT"

. "$ROOT/bench/timing.sh"

row() { printf "%-44s %9s %9s %7s   %s\n" "$@"; }

# "SECONDS PEAK_KIB" of one run of a command, output discarded.
measure() {
    python3 -c '
import resource, subprocess, sys, time
t = time.perf_counter()
r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
d = time.perf_counter() - t
if r.returncode != 0:
    sys.exit("failed: " + " ".join(sys.argv[1:]))
print("%.4f %d" % (d, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
' "$@"
}

# "MEDIAN_SECONDS PEAK_KIB" over RUNS runs.
median_of() {
    local times=() peak=0 r s k
    for ((r = 0; r < RUNS; ++r)); do
        read -r s k < <(measure "$@")
        times+=("$s")
        ((k > peak)) && peak=$k
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v p="$peak" '{ a[NR] = $1 } END { printf "%s %d\n", a[int((NR + 1) / 2)], p }'
}

mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

have_vim=1
command -v vim >/dev/null || { have_vim=0; echo "(vim not found: apt-get install vim-nox to compare replace-all)"; }
vim_subst() { vim -u NONE -i NONE -n -es -c "$1" -c 'q!' "$TEXT"; }

# ---------------------------------------------------------------------------------------------
# Search and replace
if want replace; then
    echo
    echo "== search and replace ($(du -m "$TEXT" | cut -f1) MiB, best of $RUNS, seconds)"
    row "what" "ours" "theirs" "ratio" "target"

    if [ "$have_vim" = 1 ]; then
        vim_lit=$(best_time vim_subst '%s/buffer/BUFFER/g')
        ours_lit=$(best_time "$BENCH" replace "$TEXT" buffer BUFFER)
        ours_lit_undo=$(best_time "$BENCH" replace "$TEXT" buffer BUFFER --undo)
        row "replace-all buffer -> BUFFER vs vim :%s" "$ours_lit" "$vim_lit" "$(ratio "$ours_lit" "$vim_lit")" "<= 0.50"
        row "  the same plus undo" "$ours_lit_undo" "$vim_lit" "$(ratio "$ours_lit_undo" "$vim_lit")" "<= 1.00"

        vim_re=$(best_time vim_subst '%s/\<buf\w*/WORD/g')
        ours_re=$(best_time "$BENCH" replace "$TEXT" '\bbuf\w*' WORD --regex)
        ours_re_undo=$(best_time "$BENCH" replace "$TEXT" '\bbuf\w*' WORD --regex --undo)
        row "replace-all \\bbuf\\w* vs vim \\<buf\\w*" "$ours_re" "$vim_re" "$(ratio "$ours_re" "$vim_re")" "<= 0.50"
        row "  the same plus undo" "$ours_re_undo" "$vim_re" "$(ratio "$ours_re_undo" "$vim_re")" "<= 1.00"
    fi

    # Every character of a 10 MiB text: the hits of each line join into one edit.
    DENSE=$WORK/text10.txt
    [ -f "$DENSE" ] || python3 "$ROOT/bench/gen-text.py" "$DENSE" --mib 10
    if [ "$have_vim" = 1 ]; then
        vim_dense() { vim -u NONE -i NONE -n -es -c '%s/./x/g' "$@" -c 'q!' "$DENSE"; }
        vim_dot=$(best_time vim_dense)
        vim_dot_undo=$(best_time vim_dense -c 'u')
        ours_dot=$(best_time "$BENCH" replace "$DENSE" . x --regex)
        ours_dot_undo=$(best_time "$BENCH" replace "$DENSE" . x --regex --undo)
        row "replace-all . -> x, 10 MiB, vim :%s/./x/g" "$ours_dot" "$vim_dot" "$(ratio "$ours_dot" "$vim_dot")" "<= 0.50"
        row "  the same plus undo (vim: u)" "$ours_dot_undo" "$vim_dot_undo" "$(ratio "$ours_dot_undo" "$vim_dot_undo")" \
            "<= 0.50"
    fi

    # English-like words (hits of o from next to each other to many words apart) and comma-separated records (a
    # hit every few units), 60 MiB each.
    PROSE=$WORK/prose60.txt
    CSV=$WORK/csv60.txt
    [ -f "$PROSE" ] || python3 "$ROOT/bench/gen-text.py" "$PROSE" --mib 60 --kind prose
    [ -f "$CSV" ] || python3 "$ROOT/bench/gen-text.py" "$CSV" --mib 60 --kind csv
    if [ "$have_vim" = 1 ]; then
        for row in "prose|$PROSE|o|Z" "csv|$CSV|,|;"; do
            IFS='|' read -r name file find repl <<<"$row"
            vim_file() { vim -u NONE -i NONE -n -es -c "%s/$find/$repl/g" "$@" -c 'q!' "$file"; }
            vim_s=$(best_time vim_file)
            vim_u=$(best_time vim_file -c 'u')
            ours_s=$(best_time "$BENCH" replace "$file" "$find" "$repl")
            ours_u=$(best_time "$BENCH" replace "$file" "$find" "$repl" --undo)
            row "replace-all $find -> $repl, $name 60 MiB, vim :%s" "$ours_s" "$vim_s" "$(ratio "$ours_s" "$vim_s")" "<= 0.50"
            row "  the same plus undo (vim: u)" "$ours_u" "$vim_u" "$(ratio "$ours_u" "$vim_u")" "<= 0.50"
        done
    fi

    grep_rare=$(best_time grep -c frobnicateWidget "$TEXT")
    ours_rare=$(best_time "$BENCH" find "$TEXT" frobnicateWidget)
    row "count frobnicateWidget vs grep -c" "$ours_rare" "$grep_rare" "$(ratio "$ours_rare" "$grep_rare")" "<= 4.00"

    echo
    echo "counts: ours $("$BENCH" find "$TEXT" frobnicateWidget 2>/dev/null), grep -c $(grep -c frobnicateWidget "$TEXT");" \
         "buffer $("$BENCH" replace "$TEXT" buffer BUFFER 2>/dev/null) replaced;" \
         "\\bbuf\\w* $("$BENCH" replace "$TEXT" '\bbuf\w*' WORD --regex 2>/dev/null) replaced"
    echo "phases of one run (tln-bench's own clock; added: the peak beyond the loaded text, target <= 4 x file for ."
    echo "-> x):"
    "$BENCH" replace "$TEXT" buffer BUFFER --undo 2>&1 >/dev/null | sed 's/^/  literal: /'
    "$BENCH" replace "$TEXT" '\bbuf\w*' WORD --regex --undo 2>&1 >/dev/null | sed 's/^/  regex:   /'
    "$BENCH" replace "$DENSE" . x --regex --undo 2>&1 >/dev/null | sed 's/^/  dense:   /'
    "$BENCH" replace "$PROSE" o Z --undo 2>&1 >/dev/null | sed 's/^/  prose:   /'
    "$BENCH" replace "$CSV" , ';' --undo 2>&1 >/dev/null | sed 's/^/  csv:     /'
fi

if want algorithms; then
    echo
    echo "== search throughput per algorithm (search phase only, file MB per second)"
    names=(StdSearch QuickSearch ShiftAnd Tessolin BNDM SBNDM)
    for pattern in frobnicateWidget buffer; do
        for alg in 0 1 2 3 4 5; do
            line=$("$BENCH" find "$TEXT" "$pattern" --algorithm "$alg" 2>&1 | tr '\n' ' ')
            printf "  %-18s %-12s %s\n" "$pattern" "${names[$alg]}" "$line"
        done
        line=$("$BENCH" find "$TEXT" "$pattern" --regex 2>&1 | tr '\n' ' ')
        printf "  %-18s %-12s %s\n" "$pattern" "RegExp" "$line"
    done
fi

# ---------------------------------------------------------------------------------------------
# The find box and the replace dialog, through the real window (offscreen)
if want findbox; then
    echo
    echo "== find box: one key at a time, 12 keys from the middle of the file (ms; tln-bench's own clock)"
    QT_QPA_PLATFORM=offscreen "$BENCH" isearch "$TEXT" 2>/dev/null | tee "$WORK/isearch.txt"
    ours_miss=$(awk '/^one literal miss/ { for (i = 1; i <= NF; ++i) if ($i == "p50") { print $(i + 1) / 1000; exit } }' "$WORK/isearch.txt")
    grep_miss=$(best_time grep -c qh0 "$TEXT")
    row "what" "ours" "theirs" "ratio" "target"
    row "literal miss, key to answer vs grep -c" "$ours_miss" "$grep_miss" "$(ratio "$ours_miss" "$grep_miss")" "<= 1.00"
    ours_bare=$(awk '/^one literal miss/ { for (i = 1; i <= NF; ++i) if ($i == "alone") print $(i + 2) / 1000 }' "$WORK/isearch.txt")
    row "  the scan alone, no event loop between" "$ours_bare" "$grep_miss" "$(ratio "$ours_bare" "$grep_miss")" ""
fi

if want replacedlg; then
    if [ "$have_vim" = 1 ]; then
        echo
        echo "== replace dialog: replace-all and its undo against vim's :%s and u, phases only (seconds)"
        vim -u NONE -i NONE -n -es -c 'let t = reltime()' -c '%s/buffer/BUFFER/g' -c 'let a = reltimestr(reltime(t))' \
            -c 'let t = reltime()' -c 'undo' -c 'let b = reltimestr(reltime(t))' \
            -c "call writefile([a, b], '$WORK/vim-phases.txt')" -c 'q!' "$TEXT"
        vim_subst_s=$(sed -n 1p "$WORK/vim-phases.txt" | tr -d ' ')
        vim_undo_s=$(sed -n 2p "$WORK/vim-phases.txt" | tr -d ' ')
        QT_QPA_PLATFORM=offscreen "$BENCH" replacedlg "$TEXT" buffer BUFFER 2>/dev/null | tee "$WORK/replacedlg.txt"
        ours_dlg=$(awk '/^replace-all/ { print $2 / 1000 }' "$WORK/replacedlg.txt")
        ours_dlg_undo=$(awk '/^replace-all/ { print $5 / 1000 }' "$WORK/replacedlg.txt")
        row "what" "ours" "vim" "ratio" "target"
        row "dialog replace-all vs :%s" "$ours_dlg" "$vim_subst_s" "$(ratio "$ours_dlg" "$vim_subst_s")" "<= 0.50"
        row "dialog undo vs u" "$ours_dlg_undo" "$vim_undo_s" "$(ratio "$ours_dlg_undo" "$vim_undo_s")" "<= 0.50"
    fi
fi

# ---------------------------------------------------------------------------------------------
# Load and save
# Load and save of the same text in four encodings and line ends (bench/out/), against vim.
# Each figure is the median of RUNS runs of a whole process; peak memory is the process's
# largest resident set.
OUT=$WORK
LS_TEXT=$OUT/text100.txt
if want load; then
    [ -f "$OUT/text100-crlf.txt" ] || python3 "$ROOT/bench/gen-text.py" "$LS_TEXT" --variants

    echo
    echo "== load and save (median of $RUNS, seconds; peak resident MiB; x size = peak / file size)"
    printf "%-18s %-6s %8s %8s %7s %7s %8s %8s   %s\n" "file" "what" "ours" "vim" "ratio" "target" "peak" "x size" "result"
    for name in text100 text100-crlf text100-sjis text100-utf16; do
        f=$OUT/$name.txt
        size_kib=$(( $(stat -c %s "$f") / 1024 ))
        target_load="" target_save="" target_mem=""
        if [ "$name" = text100 ]; then target_load="<= 0.50"; target_save="<= 0.50"; fi

        read -r ours_load ours_load_kib < <(median_of "$BENCH" load "$f")
        read -r ours_save ours_save_kib < <(median_of "$BENCH" save "$f" "$OUT/saved.txt")
        if cmp -s "$f" "$OUT/saved.txt"; then same="saved back identical"; else same="SAVED BYTES DIFFER"; fi
        result=$("$BENCH" load "$f" 2>/dev/null | tail -1)
        if [ "$have_vim" = 1 ]; then
            read -r vim_load _ < <(median_of vim -u NONE -i NONE -N -es -c 'q!' "$f")
            read -r vim_save _ < <(median_of vim -u NONE -i NONE -N -es -c "w! $OUT/vim-saved.txt" -c 'q!' "$f")
            load_ratio=$(ratio "$ours_load" "$vim_load")
            save_ratio=$(ratio "$ours_save" "$vim_save")
        else
            vim_load="-" vim_save="-" load_ratio="-" save_ratio="-"
        fi
        printf "%-18s %-6s %8s %8s %7s %7s %8s %8s   %s\n" "$name" "load" "$ours_load" "$vim_load" "$load_ratio" \
            "$target_load" "$(mib "$ours_load_kib")" "$(ratio "$ours_load_kib" "$size_kib")" "$result"
        printf "%-18s %-6s %8s %8s %7s %7s %8s %8s   %s\n" "" "+save" "$ours_save" "$vim_save" "$save_ratio" \
            "$target_save" "$(mib "$ours_save_kib")" "$(ratio "$ours_save_kib" "$size_kib")" "$same"
    done
    rm -f "$OUT/saved.txt" "$OUT/vim-saved.txt"
    echo "targets: load and load+save at most half of vim's time on text100 (UTF-8); peak at most 2.6 x size"
    echo "one run's phases (tln-bench's own clock):"
    "$BENCH" save "$LS_TEXT" "$OUT/saved.txt" 2>&1 >/dev/null | sed 's/^/  text100: /'
    rm -f "$OUT/saved.txt"
fi

# Shift_JIS and EUC-JP loads against vim told the encoding ('fencs'), whole processes. Ours and vim's runs take
# turns, so that the machine's other load falls on both alike.
if want japanese; then
    [ -f "$OUT/text100-eucjp.txt" ] || python3 "$ROOT/bench/gen-text.py" "$LS_TEXT" --variants
    best_of() { printf '%s\n' "$@" | sort -n | head -1; }
    median_of_list() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
    echo
    echo "== Shift_JIS and EUC-JP loads against vim with the matching fencs ($RUNS runs each, taking turns; seconds)"
    printf "%-24s %8s %8s %8s %8s %7s %7s %8s   %s\n" "file (vim fencs)" "ours" "vim" "ours" "vim" "ratio" "ratio" "target" \
        "result"
    printf "%-24s %8s %8s %8s %8s %7s %7s %8s\n" "" "best" "best" "median" "median" "best" "median" ""
    for row in "text100-sjis|cp932" "text100-eucjp|euc-jp"; do
        IFS='|' read -r name fencs <<<"$row"
        f=$OUT/$name.txt
        ours_t=() vim_t=() base_t=()
        for ((r = 0; r < RUNS; ++r)); do
            read -r s _ < <(measure "$BENCH" load "$f")
            ours_t+=("$s")
            if [ "$have_vim" = 1 ]; then
                read -r s _ < <(measure vim -u NONE -i NONE -N -n -es --cmd "set fencs=$fencs" -c 'q!' "$f")
                vim_t+=("$s")
            fi
            if [ -n "${TLN_BASE_BENCH:-}" ] && [ -x "$TLN_BASE_BENCH" ]; then
                read -r s _ < <(measure "$TLN_BASE_BENCH" load "$f")
                base_t+=("$s")
            fi
        done
        "$BENCH" save "$f" "$OUT/saved.txt" >/dev/null 2>&1
        if cmp -s "$f" "$OUT/saved.txt"; then same="saved back identical"; else same="SAVED BYTES DIFFER"; fi
        rm -f "$OUT/saved.txt"
        ob=$(best_of "${ours_t[@]}") om=$(median_of_list "${ours_t[@]}")
        vb="-" vm="-" rb="-" rm="-"
        if [ "$have_vim" = 1 ]; then
            vb=$(best_of "${vim_t[@]}") vm=$(median_of_list "${vim_t[@]}")
            rb=$(ratio "$ob" "$vb") rm=$(ratio "$om" "$vm")
            vim -u NONE -i NONE -N -n -es --cmd "set fencs=$fencs" -c "call writefile([&fenc], '$WORK/vim-fenc.txt')" \
                -c 'q!' "$f"
            [ "$(cat "$WORK/vim-fenc.txt")" = "$fencs" ] || same="$same; vim read it as $(cat "$WORK/vim-fenc.txt")"
        fi
        printf "%-24s %8s %8s %8s %8s %7s %7s %8s   %s\n" "$name ($fencs)" "$ob" "$vb" "$om" "$vm" "$rb" "$rm" "<= 0.80" \
            "$("$BENCH" load "$f" 2>/dev/null | tail -1); $same"
        if [ ${#base_t[@]} -gt 0 ]; then
            bb=$(best_of "${base_t[@]}") bm=$(median_of_list "${base_t[@]}")
            printf "%-24s %8s %8s %8s %8s %7s %7s\n" "  the same, TLN_BASE_BENCH" "$bb" "$vb" "$bm" "$vm" \
                "$([ "$vb" = - ] && echo - || ratio "$bb" "$vb")" "$([ "$vm" = - ] && echo - || ratio "$bm" "$vm")"
        fi
    done
    echo "targets: each load at most 0.8 x vim's (aim: 0.5 x); the UTF-8 text100 row of the load section for scale"
fi

# ---------------------------------------------------------------------------------------------
# Opening in the window
# The real main window (offscreen) opens the file as File > Open does; the process ends at the first complete
# paint of its view. Then one full run reports the first key at the top and the peak memory.
if want open; then
    echo
    echo "== open in the window, to the first paint (median of $RUNS whole processes, seconds)"
    printf "%-18s %8s %8s %7s %7s\n" "file" "ours" "vim" "ratio" "target"
    read -r ours_open _ < <(median_of env QT_QPA_PLATFORM=offscreen "$BENCH" open "$LS_TEXT" --first-paint)
    if [ "$have_vim" = 1 ]; then
        read -r vim_open _ < <(median_of vim -u NONE -i NONE -N -es -c 'q!' "$LS_TEXT")
        open_ratio=$(ratio "$ours_open" "$vim_open")
    else
        vim_open="-" open_ratio="-"
    fi
    printf "%-18s %8s %8s %7s %7s\n" "text100" "$ours_open" "$vim_open" "$open_ratio" "<= 0.50"
    echo "one run in the window (tln-bench's own clock):"
    QT_QPA_PLATFORM=offscreen "$BENCH" open "$LS_TEXT" 2>/dev/null | sed 's/^/  /'
fi

# Completion: candidates gathered for one typed key at the end of the text (tln-bench's own clock, the text
# already loaded, as in the editor) next to rg listing the same words of the page-cached file.
if want complete; then
    C10=$WORK/text10.txt
    HTML=$WORK/html100.html
    [ -f "$C10" ] || python3 "$ROOT/bench/gen-text.py" "$C10" --mib 10
    [ -f "$HTML" ] || python3 "$ROOT/bench/gen-html.py" "$HTML"
    echo
    echo "== completion per typed key (p50 / p95 ms of 21 runs; rg: best whole process of $RUNS, ms)"
    printf "%-30s %18s %9s %7s   %s\n" "what" "ours p50/p95" "rg" "ratio" "target"
    for f in "$C10" "$TEXT"; do
        target="<= 30"; [ "$f" = "$TEXT" ] && target="<= 300"
        for p in b bu buff i; do
            line=$("$BENCH" complete "$f" "$p" 2>&1 >/dev/null)
            p50=$(sed -E 's/.*p50 ([0-9.]+) ms.*/\1/' <<<"$line")
            p95=$(sed -E 's/.*p95 ([0-9.]+) ms.*/\1/' <<<"$line")
            rg_ms=$(awk -v s="$(best_time rg -c "\\b$p\\w*" "$f")" 'BEGIN { printf "%.1f", s * 1000 }')
            printf "%-30s %18s %9s %7s   %s\n" "words '$p' $(basename "$f")" "$p50 / $p95" "$rg_ms" "$(ratio "$p50" "$rg_ms")" "$target"
        done
    done
    line=$("$BENCH" closetags "$HTML" 2>&1 >/dev/null)
    p50=$(sed -E 's/.*p50 ([0-9.]+) ms.*/\1/' <<<"$line")
    p95=$(sed -E 's/.*p95 ([0-9.]+) ms.*/\1/' <<<"$line")
    rg_ms=$(awk -v s="$(best_time rg -c '<[A-Za-z_]' "$HTML")" 'BEGIN { printf "%.1f", s * 1000 }')
    printf "%-30s %18s %9s %7s   %s\n" "close tags $(basename "$HTML")" "$p50 / $p95" "$rg_ms" "$(ratio "$p50" "$rg_ms")" "<= 300"
    # TLN_BASE_BENCH: another build's tln-bench (an older branch, say), for the same row before a change.
    if [ -n "${TLN_BASE_BENCH:-}" ] && [ -x "$TLN_BASE_BENCH" ]; then
        line=$("$TLN_BASE_BENCH" closetags "$HTML" 2>&1 >/dev/null)
        b50=$(sed -E 's/.*p50 ([0-9.]+) ms.*/\1/' <<<"$line")
        b95=$(sed -E 's/.*p95 ([0-9.]+) ms.*/\1/' <<<"$line")
        printf "%-30s %18s %9s %7s   %s\n" "  the same, TLN_BASE_BENCH" "$b50 / $b95" "$rg_ms" "$(ratio "$b50" "$rg_ms")" \
            "ours/base p50 $(ratio "$p50" "$b50")"
    fi
fi

# ---------------------------------------------------------------------------------------------
# Edit commands on everything selected
# Each command's phase and its undo's phase timed inside tln-bench (best of RUNS), against the
# whole sed process that rewrites the file the same way; peak = largest resident size during
# the two phases, against the file's size.
if want commands; then
    echo
    echo "== edit commands on everything selected ($(du -m "$TEXT" | cut -f1) MiB, best of $RUNS, seconds)"
    printf "%-12s %8s %8s %8s %7s %7s %7s %8s   %s\n" "command" "ours" "+undo" "sed" "ratio" "undo r" "target" "x size" "sed -E script"
    size_kib=$(( $(stat -c %s "$TEXT") / 1024 ))
    # "COMMAND_S UNDO_S PEAK_KIB" best of RUNS (the smallest of each).
    bench_command() {
        local best_c="" best_u="" peak=0 c u k ok r
        for ((r = 0; r < RUNS; ++r)); do
            read -r c u k ok < <("$BENCH" command "$TEXT" "$1" 2>/dev/null)
            [ "$ok" = 1 ] || { echo "tln-bench command $1 failed" >&2; exit 1; }
            best_c=$(awk -v a="$best_c" -v b="$c" 'BEGIN { print (a == "" || b < a) ? b : a }')
            best_u=$(awk -v a="$best_u" -v b="$u" 'BEGIN { print (a == "" || b < a) ? b : a }')
            ((k > peak)) && peak=$k
        done
        echo "$best_c $best_u $peak"
    }
    for row in "indent|s/^/\t/" "unindent|s/^(\t| {1,4})//" "join|-z s/\n[ \t]*/ /g" "encomment|s|^|//|" \
               "decomment|s|^([ \t]*)//|\1|" "newlines|s/$/\r/"; do
        name=${row%%|*}
        script=${row#*|}
        if [[ $script == -z* ]]; then
            sed_time=$(best_time sed -z -E "${script#-z }" "$TEXT")
        else
            sed_time=$(best_time sed -E "$script" "$TEXT")
        fi
        read -r ours undo peak < <(bench_command "$name")
        printf "%-12s %8s %8s %8s %7s %7s %7s %8s   %s\n" "$name" "$ours" "$undo" "$sed_time" "$(ratio "$ours" "$sed_time")" \
            "$(ratio "$undo" "$sed_time")" "<= 1.00" "$(ratio "$peak" "$size_kib")" "$script"
    done
    echo "targets: each command and its undo at most sed's whole-file rewrite; peak at most 4 x size"
    # Conversions with nothing selected (the whole text), where sed can do the same rewrite.
    TABS=$WORK/text100-tabs.txt
    [ -f "$TABS" ] || sed 's/    /\t/g' "$TEXT" >"$TABS"
    for row in "upper|$TEXT|y/abcdefghijklmnopqrstuvwxyz/ABCDEFGHIJKLMNOPQRSTUVWXYZ/" "tabs|$TABS|s/\t/    /g"; do
        IFS='|' read -r name file script <<<"$row"
        sed_time=$(best_time sed "$script" "$file")
        saved=$TEXT
        TEXT=$file
        read -r ours undo peak < <(bench_command "$name")
        TEXT=$saved
        file_kib=$(( $(stat -c %s "$file") / 1024 ))
        printf "%-12s %8s %8s %8s %7s %7s %7s %8s   %s\n" "$name" "$ours" "$undo" "$sed_time" "$(ratio "$ours" "$sed_time")" \
            "$(ratio "$undo" "$sed_time")" "<= 1.00" "$(ratio "$peak" "$file_kib")" "$script"
    done
    read -r ours undo peak < <(bench_command zenhan)
    printf "%-12s %8s %8s   peak %s x size   (full width to half width, all characters; no sed form)\n" zenhan "$ours" \
        "$undo" "$(ratio "$peak" "$size_kib")"
    for name in boxpaste paste; do
        read -r ours undo peak < <(bench_command "$name")
        printf "%-12s %8s %8s   peak %s x size   (%s)\n" "$name" "$ours" "$undo" "$(ratio "$peak" "$size_kib")" \
            "$([ "$name" = boxpaste ] && echo "10,000 rows in the middle" || echo "50 MB of text in the middle")"
    done
fi

# ---------------------------------------------------------------------------------------------
# vi commands
# dG and u on the whole text against vim's :normal, both as whole processes (load included); the
# counted commands must grow linearly: ten times the count at most twelve times the time.
if want vi; then
    echo
    echo "== vi commands (best of $RUNS, seconds, load included)"
    row "what" "ours" "vim" "ratio" "target"
    if [ "$have_vim" = 1 ]; then
        vim_dgu=$(best_time vim -u NONE -i NONE -n -es -c 'normal ggdGu' -c 'q!' "$TEXT")
        ours_dgu=$(best_time "$BENCH" vi "$TEXT" dG u)
        row "dG u on the text vs vim :normal ggdGu" "$ours_dgu" "$vim_dgu" "$(ratio "$ours_dgu" "$vim_dgu")" "<= 1.00"
    fi
    SHORT=$WORK/short-lines.txt
    LONG=$WORK/long-line.txt
    [ -f "$SHORT" ] || python3 -c "import sys; open(sys.argv[1], 'w').write(''.join('%05d\n' % i for i in range(1000)))" "$SHORT"
    [ -f "$LONG" ] || python3 -c "
import random, sys
r = random.Random(1)
open(sys.argv[1], 'w').write(''.join(r.choice('abcdefgh ') for _ in range(12000000)) + '\n')" "$LONG"
    # Milliseconds of the last KEYS argument of one tln-bench vi run.
    vi_ms() { "$BENCH" vi "$@" 2>/dev/null | tail -1 | awk '{ print $2 }'; }
    linear() {
        local what=$1 small=$2 big=$3
        printf "  %-40s %9s ms %9s ms  x%s (target <= 12)\n" "$what" "$small" "$big" "$(ratio "$big" "$small")"
    }
    echo "linearity (tln-bench's own clock, one run):"
    linear "1000000x / 10000000x on a 12 MB line" "$(vi_ms "$LONG" 1000000x)" "$(vi_ms "$LONG" 10000000x)"
    linear "10000p / 100000p of a 100-line register" "$(vi_ms "$SHORT" 100yy 10000p)" "$(vi_ms "$SHORT" 100yy 100000p)"
    linear "3dw then . 1000 / 10000 times" "$(vi_ms "$TEXT" 3dw '.*1000')" "$(vi_ms "$TEXT" 3dw '.*10000')"
    "$BENCH" vi "$TEXT" dG u 2>/dev/null | sed 's/^/  text: /'
fi

# ---------------------------------------------------------------------------------------------
# Grep over a tree of 10,000 files, against grep -rn and rg -j1, and in the window
if want grep; then
    echo
    "$ROOT/bench/compare-grep.sh" "$BUILD"
fi

# ---------------------------------------------------------------------------------------------
# ex commands
# :g/=/d (44% of the lines match), :%s/=/#/g (1.02 M hits) and :1,$co$ (a 200 MB text after it), each against
# vim's same ex command: the command's own time (tln-bench's clock; vim's reltime) and the whole process's peak
# resident memory (load included).
if want ex; then
    echo
    echo "== ex commands (one run each; seconds for the command alone, peak MiB of the whole process)"
    printf "%-20s %9s %9s %7s %10s %10s\n" "command" "ours s" "vim s" "ratio" "ours MiB" "vim MiB"
    for cmd in 'g/=/d' '%s/=/#/g' '1,$co$'; do
        read -r _ ours_kib < <(measure env QT_QPA_PLATFORM=offscreen "$BENCH" ex "$TEXT" "$cmd")
        ours_s=$(QT_QPA_PLATFORM=offscreen "$BENCH" ex "$TEXT" "$cmd" 2>/dev/null | tail -1 | awk '{ print $2 / 1000 }')
        if [ "$have_vim" = 1 ]; then
            read -r _ vim_kib < <(measure vim -u NONE -i NONE -n -es -c "let t = reltime()" -c "$cmd" \
                -c "let a = reltimestr(reltime(t))" -c "call writefile([a], '$WORK/vim-ex.txt')" -c 'q!' "$TEXT")
            vim_s=$(tr -d ' ' <"$WORK/vim-ex.txt")
            printf "%-20s %9s %9s %7s %10s %10s\n" ":$cmd" "$ours_s" "$vim_s" "$(ratio "$ours_s" "$vim_s")" \
                "$((ours_kib / 1024))" "$((vim_kib / 1024))"
        else
            printf "%-20s %9s\n" ":$cmd" "$ours_s"
        fi
    done
fi
