#!/usr/bin/env bash
# Installs what is missing, builds gravity and starts it with the arguments
# given (none: the demo until Space; see gravity --help).
#   scripts/run.sh [--benchmark SECONDS [--json]]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${PACKAGES[@]}"
# The same folder as test.sh, which turns the tests back on for itself. The
# build's output goes to stderr: stdout is gravity's own (its --benchmark line).
build "$ROOT/build" -DBUILD_TESTING=OFF -DGRAVITY_SANITIZE=OFF >&2
exec "$ROOT/build/app/gravity" "$@"
