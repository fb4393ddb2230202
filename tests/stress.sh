#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real-window and soak tests of a build again and again while busy
# loops load the cores, and prints how often each test failed. Every run
# counts: there is no retry, so a test that fails here at all is flaky and
# needs fixing. Not part of ./test.sh.
#
#   tests/stress.sh [options] BUILD_DIR
#     -n N       rounds: each test runs N times (default 10)
#     -l LOOPS   busy loops beside the tests (default: nproc)
#     -j JOBS    tests run at once, as ctest --parallel (default 4)
#     -R REGEX   only the tests whose names match (ctest -R)
#     -k DIR     keep each round's ctest output in DIR
# Exits non-zero when any test failed in any round.
set -euo pipefail

usage() {
    sed -n '8,14p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

rounds=10 loops=$(nproc) jobs=4 regex='' keep=''
while getopts 'n:l:j:R:k:h' option; do
    case $option in
        n) rounds=$OPTARG ;;
        l) loops=$OPTARG ;;
        j) jobs=$OPTARG ;;
        R) regex=$OPTARG ;;
        k) keep=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
build=$1
for number in "$rounds" "$loops" "$jobs"; do
    [[ $number =~ ^[0-9]+$ ]] || { echo "stress.sh: '$number' is not a count" >&2; exit 2; }
done
if [ "$rounds" -lt 1 ] || [ "$jobs" -lt 1 ]; then echo "stress.sh: -n and -j need 1 or more" >&2; exit 2; fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress.sh: no ctest build in '$build'" >&2; exit 2; }

selection=(-L x11)
[ -z "$regex" ] || selection+=(-R "$regex")
mapfile -t tests < <(ctest --test-dir "$build" -N "${selection[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
[ "${#tests[@]}" -gt 0 ] || { echo "stress.sh: no real-window test selected" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/viktoriks-stress.XXXXXX")
busy=()
stop() {
    local pid
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < loops; i++)); do
    (while :; do :; done) &
    busy+=($!)
done
[ -z "$keep" ] || mkdir -p "$keep"

declare -A failures=()
for name in "${tests[@]}"; do failures[$name]=0; done
printf 'stress: %d tests x %d rounds, %d at once, %d busy loops on %d cores\n' \
    "${#tests[@]}" "$rounds" "$jobs" "$loops" "$(nproc)"
started=$SECONDS
for ((round = 1; round <= rounds; round++)); do
    log="$work/round-$round.log"
    ctest --test-dir "$build" "${selection[@]}" --parallel "$jobs" --output-on-failure >"$log" 2>&1 || true
    failed=()
    for name in "${tests[@]}"; do
        # "  3/23 Test  #7: NAME ......   Passed    2.10 sec"; anything else fails.
        line=$(grep -E "Test +#[0-9]+: $name [. ]" "$log" || true)
        if [[ $line != *" Passed "* ]]; then
            failures[$name]=$((failures[$name] + 1))
            failed+=("$name")
        fi
    done
    printf 'round %d/%d: %d failed %s(%d s so far)\n' "$round" "$rounds" "${#failed[@]}" \
        "${failed[*]:+(${failed[*]}) }" $((SECONDS - started))
    [ -z "$keep" ] || cp "$log" "$keep/round-$round.log"
done

printf '\n%-34s %6s %8s\n' test runs failures
total=0
for name in "${tests[@]}"; do
    printf '%-34s %6d %8d\n' "$name" "$rounds" "${failures[$name]}"
    total=$((total + failures[$name]))
done
printf '%d failures in %d runs, %d s\n' "$total" $((rounds * ${#tests[@]})) $((SECONDS - started))
[ "$total" -eq 0 ]
