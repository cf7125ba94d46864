#!/usr/bin/env bash
# Starts the editor with the given files, first installing what is missing and building the program (Release) in
# build/. Only the program is built; ./test.sh builds and runs the tests.
set -euo pipefail
# Before anything is installed or built: without a display the editor cannot start at all.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the editor needs a graphical session." >&2
  exit 1
fi
args=()
for f in "$@"; do
  case "$f" in
    -*) args+=("$f") ;;
    *) args+=("$(realpath -m -- "$f")") ;;
  esac
done
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target TessolinEditor
exec build/bin/TessolinEditor ${args[@]+"${args[@]}"}
