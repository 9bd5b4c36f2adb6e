#!/usr/bin/env bash
# Builds OpenSSL's static libraries for mingw-w64 (the Windows HTTPS server)
# from Debian's own source package, once per machine, into
#   ${VELLORA_CACHE_DIR:-/var/cache/vellora}/openssl-mingw-<version>
# The version is preferably the one of Debian's libssl-dev, so Linux and
# Windows builds share one OpenSSL. A stamp file makes later runs instant. The sources come
# only through apt; dpkg-source checks them against the .dsc's checksums.
# Prints the install folder on standard output (tools/cached_build.sh).
set -euo pipefail
# shellcheck source=tools/cached_build.sh
. "$(dirname "$0")/cached_build.sh"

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

need_commands "${prefix_tool}gcc" dpkg-source

# Preferred: the version of libssl-dev that apt installs (the Linux build's
# OpenSSL); then every other openssl source version apt knows, newest first,
# for when a mirror lacks a file of the preferred one.
candidate=$(candidate_version libssl-dev)
versions() { source_versions "$candidate" openssl; }
# shellcheck disable=SC2046
cached() { cached_version openssl-mingw libssl.a $(versions); }
reuse_or_lock "$cache_root/openssl-mingw.lock"

enable_deb_src
new_work_folder "$cache_root/.openssl-build.XXXXXX"
# shellcheck disable=SC2046
fetch_debian_source openssl "$work" $(versions)
version=$fetched_version
if [ -n "$candidate" ] && [ "$version" != "$candidate" ]; then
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
print_result "$dest"
