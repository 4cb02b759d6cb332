#!/usr/bin/env bash
# The packages, made and used the way a user gets them:
#  - `cmake --install` into a scratch prefix installs exactly the expected
#    files, all under that prefix; the desktop entry and the AppStream
#    metainfo are valid, the manual pages render without a warning, and the
#    compressed files carry no name or time stamp (gzip -9n);
#  - the .deb: its metadata and file list (dpkg-deb -I, -c), and lintian
#    finds no error and no warning in it; installed with apt-get, the
#    installed programs report the version, man finds both pages, the
#    installed metainfo is valid, and the installed gravity passes the
#    end-to-end tests under X (Space ends it with status 0); purged,
#    nothing of it is left;
#  - the Windows .zip (unless --no-windows): its file list, and the unpacked
#    gravity-bench.exe and gravity.exe under Wine (Space ends it, status 0).
#
#   scripts/package-test.sh [--no-windows]
#
# Installing the .deb needs root (or sudo). Build directories: GRAVITY_BUILD
# (default build, a Release build with the tests, as test.sh leaves it) and
# GRAVITY_WIN_BUILD (default build-win, as windows-build.sh leaves it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows=1
for arg in "$@"; do
  case "$arg" in
    --no-windows) windows=0 ;;
    *) echo "usage: $0 [--no-windows]" >&2; exit 2 ;;
  esac
done

# dpkg-shlibdeps (dpkg-dev) and file: CPack's dependency list of the .deb;
# Debian's own package checker, AppStream's validator, and groff and man-db
# to render the manual pages.
PACKAGING_PACKAGES=(dpkg-dev file desktop-file-utils lintian appstream groff man-db)
install_packages "${PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"

linux_build=${GRAVITY_BUILD:-$ROOT/build}
win_build=${GRAVITY_WIN_BUILD:-$ROOT/build-win}
scratch=$(mktemp -d)

# The files an install holds, relative to its prefix: nothing else (no
# tests, no test tools, no libraries) may be installed.
INSTALLED_FILES=(
  bin/gravity
  bin/gravity-bench
  share/applications/gravity.desktop
  share/doc/gravity/LICENSE
  share/doc/gravity/README.md
  share/doc/gravity/changelog.gz
  share/doc/gravity/copyright
  share/icons/hicolor/scalable/apps/gravity.svg
  share/man/man1/gravity-bench.1.gz
  share/man/man6/gravity.6.gz
  share/metainfo/org.example.gravity.metainfo.xml
)
for size in 16 24 32 48 64 128 256; do
  INSTALLED_FILES+=("share/icons/hicolor/${size}x${size}/apps/gravity.png")
done

fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}

# apt-get as root, waiting for the package database rather than failing
# when another apt or dpkg holds it.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}

package_installed() {
  dpkg-query -W -f='${Status}' gravity 2>/dev/null | grep -q "install ok installed"
}

cleanup() {
  if package_installed; then
    apt_get purge -y -qq gravity >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# same_list NAME EXPECTED-FILE ACTUAL-FILE: sorted lists must match.
same_list() {
  if ! diff <(sort "$2") <(sort "$3") >"$scratch/diff.txt"; then
    cat "$scratch/diff.txt" >&2
    fail "$1 (< expected, > found)"
  fi
}

printf '%s\n' "${INSTALLED_FILES[@]}" >"$scratch/expected.txt"

echo "== package: build"
build "$linux_build" -DBUILD_TESTING=ON -DGRAVITY_SANITIZE=OFF -DGRAVITY_BENCH=ON
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $linux_build/CMakeCache.txt"
echo "package-test: version $version"

echo "== package: cmake --install into a scratch prefix"
cmake --install "$linux_build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f -o -type l | sed 's|^\./||') >"$scratch/found.txt"
same_list "the files cmake --install put under the prefix" "$scratch/expected.txt" "$scratch/found.txt"
desktop-file-validate "$scratch/prefix/share/applications/gravity.desktop" \
  || fail "desktop-file-validate rejects the desktop entry"
for png in "$scratch"/prefix/share/icons/hicolor/*x*/apps/gravity.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not a $size PNG: $(file -b "$png")"
done
appstreamcli validate --no-net "$scratch/prefix/share/metainfo/org.example.gravity.metainfo.xml" \
  || fail "appstreamcli rejects the metainfo"
for gz in share/man/man1/gravity-bench.1.gz share/man/man6/gravity.6.gz share/doc/gravity/changelog.gz; do
  # gzip -9n: no original name (flag byte 0) and no time stamp (bytes 4..7).
  header=$(od -An -tx1 -N8 "$scratch/prefix/$gz" | tr -d ' \n')
  [ "$header" = 1f8b080000000000 ] || fail "$gz is not gzip -9n output (header $header)"
done
for page in share/man/man1/gravity-bench.1.gz share/man/man6/gravity.6.gz; do
  warnings=$(zcat "$scratch/prefix/$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$scratch/prefix/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done
echo "package-test: cmake --install: ${#INSTALLED_FILES[@]} files, desktop entry and metainfo valid, icons of their sizes, manual pages render"

echo "== package: the .deb"
rm -rf "$linux_build/packages"
(cd "$linux_build" && cpack -G DEB >/dev/null)
deb=$(ls "$linux_build"/packages/gravity_"${version}"_*.deb 2>/dev/null) || fail "cpack made no .deb"
dpkg-deb -I "$deb" | tee "$scratch/info.txt"
field() { sed -n "s/^ $1: //p" "$scratch/info.txt"; }
[ "$(field Package)" = gravity ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version '$(field Version)', not $version"
depends=$(field Depends)
for needed in libsdl2-2.0-0 libgl1 libc6 libstdc++6 libxrandr2; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
dpkg-deb -c "$deb" | tee "$scratch/contents.txt"
awk '$1 !~ /^d/ { print $6 }' "$scratch/contents.txt" | sed 's|^\./usr/||' >"$scratch/found.txt"
same_list "the files in the .deb" "$scratch/expected.txt" "$scratch/found.txt"
echo "package-test: $(basename "$deb"): $(stat -c %s "$deb") bytes"
# Overrides, if ever needed, go in packaging/ with their reasons and are
# installed as usr/share/lintian/overrides/gravity; there are none.
lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in $(basename "$deb")"
echo "package-test: lintian: no error, no warning"

echo "== package: install the .deb"
# One check at a time on a machine: the package is installed system-wide.
exec 9>"${TMPDIR:-/tmp}/gravity-package-test.lock"
flock 9
if package_installed; then
  apt_get purge -y -qq gravity >/dev/null
fi
apt_get install -y -qq --no-install-recommends "$deb" \
  >"$scratch/apt.txt" 2>&1 || { cat "$scratch/apt.txt" >&2; fail "apt-get cannot install $deb"; }
package_installed || fail "the package is not installed"
[ "$(command -v gravity)" = /usr/bin/gravity ] || fail "gravity is not /usr/bin/gravity"
bench_version=$(/usr/bin/gravity-bench --version)
[ "$bench_version" = "gravity-bench $version" ] || fail "gravity-bench --version says '$bench_version'"
program_version=$(/usr/bin/gravity --version)
[ "$program_version" = "gravity $version" ] || fail "gravity --version says '$program_version'"
# A minimal system may tell dpkg to leave manual pages out.
if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  echo "package-test: dpkg leaves manual pages out here; man is not asked"
else
  [ "$(man -w gravity)" = /usr/share/man/man6/gravity.6.gz ] || fail "man finds no gravity(6): $(man -w gravity 2>&1)"
  [ "$(man -w gravity-bench)" = /usr/share/man/man1/gravity-bench.1.gz ] \
    || fail "man finds no gravity-bench(1): $(man -w gravity-bench 2>&1)"
fi
appstreamcli validate --no-net /usr/share/metainfo/org.example.gravity.metainfo.xml \
  || fail "appstreamcli rejects the installed metainfo"
echo "package-test: installed; --version: $bench_version, $program_version; man pages found; metainfo valid"
desktop-file-validate /usr/share/applications/gravity.desktop \
  || fail "desktop-file-validate rejects the installed desktop entry"

echo "== package: the installed gravity, end to end under X"
GRAVITY_PROGRAM=/usr/bin/gravity GRAVITY_REQUIRE_DISPLAY=1 \
  with_display ctest --test-dir "$linux_build" --output-on-failure --no-tests=error -L e2e \
  || fail "the installed gravity fails the end-to-end tests"

echo "== package: purge the .deb"
apt_get purge -y -qq gravity >/dev/null
! package_installed || fail "the package is still installed"
dpkg-query -W gravity >/dev/null 2>&1 && fail "dpkg still knows the package"
for file in "${INSTALLED_FILES[@]}" share/doc/gravity; do
  [ ! -e "/usr/$file" ] || fail "/usr/$file is left after the purge"
done
echo "package-test: purged; none of its files is left"
exec 9>&-

if [ "$windows" -eq 0 ]; then
  exit 0
fi

echo "== package: the Windows zip"
[ -f "$win_build/CMakeCache.txt" ] || fail "no Windows build in $win_build (scripts/windows-build.sh)"
cmake --build "$win_build" -j "$(jobs)" --target gravity gravity-bench >/dev/null
rm -rf "$win_build/packages"
(cd "$win_build" && cpack -G ZIP >/dev/null)
zip=$win_build/packages/gravity-$version-win64.zip
[ -f "$zip" ] || fail "cpack made no $zip"
top=gravity-$version-win64
printf '%s\n' "$top/gravity.exe" "$top/gravity-bench.exe" "$top/README.md" "$top/LICENSE.txt" \
  >"$scratch/expected.txt"
(cd "$scratch" && cmake -E tar tvf "$zip") | tee "$scratch/contents.txt"
(cd "$scratch" && cmake -E tar tf "$zip") | grep -v '/$' >"$scratch/found.txt"
same_list "the files in the zip" "$scratch/expected.txt" "$scratch/found.txt"
echo "package-test: $(basename "$zip"): $(stat -c %s "$zip") bytes"

mkdir -p "$scratch/unzipped"
(cd "$scratch/unzipped" && cmake -E tar xf "$zip")
unzipped=$scratch/unzipped/$top
export WINEPREFIX=$win_build/wine
bench_version=$("$ROOT/scripts/windows-wine.sh" "$unzipped/gravity-bench.exe" --version | tr -d '\r')
# Wine's session outlives a program by a few seconds; one begun without a
# display would not give the next program one.
wineserver -w
[ "$bench_version" = "gravity-bench $version" ] || fail "gravity-bench.exe --version says '$bench_version'"
program_version=$("$ROOT/scripts/windows-wine.sh" "$unzipped/gravity.exe" --version | tr -d '\r')
wineserver -w
[ "$program_version" = "gravity $version" ] || fail "gravity.exe --version says '$program_version'"
echo "package-test: unzipped gravity-bench.exe and gravity.exe --version: $bench_version, $program_version"

# Starts the unzipped gravity.exe and presses Space every two seconds once
# its window is up, until it ends (the first presses may come before the
# program counts keys); at most two minutes. Returns its status.
run_until_space() {
  "$ROOT/scripts/windows-wine.sh" "$unzipped/gravity.exe" >"$scratch/gravity-exe.txt" 2>&1 &
  local pid=$! status=0
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    if xdotool search --name '^gravity$' >/dev/null 2>&1; then
      xdotool key space
    fi
    sleep 2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "package-test: the unzipped gravity.exe still runs after two minutes of pressing Space" >&2
    kill "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
  fi
  wait "$pid" || status=$?
  wineserver -w
  cat "$scratch/gravity-exe.txt"
  return "$status"
}
status=0
with_display run_until_space || status=$?
[ "$status" -eq 0 ] || fail "the unzipped gravity.exe ended with status $status, not 0 after Space"
echo "package-test: the unzipped gravity.exe ran under Wine and Space ended it with status 0"
