#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the unit
# and pixel tests, the end-to-end tests under an X server (a private Xvfb
# when there is no display), all of them again built with AddressSanitizer
# and UndefinedBehaviorSanitizer, the step tests under ThreadSanitizer, the
# Windows build under Wine, and the packages
# (the .deb installed, run and purged; the Windows zip).
#   scripts/test.sh [--no-windows]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows=1
for arg in "$@"; do
  case "$arg" in
    --no-windows) windows=0 ;;
    *) echo "usage: $0 [--no-windows]" >&2; exit 2 ;;
  esac
done

install_packages "${PACKAGES[@]}"

# Pixel and end-to-end tests must run here, never be skipped.
export GRAVITY_REQUIRE_GL=1 GRAVITY_REQUIRE_DISPLAY=1

echo "== Build and test (Release)"
build "$ROOT/build" -DBUILD_TESTING=ON -DGRAVITY_SANITIZE=OFF -DGRAVITY_BENCH=ON
with_display ctest --test-dir "$ROOT/build" --output-on-failure --no-tests=error -j "$(jobs)"

echo "== All the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
build "$ROOT/build-sanitize" -DBUILD_TESTING=ON -DGRAVITY_SANITIZE=ON -DGRAVITY_BENCH=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
with_display ctest --test-dir "$ROOT/build-sanitize" --output-on-failure --no-tests=error -j "$(jobs)"

echo "== Step tests under ThreadSanitizer (not the 7500-particle cases: minutes each there)"
configure "$ROOT/build-tsan" -DBUILD_TESTING=ON -DGRAVITY_SANITIZE=OFF -DGRAVITY_TSAN=ON -DGRAVITY_BENCH=OFF
cmake --build "$ROOT/build-tsan" -j "$(jobs)" --target simulation_step_one_particle_test simulation_step_whole_frame_test \
  simulation_force_factor_test
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir "$ROOT/build-tsan" --output-on-failure -j "$(jobs)" -L step --no-tests=error -E "/7500_"

if [ "$windows" -eq 1 ] && [ -x "$ROOT/scripts/windows-test.sh" ]; then
  echo "== Windows build under Wine"
  "$ROOT/scripts/windows-test.sh"
fi

echo "== Packages: the .deb installed, run and purged; the Windows zip"
package_args=()
[ "$windows" -eq 1 ] || package_args+=(--no-windows)
"$ROOT/scripts/package-test.sh" "${package_args[@]}"
