#!/usr/bin/env bash
# Builds Nayuki's QR Code generator (C++) as a static library for mingw-w64
# (the Windows programs' QR codes) from Debian's own qr-code-generator source
# package, the version of the Linux libqrcodegencpp-dev, once per machine, into
#   ${VELLORA_CACHE_DIR:-/var/cache/vellora}/qrcodegen-mingw-<version>-<hash>
# (the hash covers the compiler and flags). A stamp file, written last, makes
# later runs instant. The sources come only through apt: the .dsc is checked by
# apt against the signed source index, and the tarball against the .dsc.
# Prints the install folder on standard output (and nothing else there).
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

cache_root=${VELLORA_CACHE_DIR:-/var/cache/vellora}
cxx=x86_64-w64-mingw32-g++-posix
ar=x86_64-w64-mingw32-ar
flags=(-O2 -std=c++17 -Wall)
command -v "$cxx" >/dev/null || { echo "build_mingw_qrcodegen.sh: $cxx missing (run tools/setup.sh)" >&2; exit 1; }

version=$(apt-cache policy libqrcodegencpp-dev 2>/dev/null | sed -n 's/^ *Candidate: //p')
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
  version=$(apt-cache showsrc qr-code-generator 2>/dev/null | sed -n 's/^Version: //p' | sort -Vr | head -n1)
fi
[ -n "$version" ] || { echo "build_mingw_qrcodegen.sh: no qr-code-generator version known to apt" >&2; exit 1; }
stamp_text() {
  printf '%s\n' "qr-code-generator $version" "$("$cxx" -dumpfullversion)" "${flags[*]}"
}
key=$(stamp_text | sha256sum | cut -c1-12)
dest="$cache_root/qrcodegen-mingw-$version-$key"
cached() {
  if [ "$(cat "$dest/.built" 2>/dev/null)" = "$(stamp_text)" ] && [ -f "$dest/lib/libqrcodegencpp.a" ]; then
    echo "$dest" >&3
    return 0
  fi
  return 1
}
cached && exit 0

mkdir -p "$cache_root"
exec 9>"$cache_root/qrcodegen-mingw.lock"
flock 9
cached && exit 0

./tools/enable_deb_src.sh >&2
work=$(mktemp -d "$cache_root/.qrcodegen-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"
# apt-get source downloads as the _apt user when it can. Some mirrors lack the
# packaging tarball: the library's code is all in the upstream tarball, which
# is then unpacked alone once its checksum matches the .dsc.
(cd "$work" && apt-get source --download-only -q "qr-code-generator=$version" >&2) || true
dsc=$(ls "$work"/qr-code-generator_*.dsc 2>/dev/null | head -n1)
[ -n "$dsc" ] || { echo "build_mingw_qrcodegen.sh: the .dsc of qr-code-generator $version could not be fetched" >&2; exit 1; }
if (cd "$work" && dpkg-source -x "$(basename "$dsc")" src >&2 2>/dev/null); then
  src="$work/src"
else
  orig=$(ls "$work"/qr-code-generator_*.orig.tar.* | head -n1)
  expected=$(awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && $3 == name {print $1}' \
               name="$(basename "$orig")" "$dsc")
  actual=$(sha256sum "$orig" | cut -d' ' -f1)
  if [ -z "$expected" ] || [ "$expected" != "$actual" ]; then
    echo "build_mingw_qrcodegen.sh: $(basename "$orig") does not match its .dsc" >&2
    exit 1
  fi
  echo "build_mingw_qrcodegen.sh: Debian's packaging tarball is missing on this mirror; building the upstream tarball of the same source package" >&2
  mkdir "$work/src"
  tar -xf "$orig" -C "$work/src" --strip-components=1
  src="$work/src"
fi

mkdir -p "$work/install/lib" "$work/install/include/qrcodegen"
nice -n 19 "$cxx" "${flags[@]}" -c "$src/cpp/qrcodegen.cpp" -o "$work/qrcodegen.o"
"$ar" rcs "$work/install/lib/libqrcodegencpp.a" "$work/qrcodegen.o"
cp "$src/cpp/qrcodegen.hpp" "$work/install/include/qrcodegen/"
rm -rf "$dest"
mv "$work/install" "$dest"
stamp_text >"$dest/.built"
echo "$dest" >&3
