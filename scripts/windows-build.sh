#!/bin/bash
# Builds the Windows program and its tests with MinGW-w64, and the Linux
# gravity-digest to compare the Windows one with.
#
#   scripts/windows-build.sh
#
# Directories (override through the environment):
#   GRAVITY_WIN_BUILD     cross build, default build-win
#   GRAVITY_DIGEST_BUILD  Linux build of gravity-digest, default build-digest;
#                         an existing Linux build directory can be reused
#   GRAVITY_JOBS          parallel jobs, default 2
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
win=${GRAVITY_WIN_BUILD:-$root/build-win}
native=${GRAVITY_DIGEST_BUILD:-$root/build-digest}
jobs=${GRAVITY_JOBS:-2}

# gravity-bench.exe goes into the Windows zip; render-bench needs Google
# Benchmark, which the cross build lacks, and is left out by itself.
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DGRAVITY_SANITIZE=OFF -DGRAVITY_BENCH=ON
cmake --build "$win" -j "$jobs"

# gravity-digest is one of the test tools; a new folder leaves out the
# benchmarks, a reused one keeps its own choice there.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DGRAVITY_BENCH=OFF
else
  cmake -S "$root" -B "$native" -DBUILD_TESTING=ON
fi
cmake --build "$native" -j "$jobs" --target gravity_digest
