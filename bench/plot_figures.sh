#!/bin/sh
# The plotting figures a user waits for, timed end to end through quarrix-cli on a generated
# site, each beside its reference run on the same data in the same run:
#
#   bench/plot_figures.sh [QUARRIX_CLI] [SHOTS]     (defaults: build/quarrix-cli, 1000000)
#
# Wall seconds and peak memory come from /usr/bin/time; the references are gnuplot (render),
# sqlite3 (reads, bulk insert, workbook copy) and `quarrix-cli sql` (the criteria join).
# Installs gnuplot-nox when it is missing (apt-get, so sudo when not root).
set -e
CLI="$(realpath "${1:-build/quarrix-cli}")"
SHOTS="${2:-1000000}"
[ -x "$CLI" ] || { echo "no quarrix-cli at $CLI (build it first)" >&2; exit 2; }
if ! command -v gnuplot >/dev/null; then
    SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
    $SUDO apt-get install -y -qq gnuplot-nox >/dev/null
fi
for tool in sqlite3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

W="$(mktemp -d)"
trap 'rm -rf "$W"' EXIT
T="$W/time.txt"

# run NAME CMD...: runs CMD, keeps its wall seconds in $SEC and its peak KB in $KB.
run() {
    name="$1"; shift
    /usr/bin/time -f "%e %M" -o "$T" "$@" >"$W/$name.out" 2>"$W/$name.err" ||
        { echo "$name failed:" >&2; cat "$W/$name.err" >&2; exit 1; }
    SEC=$(cut -d' ' -f1 "$T"); KB=$(cut -d' ' -f2 "$T")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
row() { printf '%-44s %10s   %-34s %s\n' "$1" "$2" "$3" "$4"; }

echo "quarrix-cli: $CLI   shots: $SHOTS   machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
row "work" "quarrix" "reference" "ratio / target"

run demo "$CLI" demo "$W/demo" --shots "$SHOTS" --seed 7
row "demo --shots $SHOTS" "${SEC} s" "-" "target <= 6 s"
SITE="$W/site.mdb"
cp "$W/demo/demo.mdb" "$SITE"
SIZE0=$(stat -c %s "$SITE")

# Reads of the shots: the reference reads X, Y, Z and Suffix of every row (aggregated, so
# that printing 10^6 lines is not timed).
run ref_read sqlite3 "$SITE" "SELECT max(X), max(Y), max(Z), max(Suffix) FROM XYZ"
REF_READ=$SEC
run plot_all "$CLI" plot "$SITE" all
row "plot all" "${SEC} s" "sqlite3 read X,Y,Z,Suffix ${REF_READ} s" "target <= 0.8 s"

COND="Context.CODE = 'LITHIC'"
run ref_join "$CLI" sql "$SITE" "SELECT count(*) FROM XYZ INNER JOIN Context ON (XYZ.Unit = Context.Unit AND XYZ.ID = Context.ID) WHERE $COND"
REF_JOIN=$SEC
run plot_where "$CLI" plot "$SITE" "where:$COND"
row "plot where:$COND" "${SEC} s" "sql count of the join ${REF_JOIN} s" "target <= 1.2 s"
SIZE1=$(stat -c %s "$SITE")
row "site file after both plots" "$SIZE1 B" "before: $SIZE0 B" "target: unchanged"

# Render beside gnuplot drawing the same coordinates (the text file is written untimed).
sqlite3 -separator ' ' "$SITE" "SELECT X, Y FROM XYZ WHERE Z IS NOT NULL" >"$W/xy.txt"
cat >"$W/xy.gp" <<EOF
set terminal pngcairo size 1200,900
set output '$W/gnuplot.png'
unset key
plot '$W/xy.txt' using 1:2 with dots
EOF
run gnuplot gnuplot "$W/xy.gp"
REF_RENDER=$SEC
run render "$CLI" render "$SITE" all --size 1200x900 --out "$W/plan.png"
RENDER=$SEC
row "render all --size 1200x900" "${RENDER} s" "gnuplot ${REF_RENDER} s" "$(ratio "$RENDER" "$REF_RENDER") x (target <= 0.5)"
row "render peak memory" "$((KB / 1024)) MB" "-" "target <= 200 MB"

run render_col "$CLI" render "$SITE" all --size 1200x900 --color-by Context.CODE --out "$W/col.png"
row "colouring by Context.CODE (render difference)" \
    "$(awk -v a="$SEC" -v b="$RENDER" 'BEGIN { printf "%.2f s", a - b }')" "-" "target <= 0.5 s"

# Keeping a plot: the save is what `--keep` adds to the plot (copy into the site file and
# the data table's standard indexes); sqlite3 does the same copy from an attached file.
run plot_all2 "$CLI" plot "$SITE" all
PLOT=$SEC
cp "$W/demo/demo.mdb" "$W/keep.mdb"
run keep "$CLI" plot "$W/keep.mdb" all --keep allkept
SAVE=$(awk -v a="$SEC" -v b="$PLOT" 'BEGIN { printf "%.2f", a - b }')
COLS="recordCounter INTEGER PRIMARY KEY, Unit VARCHAR(15) COLLATE NOCASE, ID VARCHAR(15) COLLATE NOCASE, x REAL, y REAL, z REAL, suffix REAL, sn INTEGER"
sqlite3 "$W/wb.db" "ATTACH '$SITE' AS site" "CREATE TABLE w($COLS)" \
    "INSERT INTO w(Unit, ID, x, y, z, suffix, sn) SELECT Unit, ID, X, Y, Z, Suffix, 1 FROM site.XYZ ORDER BY Unit, ID, Suffix"
cp "$W/demo/demo.mdb" "$W/ref.mdb"
run ref_keep sqlite3 "$W/ref.mdb" "ATTACH '$W/wb.db' AS s" "BEGIN" "CREATE TABLE k($COLS)" \
    "INSERT INTO k SELECT * FROM s.w" "CREATE INDEX k1 ON k(sn)" "CREATE INDEX k2 ON k(Unit)" \
    "CREATE INDEX k3 ON k(ID)" "CREATE INDEX k4 ON k(Unit, ID)" "CREATE INDEX k5 ON k(Unit, ID, suffix)" \
    "CREATE INDEX k6 ON k(x)" "CREATE INDEX k7 ON k(z)" "CREATE INDEX k8 ON k(y)" \
    "CREATE INDEX k9 ON k(Unit, suffix)" "COMMIT"
row "keeping the plot (--keep minus plot)" "${SAVE} s" "sqlite3 copy + indexes ${SEC} s" \
    "$(ratio "$SAVE" "$SEC") x (target <= 1.2)"

# Bulk insert of XYZ rows with their indexes (a copy of every shot under new unit names, as
# an import of new finds), beside sqlite3 running the same statement.
# (The same statement in each dialect: Jet joins text with "&", SQLite with "||".)
INS="INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) SELECT 'Z' & Unit, ID, Suffix, X, Y, Z FROM XYZ"
INS_REF="INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) SELECT 'Z' || Unit, ID, Suffix, X, Y, Z FROM XYZ"
cp "$W/demo/demo.mdb" "$W/ins.mdb"
run ins "$CLI" sql "$W/ins.mdb" "$INS"
INS_Q=$SEC
cp "$W/demo/demo.mdb" "$W/ins_ref.mdb"
run ins_ref sqlite3 "$W/ins_ref.mdb" "$INS_REF"
row "bulk insert of $SHOTS XYZ rows" \
    "$(awk -v n="$SHOTS" -v s="$INS_Q" 'BEGIN { printf "%.0f rows/s", n / s }')" \
    "sqlite3 $(awk -v n="$SHOTS" -v s="$SEC" 'BEGIN { printf "%.0f rows/s", n / s }')" \
    "target >= 500000 rows/s"
