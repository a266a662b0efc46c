#!/usr/bin/env bash
# Builds everything into build/ and runs the whole suite: the tests, then the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# window layer's and end-to-end tests under ThreadSanitizer, then a short
# fixed run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Sanitizer pass: unit tests only (the end-to-end runs are covered above).
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE e2e

# ThreadSanitizer pass: the window layer's tests and the end-to-end runs
# (response files and Xvfb), where the installer's threads meet in the
# window model and the renderer.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target pm_tests pm_e2e_tests installer_wizard_e2e_tests wizard_text_fit_tests demo
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir build/tsan/tests/pm --output-on-failure -j "$jobs"
# The repeated runs (the kill loop, the 50-fold determinism plays) gain
# nothing from the sanitizer's slowness: the plain pass above runs them.
ctest --test-dir build/tsan/tests/e2e --output-on-failure -j "$jobs" -E '^(InstallTrust.KilledRuns|Determinism)|NOT_BUILT'
ctest --test-dir build/tsan/tests/wizard --output-on-failure -j "$jobs" -R '^TextFit'
unset TSAN_OPTIONS

# Fuzzing: each target for a fixed number of runs from its seed corpus.
if [ -d fuzz ] && ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzz_targets
  ctest --test-dir build/fuzz --output-on-failure -j "$jobs" -L fuzz
fi
