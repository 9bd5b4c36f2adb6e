# Sourced first by the builds of the Windows build's once-per-machine
# prerequisites (tools/build_mingw_*.sh, tools/build_mkcert_exe.sh). Each
# makes one folder in the cache folder ($cache_root) from a Debian source
# package fetched with apt, under a lock, and prints that folder (or the file
# it made) on standard output and nothing else there: callers capture it. The
# build's own output, compiler errors included, goes to standard error.
cd "$(dirname "$0")/.." || exit 1
exec 3>&1 1>&2
cache_root=${VELLORA_CACHE_DIR:-/var/cache/vellora}
script=$(basename "$0")

print_result() { echo "$1" >&3; }

need_commands() {  # need_commands COMMAND...: each one installed, or the script ends
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null || { echo "$script: $c missing (run tools/setup.sh)" >&2; exit 1; }
  done
}

# reuse_or_lock LOCK_FILE: ends the script when the script's `cached` finds
# (and prints) a finished build; else waits for the lock, so that a second
# caller waits for the first one's build (tools/run_tests.sh starts them in
# the background), then looks again.
reuse_or_lock() {
  cached && exit 0
  mkdir -p "$(dirname "$1")"
  exec 9>"$1"
  flock 9
  cached && exit 0
  return 0
}

# candidate_version PACKAGE: the version of a binary package that apt would
# install (nothing when none).
candidate_version() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -vx '(none)' || true; }

# source_versions PREFERRED SOURCE_PACKAGE: PREFERRED (when given), then every
# version of the source package that apt knows, newest first, each once.
source_versions() {
  { [ -z "$1" ] || echo "$1"; apt-cache showsrc "$2" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru; } |
    awk '!seen[$0]++'
}

# cached_version NAME LIBRARY VERSION...: prints the first folder
# $cache_root/NAME-VERSION whose stamp is the script's `stamp_text VERSION`
# and that has lib/LIBRARY; fails when there is none.
cached_version() {
  local name=$1 library=$2 v
  shift 2
  for v in "$@"; do
    if [ "$(cat "$cache_root/$name-$v/.built" 2>/dev/null)" = "$(stamp_text "$v")" ] &&
       [ -f "$cache_root/$name-$v/lib/$library" ]; then
      print_result "$cache_root/$name-$v"
      return 0
    fi
  done
  return 1
}

# new_work_folder TEMPLATE: sets `work` to a new folder, removed on exit.
# apt-get source downloads as the _apt user when it can.
new_work_folder() {
  work=$(mktemp -d "$1")
  trap 'rm -rf "$work"' EXIT
  chmod 0777 "$work"
}

# Lets `apt-get source` work (source entries mirroring the machine's own).
enable_deb_src() { ./tools/enable_deb_src.sh >&2; }

# fetch_debian_source PACKAGE WORK VERSION...
# Downloads the first of the versions that apt can fetch of the source
# package into WORK/get and unpacks it into WORK/src; sets fetched_version.
# No --no-check: dpkg-source refuses any file whose checksum differs from the .dsc.
fetch_debian_source() {
  local package=$1 work=$2 v
  shift 2
  fetched_version=
  for v in "$@"; do
    rm -rf "$work/get" && mkdir -m 0777 "$work/get"
    if (cd "$work/get" && apt-get source --download-only -q "$package=$v" >&2); then
      fetched_version=$v
      break
    fi
    echo "$script: $package $v could not be fetched, trying an older one" >&2
  done
  if [ -z "$fetched_version" ]; then
    echo "$script: no $package source package could be fetched" >&2
    return 1
  fi
  (cd "$work/get" && dpkg-source -x "${package}"_*.dsc "$work/src" >&2)
}

# sha256_lines < CONTROL: "DIGEST  FILE" for each file that the
# Checksums-Sha256 field of a .dsc or of `apt-cache showsrc` lists.
sha256_lines() {
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && NF == 3 {print $1 "  " $3}'
}

# fetch_upstream_source PACKAGE VERSION WORK DEST
# The .dsc and the upstream tarball of PACKAGE=VERSION only, into WORK (no
# Debian packaging file: some mirrors lack it), each checked: the .dsc against
# the signed source index, the tarball against the .dsc. The tarball is
# unpacked into DEST.
fetch_upstream_source() {
  local package=$1 version=$2 work=$3 dest=$4 dsc orig
  dsc="${package}_${version#*:}.dsc"
  (cd "$work" && apt-get source -q --dsc-only "$package=$version" && apt-get source -q --tar-only "$package=$version") >&2 ||
    return 1
  (cd "$work" && apt-cache showsrc "$package" | sha256_lines | awk -v f="$dsc" '$2 == f' | head -n 1 |
     sha256sum -c - >&2) || return 1
  orig=$(sha256_lines <"$work/$dsc" | awk 'index($2, ".orig.tar.") && $2 !~ /\.asc$/' | head -n 1)
  (cd "$work" && sha256sum -c - <<<"$orig" >&2) || return 1
  mkdir -p "$dest"
  tar -xf "$work/${orig##* }" -C "$dest" --strip-components=1
}
