#!/usr/bin/env bash
# ./run.sh as a new user meets it, with the installer, cmake and the program standing in: without a display it
# stops at once, before installing or building anything; with one it builds the program alone and starts it with
# the files made absolute.
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/bin" "$work/files"
cp "$source_dir/run.sh" "$work/repo/"
log=$work/log
cat > "$work/repo/scripts/deps.sh" <<STUB
#!/usr/bin/env bash
echo "deps" >> "$log"
STUB
cat > "$work/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "cmake \$*" >> "$log"
if [ "\$1" = --build ]; then
  mkdir -p build/bin
  printf '#!/usr/bin/env bash\necho "editor \$*" >> "%s"\n' "$log" > build/bin/TessolinEditor
  chmod +x build/bin/TessolinEditor
fi
STUB
chmod +x "$work/repo/scripts/deps.sh" "$work/bin/cmake"

failed=0
fail() {
  echo "FAIL: $*"
  echo "--- what ran:"
  cat "$log" 2>/dev/null
  failed=1
}

# No display.
cd "$work/files"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" "$work/repo/run.sh" a.txt 2>&1 >/dev/null)
rc=$?
[ "$rc" -ne 0 ] || fail "run.sh without a display exited with 0"
case "$err" in *"no display"*) ;; *) fail "run.sh without a display did not say so: $err" ;; esac
[ ! -e "$log" ] || fail "run.sh without a display installed or built something first"
rm -f "$log"

# A display.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:99 PATH="$work/bin:$PATH" "$work/repo/run.sh" a.txt -line=3 \
  >/dev/null 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "run.sh with a display exited with $rc"
builds=$(grep -c '^cmake --build' "$log" 2>/dev/null)
[ "$builds" = 1 ] || fail "run.sh built $builds times"
grep -q '^cmake --build build .*--target TessolinEditor\( \|$\)' "$log" || fail "run.sh did not build the program alone"
grep -q "^editor $work/files/a.txt -line=3\$" "$log" || fail "run.sh did not start the program with the files"

if [ "$failed" -eq 0 ]; then
  echo "1 passed, 0 failed"
else
  echo "0 passed, 1 failed"
fi
exit "$failed"
