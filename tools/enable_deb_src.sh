#!/usr/bin/env bash
# Lets `apt-get source` work: adds deb-src entries that mirror the machine's
# own Debian deb entries (same URIs, suites, components and keyring), then
# refreshes the package lists. Does nothing when source entries already exist.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

# The test command starts several source builds at once: one adds the entries
# and refreshes the lists while the others wait, then find both done (two apt
# updates at once fail on apt's lock).
exec 9>"${TMPDIR:-/tmp}/vellora-enable-deb-src.lock"
flock 9

has_src() {
  grep -rqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if has_src; then
  # Lists may still be missing on a fresh machine whose entries were just added.
  if ! apt-cache showsrc openssl >/dev/null 2>&1 || [ -z "$(apt-cache showsrc openssl 2>/dev/null)" ]; then
    $SUDO apt-get update -q
  fi
  exit 0
fi

target=/etc/apt/sources.list.d/vellora-deb-src.sources
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  # deb822 form: copy each stanza whose Types is plain deb, as deb-src.
  sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
elif [ -f /etc/apt/sources.list ]; then
  target=/etc/apt/sources.list.d/vellora-deb-src.list
  sed -nE 's/^deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >"$tmp"
else
  echo "enable_deb_src.sh: no Debian package source found in /etc/apt" >&2
  exit 1
fi
$SUDO install -m 0644 "$tmp" "$target"
$SUDO apt-get update -q
