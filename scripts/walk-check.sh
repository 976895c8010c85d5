#!/bin/bash
# `make walk-check`: how strong the random walks are. Each fault of tests/walk_faults/ (a patch
# whose first line says what it puts in) goes into a scratch copy of the source, one at a time;
# the walks are built there and run with the seeds `make test` runs, then, for a fault those
# missed, for a bounded long run. A table says per fault and walk: caught by the make-test seeds
# (after how many steps), caught by the long run, or missed.
#
# Settings (environment): WALK_FAULTS (the patch files, default all of tests/walk_faults),
# WALK_CHECK_LONG_SEEDS (seeds of the long run, default 40), WALK_CHECK_LONG_STEPS (steps a seed,
# default 2000), WALK_CHECK_LONG_SECONDS (time bound of a long run, default 600), WALK_CHECK_TMP
# (where the scratch folder goes, default beside the checkout so the compiler cache serves it),
# JOBS.
set -u

SRC=$(cd "$(dirname "$0")/.." && pwd)
FAULTS=${WALK_FAULTS:-$(ls "$SRC"/tests/walk_faults/*.patch 2>/dev/null)}
LONG_SEEDS=${WALK_CHECK_LONG_SEEDS:-40}
LONG_STEPS=${WALK_CHECK_LONG_STEPS:-2000}
LONG_SECONDS=${WALK_CHECK_LONG_SECONDS:-600}
JOBS=${JOBS:-$(nproc)}
WALKS="test_shader_editor_walk test_shader_editor_long_walk app_window_compile_walk"

if [ -z "$FAULTS" ]; then
    echo "walk-check: no fault patches in tests/walk_faults" >&2
    exit 2
fi

ROOT=$(mktemp -d "${WALK_CHECK_TMP:-$(dirname "$SRC")}/.walk-check.XXXXXX") || exit 2
trap 'rm -rf "$ROOT"' EXIT
COPY=$ROOT/src
BUILD=$COPY/build
LOG=$ROOT/log
mkdir -p "$COPY" "$LOG"
# Paths in the cache are taken relative to this folder: the scratch build reuses what the
# checkout's build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$SRC")}

# The source as it stands in the checkout, tracked files and new ones, without build folders.
( cd "$SRC" && git ls-files -z --cached --others --exclude-standard ) |
    ( cd "$SRC" && tar --null -T - -cf - 2>/dev/null ) | tar -xf - -C "$COPY" || {
    echo "walk-check: could not copy the source" >&2
    exit 2
}

echo "walk-check: configuring a scratch build in $BUILD"
if ! cmake -S "$COPY" -B "$BUILD" -G Ninja >"$LOG/configure" 2>&1; then
    tail -20 "$LOG/configure"
    exit 2
fi
PRESENT=""
for walk in $WALKS; do
    if ninja -C "$BUILD" -t targets all 2>/dev/null | grep -q "^$walk:"; then
        PRESENT="$PRESENT $walk"
    else
        echo "walk-check: no walk $walk in this source: left out"
    fi
done

build() {
    cmake --build "$BUILD" -j "$JOBS" --target $PRESENT >"$LOG/build" 2>&1
}

# Runs one walk as `make test` does (its environment, HOME and TMPDIR of its own), with the
# environment given before it; prints "held", "caught after N steps", "caught" or "timed out".
run_walk() {
    local walk=$1 bound=$2
    shift 2
    local out="$LOG/run-$walk"
    env "$@" ctest --test-dir "$BUILD" -R "^$walk\$" --output-on-failure --timeout "$bound" >"$out" 2>&1
    local rc=$?
    if [ $rc -eq 0 ]; then
        echo "held"
        return
    fi
    if grep -q "Timeout" "$out"; then
        echo "timed out"
        return
    fi
    # The steps run before the failure: the seeds that held, each of their steps, and the
    # failing seed's.
    local steps
    steps=$(grep -oE "[0-9]+ steps in all" "$out" | head -1 | grep -oE "^[0-9]+")
    [ -n "$steps" ] || steps=$(grep -oE "failed after [0-9]+ steps" "$out" | head -1 | grep -oE "[0-9]+")
    if [ -n "$steps" ]; then
        echo "caught after $steps steps"
    else
        echo "caught"
    fi
}

ROWS=()
# The walks must hold on the source as it is, or no fault's result means anything.
echo "walk-check: building the source as it is"
if ! build; then
    tail -30 "$LOG/build"
    exit 2
fi
for walk in $PRESENT; do
    result=$(run_walk "$walk" 900)
    if [ "$result" != "held" ]; then
        echo "walk-check: $walk fails on the source as it is ($result); see below" >&2
        tail -120 "$LOG/run-$walk" >&2
        exit 1
    fi
done

last_files=""
for fault in $FAULTS; do
    name=$(basename "$fault" .patch)
    what=$(head -1 "$fault")
    # The files the last patch changed go back to the checkout's, newer than what was built
    # from the patched ones.
    for file in $last_files; do
        cp "$SRC/$file" "$COPY/$file" && touch "$COPY/$file"
    done
    last_files=$(grep -E '^\+\+\+ ' "$fault" | sed -E 's#^\+\+\+ [ab]/##; s#\t.*$##')
    echo "walk-check: $name: $what"
    if ! patch -p1 -s -d "$COPY" <"$fault" >"$LOG/patch" 2>&1; then
        ROWS+=("$name|does not apply|")
        cat "$LOG/patch"
        continue
    fi
    for file in $last_files; do
        touch "$COPY/$file"
    done
    if ! build; then
        ROWS+=("$name|does not build|")
        tail -20 "$LOG/build"
        continue
    fi
    short=""
    long=""
    for walk in $PRESENT; do
        result=$(run_walk "$walk" 900)
        case $result in
        caught*) short="$short $walk: ${result/caught/caught by make-test seeds};" ;;
        *) short="$short $walk: missed by make-test seeds ($result);" ;;
        esac
    done
    if ! echo "$short" | grep -q "caught by make-test seeds"; then
        for walk in $PRESENT; do
            result=$(run_walk "$walk" "$LONG_SECONDS" MOX_WALK_SEED=1000 MOX_WALK_SEEDS="$LONG_SEEDS" \
                MOX_WALK_STEPS="$LONG_STEPS")
            case $result in
            caught*) long="$long $walk: ${result/caught/caught by the long run};" ;;
            held) long="$long $walk: missed in $LONG_SEEDS seeds of $LONG_STEPS steps;" ;;
            *) long="$long $walk: missed in $LONG_SECONDS s;" ;;
            esac
        done
    fi
    ROWS+=("$name|$short|$long")
done
for file in $last_files; do
    cp "$SRC/$file" "$COPY/$file"
done

echo
echo "fault | the make-test seeds | a long run"
echo "---|---|---"
missed=0
for row in "${ROWS[@]}"; do
    echo "$row" | sed 's/|/ | /g'
    echo "$row" | cut -d'|' -f2 | grep -q "caught by make-test seeds" || missed=1
done
exit $missed
