#!/usr/bin/env bash
# Builds Nayuki's QR Code generator (C++) as a static library for mingw-w64
# (the Windows programs' QR codes) from Debian's own qr-code-generator source
# package, the version of the Linux libqrcodegencpp-dev, once per machine, into
#   ${VELLORA_CACHE_DIR:-/var/cache/vellora}/qrcodegen-mingw-<version>-<hash>
# (the hash covers the compiler and flags). A stamp file, written last, makes
# later runs instant. The sources come only through apt: the .dsc is checked by
# apt against the signed source index, and the tarball against the .dsc.
# Prints the install folder on standard output (tools/cached_build.sh).
set -euo pipefail
# shellcheck source=tools/cached_build.sh
. "$(dirname "$0")/cached_build.sh"

cxx=x86_64-w64-mingw32-g++-posix
ar=x86_64-w64-mingw32-ar
flags=(-O2 -std=c++17 -Wall)
need_commands "$cxx"

version=$(source_versions "$(candidate_version libqrcodegencpp-dev)" qr-code-generator | head -n 1)
[ -n "$version" ] || { echo "build_mingw_qrcodegen.sh: no qr-code-generator version known to apt" >&2; exit 1; }
stamp_text() {
  printf '%s\n' "qr-code-generator $version" "$("$cxx" -dumpfullversion)" "${flags[*]}"
}
key=$(stamp_text | sha256sum | cut -c1-12)
dest="$cache_root/qrcodegen-mingw-$version-$key"
cached() {
  if [ "$(cat "$dest/.built" 2>/dev/null)" = "$(stamp_text)" ] && [ -f "$dest/lib/libqrcodegencpp.a" ]; then
    print_result "$dest"
    return 0
  fi
  return 1
}
reuse_or_lock "$cache_root/qrcodegen-mingw.lock"

enable_deb_src
new_work_folder "$cache_root/.qrcodegen-build.XXXXXX"
# Some mirrors lack the packaging tarball: the library's code is all in the
# upstream tarball, which is then unpacked alone once checked.
if ! fetch_debian_source qr-code-generator "$work" "$version"; then
  echo "$script: Debian's packaging tarball is missing on this mirror; building the upstream tarball of the same source package" >&2
  rm -rf "$work/src"
  fetch_upstream_source qr-code-generator "$version" "$work" "$work/src"
fi
src="$work/src"

mkdir -p "$work/install/lib" "$work/install/include/qrcodegen"
nice -n 19 "$cxx" "${flags[@]}" -c "$src/cpp/qrcodegen.cpp" -o "$work/qrcodegen.o"
"$ar" rcs "$work/install/lib/libqrcodegencpp.a" "$work/qrcodegen.o"
cp "$src/cpp/qrcodegen.hpp" "$work/install/include/qrcodegen/"
rm -rf "$dest"
mv "$work/install" "$dest"
stamp_text >"$dest/.built"
print_result "$dest"
