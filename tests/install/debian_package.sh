#!/usr/bin/env bash
# Builds the .deb from the build tree and checks that it holds the programs,
# the empty database, the launcher, the AppStream description and the icon,
# the Debian documents, the man pages, the survey's MIME type, the screenshots
# and the bash completion; that lintian finds nothing worse than information
# in it (and no hardening missing, the checked libc calls of an optimised
# build apart); and that its launcher, description and MIME type validate.
# Usage: debian_package.sh BUILD_DIR BUILD_TYPE
set -euo pipefail
build="$1"
build_type="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb="$(ls "$work"/*.deb)"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for f in ./usr/bin/vimbel ./usr/bin/vimbel-cli ./usr/share/vimbel/vimbel.emp \
         ./usr/share/applications/org.vimbel.Vimbel.desktop \
         ./usr/share/metainfo/org.vimbel.Vimbel.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/org.vimbel.Vimbel.svg \
         ./usr/share/icons/hicolor/48x48/apps/org.vimbel.Vimbel.png \
         ./usr/share/doc/vimbel/copyright ./usr/share/doc/vimbel/changelog.gz \
         ./usr/share/man/man1/vimbel.1.gz ./usr/share/man/man1/vimbel-cli.1.gz \
         ./usr/share/mime/packages/org.vimbel.Vimbel.xml \
         ./usr/share/bash-completion/completions/vimbel-cli; do
    grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done
grep -q 'vimbel.mdb' "$work/contents" && fail "the package carries a survey database"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libsqlite3-0 fonts-liberation; do
    echo "$depends" | grep -q "$d" || fail "Depends lacks $d: $depends"
done

# lintian as Debian runs it; information is listed so that a missing
# hardening flag (some are only information) is seen too.
lintian --display-info --fail-on error,warning "$deb" \
    >"$work/lintian.out" 2>"$work/lintian.err" ||
    fail "lintian: $(cat "$work/lintian.out" "$work/lintian.err")"
hardening="$(grep 'hardening-' "$work/lintian.out" || true)"
case "$build_type" in
    Release | RelWithDebInfo | MinSizeRel) ;;
    *) hardening="$(echo "$hardening" | grep -v 'hardening-no-fortify-functions' || true)" ;;
esac
[ -z "$hardening" ] || fail "hardening missing: $hardening"

root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

# The launcher opens a .svy it is given; the description offers the type.
desktop="$share/applications/org.vimbel.Vimbel.desktop"
metainfo="$share/metainfo/org.vimbel.Vimbel.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vimbel %f' "$desktop" || fail "the launcher does not pass the file: $(grep Exec "$desktop")"
grep -qx 'MimeType=application/x-vimbel-survey;' "$desktop" || fail "the launcher names no MIME type"
appstreamcli validate --no-net "$metainfo" >"$work/as.out" || fail "appstreamcli: $(cat "$work/as.out")"
grep -q '<mediatype>application/x-vimbel-survey</mediatype>' "$metainfo" ||
    fail "the AppStream description provides no media type"

# The MIME type: a file named *.svy is one.
xmllint --noout "$share/mime/packages/org.vimbel.Vimbel.xml" || fail "the MIME file is not well-formed"
cp -r "$share/mime" "$work/mime"
XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>"$work/mime.err" ||
    fail "update-mime-database: $(cat "$work/mime.err")"
[ ! -s "$work/mime.err" ] || fail "update-mime-database said: $(cat "$work/mime.err")"
grep -q '^[0-9]*:application/x-vimbel-survey:\*\.svy$' "$work/mime/globs2" ||
    fail "*.svy is not application/x-vimbel-survey: $(cat "$work/mime/globs2")"

# Each screenshot the description names is in the package, a picture.
urls="$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g')"
[ -n "$urls" ] || fail "the AppStream description shows no screenshot"
for url in $urls; do
    case "$url" in https://*) ;; *) fail "a screenshot is not a web address: $url" ;; esac
    shot="$share/vimbel/screenshots/$(basename "$url")"
    file -b "$shot" | grep -q '^PNG image data' || fail "no picture for $url"
done

# The man pages read, each made from its program's own --help.
for page in vimbel:--db vimbel-cli:import; do
    name="${page%%:*}"
    text="$(MANWIDTH=80 man -l "$share/man/man1/$name.1.gz" 2>"$work/man.err")" ||
        fail "man $name: $(cat "$work/man.err")"
    echo "$text" | grep -q "^NAME" || fail "man $name has no NAME"
    echo "$text" | grep -q -- "${page#*:}" || fail "man $name lacks ${page#*:}"
done
zcat "$share/doc/vimbel/changelog.gz" | head -n 1 | grep -q "^vimbel (" || fail "the changelog is not Debian's"
bash -n "$share/bash-completion/completions/vimbel-cli" || fail "the bash completion does not parse"
echo "package $(basename "$deb"): all checks passed"
