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
# Prints the install folder on standard output (tools/cached_build.sh).
set -euo pipefail
# shellcheck source=tools/cached_build.sh
. "$(dirname "$0")/cached_build.sh"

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

need_commands "${prefix_tool}gcc" dpkg-source tclsh

# Preferred: the version of libsqlite3-dev that apt installs; then every
# other sqlite3 source version apt knows, newest first.
versions() { source_versions "$(candidate_version libsqlite3-dev)" sqlite3; }
# shellcheck disable=SC2046
cached() { cached_version sqlite-mingw libsqlite3.a $(versions); }
reuse_or_lock "$cache_root/sqlite-mingw.lock"

enable_deb_src
new_work_folder "$cache_root/.sqlite-build.XXXXXX"
# shellcheck disable=SC2046
fetch_debian_source sqlite3 "$work" $(versions)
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
print_result "$dest"
