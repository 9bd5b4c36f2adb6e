# Sourced by the tools/build_mingw_*.sh scripts.
#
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
    echo "$(basename "$0"): $package $v could not be fetched, trying an older one" >&2
  done
  if [ -z "$fetched_version" ]; then
    echo "$(basename "$0"): no $package source package could be fetched" >&2
    return 1
  fi
  (cd "$work/get" && dpkg-source -x "${package}"_*.dsc "$work/src" >&2)
}
