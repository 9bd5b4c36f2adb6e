#!/usr/bin/env bash
# Builds mkcert.exe (Windows amd64) from Debian's mkcert source package with
# Debian's Go toolchain and the Go libraries Debian packages, once per machine,
# into ${VELLORA_CACHE_DIR:-/var/cache/vellora}/mkcert-<version>/mkcert.exe.
# The installer carries it as payload, so an installation downloads nothing.
set -euo pipefail

version=1.4.4
cache="${VELLORA_CACHE_DIR:-/var/cache/vellora}/mkcert-$version"
# A cached file counts when it is a 64-bit Windows program built from this
# source version with this Go; anything else is built again.
stamp_text() {
  echo "mkcert $version-1"
  echo "go $(dpkg-query -W -f='${Version}' golang-go 2>/dev/null)"
}
cached() {
  [ "$(cat "$cache/.built" 2>/dev/null)" = "$(stamp_text)" ] &&
    x86_64-w64-mingw32-objdump -f "$cache/mkcert.exe" 2>/dev/null | grep -q 'file format pei-x86-64' &&
    echo "$cache/mkcert.exe"
}
cached && exit 0
mkdir -p "$cache"
exec 9>"$cache.lock"
flock 9
cached && exit 0

need=(golang-go golang-golang-x-net-dev golang-sslmate-src-go-pkcs12-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

"$(dirname "$0")/enable_deb_src.sh" >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/vellora-mkcert.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The .dsc and the upstream tarball only: the build needs no Debian packaging
# file (and the mirror here does not always carry the .debian.tar.xz).
apt-get source -q --dsc-only "mkcert=$version-1" >&2
apt-get source -q --tar-only "mkcert=$version-1" >&2
dsc="mkcert_$version-1.dsc"
# The .dsc's own digest is the one in the signed source index, and the
# tarball's is the one the .dsc lists.
want_dsc=$(apt-cache showsrc mkcert | awk -v f="$dsc" '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s && $3==f {print $1; exit}')
echo "$want_dsc  $dsc" | sha256sum -c - >&2
awk '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s && $3 ~ /orig\.tar/ {print $1"  "$3}' "$dsc" | sha256sum -c - >&2
tar -xzf "mkcert_$version.orig.tar.gz"
src=$(find "$work" -maxdepth 1 -type d -name "mkcert-$version*" | head -1)
mkdir -p "$work/gopath/src/filippo.io"
mv "$src" "$work/gopath/src/filippo.io/mkcert"

(
  cd "$work/gopath/src/filippo.io/mkcert"
  GOPATH="$work/gopath:/usr/share/gocode" GO111MODULE=off GOOS=windows GOARCH=amd64 \
    GOCACHE="$work/gocache" CGO_ENABLED=0 \
    go build -trimpath -ldflags "-s -w -X main.Version=v$version" -o "$work/mkcert.exe" . >&2
)
rm -f "$cache/.built"
mv "$work/mkcert.exe" "$cache/mkcert.exe"
stamp_text >"$cache/.built"
cached
