#!/usr/bin/env bash
# Rebuilds third_party/cpp-httplib from Debian's source package (the same
# source as Debian's libcpp-httplib0.11 with its security patch), split into
# httplib.h + httplib.cc the way Debian builds its library, with one local
# change: no OpenSSL initialisation at program start (see the README there).
#   tools/vendor_httplib.sh
set -euo pipefail
cd "$(dirname "$0")/.."
version=0.11.4+ds-1+deb12u1
# The files apt fetches must also be the exact ones this copy was made from.
declare -A sha256=(
  [cpp-httplib_0.11.4+ds.orig.tar.xz]=8b1a5df569003b6a4f24c68489bbda5c64aec94697bdc9ebba5d79408b2ae7eb
  [cpp-httplib_${version}.debian.tar.xz]=a0adf8a38610806f6d94ba69839438635e5e6580775e28ff31d6a081e34f1484
)
./tools/enable_deb_src.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only through apt's configured sources; apt checks each file against the
# signed source index.
chmod 0777 "$work"
(cd "$work" && apt-get source --download-only -q "cpp-httplib=$version")
for f in "${!sha256[@]}"; do
  echo "${sha256[$f]}  $work/$f" | sha256sum -c --quiet
done
# dpkg-source checks every file against the .dsc's checksums.
(cd "$work" && dpkg-source -x "cpp-httplib_${version}.dsc" src >/dev/null)
(cd "$work/src" && python3 ./split.py -o "$work/out" >/dev/null)
grep -q '^static SSLInit sslinit_;$' "$work/out/httplib.cc"
sed -i 's|^static SSLInit sslinit_;$|// Vellora: no OpenSSL start-up here; OpenSSL 3 initialises itself on first use.|' \
  "$work/out/httplib.cc"
dest=third_party/cpp-httplib
mkdir -p "$dest"
cp "$work/out/httplib.h" "$work/out/httplib.cc" "$work/src/LICENSE" "$dest/"
echo "third_party/cpp-httplib rebuilt from Debian cpp-httplib $version"
