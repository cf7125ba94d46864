#!/usr/bin/env bash
# Installs what is missing, builds (Release) in build/, and starts the editor with the given files.
set -euo pipefail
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
cmake --build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the editor needs a graphical session." >&2
  exit 1
fi
exec build/bin/TessolinEditor ${args[@]+"${args[@]}"}
