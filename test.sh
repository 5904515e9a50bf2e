#!/usr/bin/env bash
# Installs what is missing, builds the test configuration and runs the whole suite headless.
# QORLITH_SANITIZE=1 runs it again in the AddressSanitizer/UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# A failing test shows its output, so that a log of the run says why.
export CTEST_OUTPUT_ON_FAILURE=1
presets=(debug)
[ "${QORLITH_SANITIZE:-0}" = 1 ] && presets+=(asan)
for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" -j "$(nproc)"
done
