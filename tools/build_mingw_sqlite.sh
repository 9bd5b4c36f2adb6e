#!/usr/bin/env bash
# Builds SQLite's static library for mingw-w64 (the Windows print-job store)
# from Debian's own source package, once per machine, into
#   ${VELLORA_CACHE_DIR:-/var/cache/vellora}/sqlite-mingw-<version>
# The version is preferably the one of Debian's libsqlite3-dev, so Linux and
# Windows builds share one SQLite. Debian's orig tarball is SQLite's full
# source tree: the one-file amalgamation is made from it with tclsh (Debian's
# tcl), then compiled with the mingw-w64 compiler. A stamp file written last
# makes later runs instant. The sources come only through apt; dpkg-source
# checks them against the .dsc's checksums.
# Prints the install folder on standard output (and nothing else there: the
# build's own output goes to standard error).
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

cache_root=${VELLORA_CACHE_DIR:-/var/cache/vellora}
prefix_tool=x86_64-w64-mingw32-
# No extension loading: the service runs as LocalSystem and must never load a
# DLL named by a database file.
cflags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0)
compiler=$(${prefix_tool}gcc -dumpfullversion 2>/dev/null || true)
# The stamp holds everything that changes the library; a build whose stamp
# differs (other flags or compiler) is made again, never used.
stamp_text() {
  printf '%s\n' "sqlite3 $1" "${cflags[*]}" "mingw gcc $compiler"
}

command -v ${prefix_tool}gcc >/dev/null || { echo "build_mingw_sqlite.sh: ${prefix_tool}gcc missing (run tools/setup.sh)" >&2; exit 1; }
command -v dpkg-source >/dev/null || { echo "build_mingw_sqlite.sh: dpkg-source missing (run tools/setup.sh)" >&2; exit 1; }
command -v tclsh >/dev/null || { echo "build_mingw_sqlite.sh: tclsh missing (run tools/setup.sh)" >&2; exit 1; }

candidate=$(apt-cache policy libsqlite3-dev 2>/dev/null | sed -n 's/^ *Candidate: //p')
versions() {
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then echo "$candidate"; fi
  apt-cache showsrc sqlite3 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru
}
cached() {
  local v
  for v in $(versions); do
    if [ "$(cat "$cache_root/sqlite-mingw-$v/.built" 2>/dev/null)" = "$(stamp_text "$v")" ] &&
       [ -f "$cache_root/sqlite-mingw-$v/lib/libsqlite3.a" ]; then
      echo "$cache_root/sqlite-mingw-$v" >&3
      return 0
    fi
  done
  return 1
}
cached && exit 0

mkdir -p "$cache_root"
# One build at a time; a second caller waits, then finds the first one's result.
exec 9>"$cache_root/sqlite-mingw.lock"
flock 9
cached && exit 0

./tools/enable_deb_src.sh >&2

work=$(mktemp -d "$cache_root/.sqlite-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt-get source downloads as the _apt user when it can.
chmod 0777 "$work"
# shellcheck source=tools/fetch_debian_source.sh
. tools/fetch_debian_source.sh
# shellcheck disable=SC2046
fetch_debian_source sqlite3 "$work" $(versions | awk '!seen[$0]++')
version=$fetched_version
echo "build_mingw_sqlite.sh: building sqlite3 $version" >&2
dest="$cache_root/sqlite-mingw-$version"
stamp="$dest/.built"

(
  # The amalgamation is made by SQLite's own build (native tools and tclsh),
  # outside the source tree.
  mkdir "$work/native" && cd "$work/native"
  nice -n 19 "$work/src/configure" --disable-tcl >&2
  nice -n 19 make sqlite3.c >&2
  nice -n 19 ${prefix_tool}gcc "${cflags[@]}" -c sqlite3.c -o sqlite3.o
  mkdir -p "$work/install/include" "$work/install/lib"
  ${prefix_tool}ar rcs "$work/install/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h "$work/install/include/"
  cp "$work/src/src/sqlite3ext.h" "$work/install/include/" 2>/dev/null || cp sqlite3ext.h "$work/install/include/"
)
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$work/install" "$dest"
stamp_text "$version" >"$stamp"
echo "$dest" >&3
