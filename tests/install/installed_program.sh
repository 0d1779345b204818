#!/usr/bin/env bash
# Installs the build into a temporary prefix (DESTDIR) and runs the installed
# batch program as an operator would, with a home folder of its own: the
# survey database is made in the per-user data folder, an import and a report
# work; a portable folder that can be written keeps its database, one that
# cannot falls back to the per-user folder without a word; the launcher and
# the AppStream description pass their validators.
# Usage: installed_program.sh BUILD_DIR FIXTURES_DIR VERSION
set -euo pipefail
build="$1"
fixtures="$2"
version="$3"
work="$(mktemp -d)"
helper=""
cleanup() {
    if [ -n "$helper" ]; then kill "$helper" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage="$work/stage"
prefix=/opt/vimbel
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
bin="$stage$prefix/bin"
share="$stage$prefix/share"
for f in "$bin/vimbel" "$bin/vimbel-cli" "$share/vimbel/vimbel.emp" \
         "$share/applications/org.vimbel.Vimbel.desktop" \
         "$share/metainfo/org.vimbel.Vimbel.metainfo.xml" \
         "$share/icons/hicolor/scalable/apps/org.vimbel.Vimbel.svg" \
         "$share/icons/hicolor/256x256/apps/org.vimbel.Vimbel.png"; do
    [ -f "$f" ] || fail "not installed: ${f#"$stage"}"
done

# An operator with a fresh home; nothing of the build's environment.
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME
export XDG_DATA_DIRS="$work/no-system-data"
cli="$bin/vimbel-cli"
data="$HOME/.local/share/vimbel"

[ "$("$cli" --version)" = "vimbel-cli $version" ] || fail "vimbel-cli --version: $("$cli" --version)"
[ "$("$bin/vimbel" --version)" = "vimbel $version" ] || fail "vimbel --version"
[ "$("$cli" where)" = "$data" ] || fail "where: $("$cli" where)"
[ -f "$data/vimbel.mdb" ] || fail "no vimbel.mdb in the per-user folder"
cmp -s "$data/vimbel.mdb" "$share/vimbel/vimbel.emp" || fail "vimbel.mdb is not the empty database"

"$cli" import "$fixtures/survey_example.svy" --location "Elm Street at the school" \
    --direction North --zone School --trailer A --limit 025 >"$work/import.out" 2>"$work/import.err" ||
    fail "import: $(cat "$work/import.err")"
batch="$("$cli" list | head -n 1)"
[ -n "$batch" ] || fail "list shows no survey after the import"
"$cli" report "$batch" --kind summary --pdf "$work/summary.pdf" 2>"$work/report.err" ||
    fail "report: $(cat "$work/report.err")"
pdftotext "$work/summary.pdf" - | grep -q "Elm Street at the school" || fail "the report lacks its location"
"$cli" backup 2>"$work/backup.err" || fail "backup: $(cat "$work/backup.err")"
[ -f "$data/vimbel.bak" ] || fail "the backup is not beside the database in use"

# A portable folder: the programs with their own vimbel.mdb beside them.
portable="$work/portable"
mkdir -p "$portable"
cp "$bin/vimbel-cli" "$share/vimbel/vimbel.emp" "$portable/"
"$portable/vimbel-cli" init --db "$portable/vimbel.mdb" >/dev/null || fail "init"
"$portable/vimbel-cli" init --db "$portable/vimbel.mdb" 2>/dev/null && fail "init overwrote a database"
[ "$("$portable/vimbel-cli" where)" = "$portable" ] || fail "a writable portable folder is not used"
[ -z "$("$portable/vimbel-cli" list)" ] || fail "the portable database is not the empty one"

# The same folder read-only (root writes through permission bits, so a
# read-only bind mount in a mount namespace of its own).
if unshare --mount --propagation private true 2>/dev/null; then
    out="$(unshare --mount --propagation private sh -c \
        'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" &&
         "$0/vimbel-cli" where && "$0/vimbel-cli" list' "$portable" 2>"$work/ro.err")" ||
        fail "read-only folder: $(cat "$work/ro.err")"
    [ ! -s "$work/ro.err" ] || fail "read-only folder said: $(cat "$work/ro.err")"
    [ "$(echo "$out" | head -n 1)" = "$data" ] || fail "read-only folder: where said $out"
    echo "$out" | grep -qx "$batch" || fail "read-only folder: the user's surveys are not listed"
else
    echo "SKIP read-only folder: no mount namespace can be made here (unshare needs root)"
fi

desktop-file-validate "$share/applications/org.vimbel.Vimbel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.vimbel.Vimbel.metainfo.xml" >"$work/as.out" ||
    fail "appstreamcli: $(cat "$work/as.out")"
echo "installed program: all checks passed"
