#!/usr/bin/env bash
# Builds mkcert.exe (Windows amd64) from Debian's mkcert source package with
# Debian's Go toolchain and the Go libraries Debian packages, once per machine,
# into ${VELLORA_CACHE_DIR:-/var/cache/vellora}/mkcert-<version>/mkcert.exe.
# The installer carries it as payload, so an installation downloads nothing.
# Prints the program's path on standard output (tools/cached_build.sh).
set -euo pipefail
# shellcheck source=tools/cached_build.sh
. "$(dirname "$0")/cached_build.sh"

version=1.4.4
cache="$cache_root/mkcert-$version"
# A cached file counts when it is a 64-bit Windows program built from this
# source version with this Go; anything else is built again.
stamp_text() {
  echo "mkcert $version-1"
  echo "go $(dpkg-query -W -f='${Version}' golang-go 2>/dev/null)"
}
cached() {
  [ "$(cat "$cache/.built" 2>/dev/null)" = "$(stamp_text)" ] &&
    x86_64-w64-mingw32-objdump -f "$cache/mkcert.exe" 2>/dev/null | grep -q 'file format pei-x86-64' &&
    print_result "$cache/mkcert.exe"
}
reuse_or_lock "$cache.lock"
mkdir -p "$cache"

need=(golang-go golang-golang-x-net-dev golang-sslmate-src-go-pkcs12-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

enable_deb_src

new_work_folder "${TMPDIR:-/tmp}/vellora-mkcert.XXXXXX"
# The build needs no Debian packaging file (and the mirror here does not
# always carry the .debian.tar.xz).
fetch_upstream_source mkcert "$version-1" "$work" "$work/gopath/src/filippo.io/mkcert"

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
