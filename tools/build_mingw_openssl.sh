#!/usr/bin/env bash
# Builds OpenSSL's static libraries for mingw-w64 (the Windows HTTPS server)
# from Debian's own source package, once per machine, into
#   ${VELLORA_CACHE_DIR:-/var/cache/vellora}/openssl-mingw-<version>
# The version is preferably the one of Debian's libssl-dev, so Linux and
# Windows builds share one OpenSSL. A stamp file makes later runs instant. The sources come
# only through apt; dpkg-source checks them against the .dsc's checksums.
# Prints the install folder on standard output (and nothing else there: the
# build's own output goes to standard error).
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

cache_root=${VELLORA_CACHE_DIR:-/var/cache/vellora}
prefix_tool=x86_64-w64-mingw32-
# Beside the library form: algorithms and protocols Vellora's TLS server and
# certificate checks never use, left out so the build compiles less.
options=(no-shared no-tests no-module
  no-engine no-cms no-cmp no-ts no-ocsp no-ct no-srp no-srtp no-dtls no-comp
  no-aria no-bf no-camellia no-cast no-idea no-seed no-sm2 no-sm3 no-sm4
  no-md4 no-mdc2 no-rc2 no-rc4 no-whirlpool no-siphash)
# OpenSSL reads openssl.cnf from this folder at start-up. The default would be
# the build prefix, which on Windows names a folder (C:\var\cache\...) that
# any user may create: it must be one that only administrators can write.
openssldir='C:/Program Files/Vellora/ssl'
# OpenSSL's Configure takes "C:/..." for a relative folder and puts the build
# prefix before it, so the folders are given to make directly; the engines and
# modules folders likewise, which would otherwise name the build machine's.
dir_vars=(
  "OPENSSLDIR=$openssldir"
  "ENGINESDIR=$openssldir/engines-3"
  "MODULESDIR=$openssldir/ossl-modules"
)
compiler=$(${prefix_tool}gcc -dumpfullversion 2>/dev/null || true)
# The stamp holds everything that changes the libraries; a build whose stamp
# differs (other options, folders or compiler) is made again, never used.
stamp_text() {
  printf '%s\n' "openssl $1" "${options[*]}" "${dir_vars[@]}" "mingw gcc $compiler"
}

command -v ${prefix_tool}gcc >/dev/null || { echo "build_mingw_openssl.sh: ${prefix_tool}gcc missing (run tools/setup.sh)" >&2; exit 1; }
command -v dpkg-source >/dev/null || { echo "build_mingw_openssl.sh: dpkg-source missing (run tools/setup.sh)" >&2; exit 1; }

# Preferred: the version of libssl-dev that apt installs (the Linux build's
# OpenSSL); then every other openssl source version apt knows, newest first,
# for when a mirror lacks a file of the preferred one.
candidate=$(apt-cache policy libssl-dev 2>/dev/null | sed -n 's/^ *Candidate: //p')
versions() {
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then echo "$candidate"; fi
  apt-cache showsrc openssl 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru
}
cached() {
  local v
  for v in $(versions); do
    if [ "$(cat "$cache_root/openssl-mingw-$v/.built" 2>/dev/null)" = "$(stamp_text "$v")" ] &&
       [ -f "$cache_root/openssl-mingw-$v/lib/libssl.a" ]; then
      echo "$cache_root/openssl-mingw-$v" >&3
      return 0
    fi
  done
  return 1
}
cached && exit 0

mkdir -p "$cache_root"
# One build at a time (tools/run_tests.sh starts one in the background); a
# second caller waits, then finds the first one's result.
exec 9>"$cache_root/openssl-mingw.lock"
flock 9
cached && exit 0

./tools/enable_deb_src.sh >&2

work=$(mktemp -d "$cache_root/.openssl-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt-get source downloads as the _apt user when it can.
chmod 0777 "$work"
# shellcheck source=tools/fetch_debian_source.sh
. tools/fetch_debian_source.sh
# shellcheck disable=SC2046
fetch_debian_source openssl "$work" $(versions | awk '!seen[$0]++')
version=$fetched_version
if [ -n "$candidate" ] && [ "$candidate" != "(none)" ] && [ "$version" != "$candidate" ]; then
  echo "build_mingw_openssl.sh: building openssl $version, not $candidate (the version of libssl-dev), which could not be fetched" >&2
else
  echo "build_mingw_openssl.sh: building openssl $version" >&2
fi
dest="$cache_root/openssl-mingw-$version"
stamp="$dest/.built"

jobs=${VELLORA_BUILD_JOBS:-$(nproc)}
(
  cd "$work/src"
  # Debian's patches are applied by dpkg-source; the build is OpenSSL's own, for mingw64.
  nice -n 19 ./Configure mingw64 --cross-compile-prefix="$prefix_tool" \
    --prefix="$work/install" --libdir=lib "${options[@]}" \
    --openssldir="$openssldir" >&2
  nice -n 19 make -j"$jobs" "${dir_vars[@]}" build_libs >&2
  make "${dir_vars[@]}" install_dev >&2
)
# The folder OpenSSL reads its configuration from is compiled in: check it.
if ! grep -qaF "OPENSSLDIR: \"$openssldir\"" "$work/install/lib/libcrypto.a"; then
  echo "build_mingw_openssl.sh: libcrypto.a does not name $openssldir as its configuration folder" >&2
  exit 1
fi
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$work/install" "$dest"
stamp_text "$version" >"$stamp"
echo "$dest" >&3
