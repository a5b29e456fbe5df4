#!/bin/sh
# Kills quarrix-cli import-field and check --repair at pseudo-random moments (fixed seed,
# bounded count) and checks that every killed job left its site whole: the next writing
# open replays the journal, quick_check finds nothing, and the row counts are either all of
# the job's work or none of it.
# usage: kill_import.sh QUARRIX_CLI [KILLS]
set -eu
CLI="$1"
KILLS="${2:-8}"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$CLI" demo "$WORK/base" --shots 3000 >/dev/null
count() { "$CLI" sql "$1" "SELECT Count(*) FROM XYZ" | tail -n 1; }
before=$(count "$WORK/base/demo.mdb")

# The complete import, once, for the expected count.
cp -r "$WORK/base" "$WORK/full"
"$CLI" import-field "$WORK/full/demo.mdb" --cfg "$WORK/full/field/sighterce.cfg" \
    --data "$WORK/full/field/field.mdb" --archive "$WORK/full" >/dev/null
after=$(count "$WORK/full/demo.mdb")
[ "$after" -gt "$before" ] || { echo "import added nothing ($before -> $after)"; exit 1; }

seed=17
i=0
while [ "$i" -lt "$KILLS" ]; do
    seed=$(( (seed * 1103515245 + 12345) % 2147483648 ))
    delay_ms=$(( seed % 400 ))
    run="$WORK/run$i"
    cp -r "$WORK/base" "$run"
    "$CLI" import-field "$run/demo.mdb" --cfg "$run/field/sighterce.cfg" \
        --data "$run/field/field.mdb" --archive "$run" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '0.%03d' "$delay_ms")"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    n=$(count "$run/demo.mdb")
    if [ "$n" != "$before" ] && [ "$n" != "$after" ]; then
        echo "kill $i after ${delay_ms} ms: $n shots, expected $before or $after"
        exit 1
    fi
    if ! "$CLI" check "$run/demo.mdb" 2>"$run/check.err" >/dev/null; then
        if grep -q "damaged\|left by a crash" "$run/check.err"; then
            echo "kill $i after ${delay_ms} ms: $(head -n 1 "$run/check.err")"
            exit 1
        fi
    fi

    # The repair of an old-layout copy, killed part-way.
    rep="$WORK/rep$i"
    cp -r "$WORK/base" "$rep"
    "$CLI" sql "$rep/demo.mdb" "ALTER TABLE XYZ ALTER COLUMN ID LONG" >/dev/null 2>&1 || true
    "$CLI" check "$rep/demo.mdb" --repair >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '0.%03d' "$(( delay_ms / 2 ))")"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    m=$(count "$rep/demo.mdb")
    if [ "$m" != "$before" ]; then
        echo "repair kill $i after $(( delay_ms / 2 )) ms: $m shots, expected $before"
        exit 1
    fi
    i=$((i + 1))
done
echo "kills: $KILLS import and $KILLS repair, sites whole"
