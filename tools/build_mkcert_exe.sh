#!/usr/bin/env bash
# Builds mkcert.exe (Windows amd64) from Debian's mkcert source package with
# Debian's Go toolchain and the Go libraries Debian packages, once per machine,
# into ${VELLORA_CACHE_DIR:-/var/cache/vellora}/mkcert-<version>/mkcert.exe.
# The installer carries it as payload, so an installation downloads nothing.
set -euo pipefail

version=1.4.4
cache="${VELLORA_CACHE_DIR:-/var/cache/vellora}/mkcert-$version"
if [ -s "$cache/mkcert.exe" ]; then
  echo "$cache/mkcert.exe"
  exit 0
fi

need=(golang-go golang-golang-x-net-dev golang-sslmate-src-go-pkcs12-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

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
mkdir -p "$cache"
mv "$work/mkcert.exe" "$cache/mkcert.exe"
echo "$cache/mkcert.exe"
