# Timing helpers of the comparison scripts, sourced by them: RUNS and WORK are theirs.

# Best wall time in seconds of RUNS runs of a whole process. The best, not the median: on a shared machine the others'
# load only ever adds.
best_time() {
    local best=""
    for ((r = 0; r < RUNS; ++r)); do
        local s e
        s=$(date +%s%N)
        "$@" >"$WORK/out.txt" 2>&1  # not /dev/null: grep stops at the first hit there
        e=$(date +%s%N)
        best=$(awk -v a="$best" -v b="$(( (e - s) / 1000 ))" 'BEGIN { b /= 1e6; print (a == "" || b < a) ? b : a }')
    done
    echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
