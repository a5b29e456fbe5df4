#!/bin/bash
# The bash completion of quarrix-cli, driven as bash drives it, against the built program.
# Usage: completion_test.sh QUARRIX_CLI COMPLETION_FILE
set -u
export LC_ALL=C
CLI=$1
# shellcheck source=/dev/null
source "$2"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir "$T/sub" "$T/site.dir"
touch "$T/a.mdb" "$T/B.MDB" "$T/notes.txt"

failures=0
# check "WORDS..." EXPECTED: completes the last word; EXPECTED is the sorted replies.
check() {
    local line=$1 expected=$2 got
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$CLI
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quarrix_cli
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line' gave '$got', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check "quarrix-cli im" "images import-field import-tabulo"
check "quarrix-cli imp" "import-field import-tabulo"
check "quarrix-cli images s.mdb re" "resume"
check "quarrix-cli --v" "--version"
check "quarrix-cli import-field $T/a.mdb --a" "--archive"
check "quarrix-cli import-field $T/a.mdb --cfg x --data y --" \
    "--archive --cfg --data --keep-last-import --no-check-dups --no-justify"
check "quarrix-cli check s.mdb --" "--prepare --repair"
check "quarrix-cli ex" "export export-table"
check "quarrix-cli squid s.mdb --" "--dos --out"
check "quarrix-cli export-table s.mdb table:Context --f" "--fields --first-shots"
# Option values: a list of choices, a placeholder with nothing to offer, folders, files.
check "quarrix-cli render s.mdb all --view " "3d: front plan section: side"
check "quarrix-cli render s.mdb all --overlay " "datums grid refits units"
check "quarrix-cli demo d --shots " ""
check "quarrix-cli import-field s.mdb --archive $T/s" "$T/site.dir $T/sub"
check "quarrix-cli import-field s.mdb --cfg $T/n" "$T/notes.txt"
# Positional arguments, counted past options and their values.
check "quarrix-cli demo $T/" "$T/site.dir $T/sub"
check "quarrix-cli tables $T/" "$T/B.MDB $T/a.mdb $T/site.dir $T/sub"
check "quarrix-cli plot --x $T/a.mdb " "all imaged last-import plotfile: query: since: table: where:"
check "quarrix-cli nosuchjob " ""

# Every job of --help is offered.
jobs=$("$CLI" --help | sed -n 's/^  \([a-z][a-z0-9-]*\).*/\1/p' | sort | tr '\n' ' ')
check "quarrix-cli " "$(printf '%s\n' $jobs --help --version | sort | tr '\n' ' ' | sed 's/ $//')"
[[ $jobs == *render* && $jobs == *demo* ]] || { echo "FAIL: --help lists '$jobs'"; failures=$((failures + 1)); }

exit $((failures > 0))
