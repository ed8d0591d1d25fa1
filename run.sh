#!/usr/bin/env bash
# Set up, build and run: ./run.sh test | ./run.sh example | ./run.sh build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
jobs=$(nproc 2>/dev/null || echo 2)

setup() {
  # Install the Debian packages the build and the tests need, when missing.
  local missing=()
  while read -r p; do
    [ -z "$p" ] && continue
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done < packages.txt
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  fi
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The programs the bundled example runs, and nothing else.
example_programs() {
  cmake -S . -B build >/dev/null
  cmake --build build -j "$jobs" --target quormproc_meta tavikproc_meta tileplot
}

case "${1:-}" in
  build)
    setup
    build build
    ;;
  test)
    setup
    build build
    build build-sanitize -DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    echo "== sanitizer build =="
    (cd build-sanitize && ctest -j "$jobs" --output-on-failure)
    echo "== normal build =="
    (cd build && ctest -j "$jobs" --output-on-failure)
    ;;
  example)
    setup
    example_programs
    bash tools/example.sh build
    ;;
  *)
    echo "usage: ./run.sh test | example | build" >&2
    exit 2
    ;;
esac
