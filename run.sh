#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the designer on the
# given document, or on the sample document.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
# Without a display the designer cannot open a window; say so before installing and building.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display (\$DISPLAY and \$WAYLAND_DISPLAY are empty), so the designer cannot start; run the tests headless with ./test.sh" >&2
    exit 1
fi
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
document="${1:-$here/examples/sample.qorlix}"
exec "$here/build/release/bin/qorlithStudio" "$document"
