#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the designer on the
# given document, or on the sample document.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
document="${1:-$here/examples/sample.qorlix}"
exec "$here/build/release/bin/qorlithStudio" "$document"
