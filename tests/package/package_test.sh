#!/usr/bin/env bash
# The Debian package on this machine, as root, one step per ctest test (label
# package, in the order of tests/package/CMakeLists.txt):
#   build      the package and the fake network printer;
#   control    its control fields and lintian;
#   setup      the machine lock, an interrupted run's leftovers cleaned up,
#              what the clean-up must put back;
#   browser    local network access and the web page's client before the
#              package (a bare Vellora, a cupsd of the test's own, Chromium
#              and firefox-esr);
#   install    without mkcert: the account, folders, modes and browser
#              policies it leaves, the program started as its systemd unit
#              starts it;
#   upgrade    again over it, with mkcert: the certificate and its trust;
#   remove, reinstall, purge;
#   cleanup    the machine as it was found, also after a failed step (and,
#              through the lock's holder, after an interrupted run).
# There is no running systemd here: each dpkg call sees a recording stand-in
# for systemctl and deb-systemd-invoke, so the start and stop requests of the
# maintainer scripts are checked too.
#   tests/package/package_test.sh STEP BUILD_DIR
#   (all of them: ctest --test-dir BUILD_DIR -L package --output-on-failure)
set -uo pipefail
step=$1
build=$(realpath -m "$2")
cd "$(dirname "$0")/../.." || exit 2
repo=$PWD
. tools/test_lib.sh

# What the steps share: one run at a time on this machine (the lock), so the
# folders are the machine's too. The work folder survives an interrupted run,
# whose clean-up the next one finishes.
work=/var/lib/vellora-package-test
# Set while this test has the package installed: a run that was interrupted
# (killed before its clean-up) left it, and the next run removes it first. A
# package installed by someone else is never touched.
marker=/var/lib/vellora-package-test.installed
installed() { dpkg-query -W -f='${db:Status-Abbrev}' vellora 2>/dev/null | grep -q '^[ir]'; }

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
domain=$(cache PLATFORM_WEB_DOMAIN)
loopback=$(cache LOOPBACK_HOST_NAME)
deb="$build/packages/vellora_$(cache CMAKE_PROJECT_VERSION)_amd64.deb"
unit=/lib/systemd/system/vellora.service
policy_dirs=(/etc/chromium/policies/managed /etc/opt/chrome/policies/managed /etc/opt/edge/policies/managed)
browser() { timeout 180 node "$repo/tests/package/package_browser_check.mjs" "$@"; }

# The programs a step starts end with it.
service_pid=
cupsd_pid=
printer_pid=
end_step_programs() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  [ -n "$printer_pid" ] && kill "$printer_pid" 2>/dev/null
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null
  return 0
}
trap end_step_programs EXIT
trap 'exit 1' INT TERM
stop_service() {
  [ -n "$service_pid" ] || return 0
  kill "$service_pid" 2>/dev/null
  timeout 10 tail --pid="$service_pid" -f /dev/null
  service_pid=
}

step_build() {
  cmake --build "$build" --target deb fake_printer -j2 || exit 1
  check "the package is $(basename "$deb")" test -f "$deb"
}

step_control() {
  local depends lib
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libc6 libstdc++6 libssl3; do
    check "Depends has $lib from dpkg-shlibdeps" contains ", $depends" ", $lib (>= "
  done
  check_eq "Recommends" "cups, mkcert, bluez" "$(dpkg-deb -f "$deb" Recommends)"
  check_eq "conffiles: the three policy files" \
    "$(printf '%s/vellora.json\n' "${policy_dirs[@]}")" "$(dpkg-deb -I "$deb" conffiles)"
  timeout 300 lintian --fail-on error --display-level '>=warning' "$deb"
  check "lintian reports no error" test $? -eq 0
}

# Puts back what the setup recorded and removes what the test made; under the
# lock only, so never in the middle of another run.
restore_machine() {
  [ -d "$work" ] || return 0
  local status=0 dir
  if installed && [ -e "$marker" ]; then
    timeout 300 dpkg -P vellora >/dev/null 2>&1 || { echo "dpkg -P vellora failed" >&2; status=1; }
  fi
  installed || rm -f "$marker"
  # postinst makes this group when bluez has not, and purge leaves it for bluez.
  if [ -e "$work/bluetooth-group-absent" ] && getent group bluetooth >/dev/null; then
    groupdel bluetooth || status=1
  fi
  for dir in $(cat "$work/restore-dirs" 2>/dev/null); do [ -d "$dir" ] || install -d -m 0755 "$dir"; done
  if [ -e "$work/data-folder-before" ]; then
    rm -rf /var/lib/Vellora
    mv "$work/data-folder-before" /var/lib/Vellora
  fi
  rm -rf "$work"
  return "$status"
}

step_setup() {
  local dir
  # The package, /var/lib/Vellora and the browser policies belong to the whole machine.
  hold_machine_lock package-test "$repo/tests/package/package_test.sh" cleanup "$build" || exit 2
  if [ -d "$work" ]; then
    echo "finishing the clean-up of an interrupted run"
    restore_machine || exit 2
  fi
  if installed && [ -e "$marker" ]; then
    echo "removing the package an interrupted run of this test left"
    timeout 300 dpkg -P vellora >/dev/null || { echo "dpkg -P vellora failed" >&2; exit 2; }
  fi
  rm -f "$marker"
  if installed; then
    echo "vellora is already on this machine; purge it first (dpkg -P vellora)" >&2
    exit 2
  fi
  mkdir -m 755 "$work" || exit 2
  getent group bluetooth >/dev/null || touch "$work/bluetooth-group-absent"
  # postinst makes /etc/firefox/policies (and /etc/firefox) for Firefox's file; purge takes away what it made.
  if [ -e /etc/firefox ]; then echo /etc/firefox/policies; else echo /etc/firefox; fi >"$work/firefox-etc-gone"
  # base-files makes /opt and /etc/opt without owning them, so dpkg removes them
  # with the package's own folders when purge leaves them empty.
  for dir in /opt /etc/opt; do [ -d "$dir" ] && echo "$dir"; done >"$work/restore-dirs"
  # A data folder that a program run as root left before the test is not the package's.
  if [ -e /var/lib/Vellora ]; then mv /var/lib/Vellora "$work/data-folder-before" || exit 2; fi
  make_fake_systemd
  exit 0
}

# Nothing to do when this run does not hold the lock (its setup failed to take
# it): the machine is then another run's.
step_cleanup() {
  holds_machine_lock package-test || exit 0
  local status=0
  restore_machine || status=1
  release_machine_lock package-test
  [ "$status" = 0 ] && echo "the machine is as the package test found it"
  exit "$status"
}

step_browser() {
  local cups=$work/cups port firefox_page
  # A cupsd of this test (its Unix socket only) whose raw queue feeds the fake
  # network printer, so that a page that prints leaves a job file.
  mkdir -p "$cups/spool" "$cups/cache" "$cups/state" "$cups/tmp" "$cups/log" "$cups/ppd"
  chmod 755 "$cups"
  printf 'LogLevel info\nListen %s\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\nWebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n' \
    "$cups/cups.sock" >"$cups/cupsd.conf"
  printf 'ServerRoot %s\nRequestRoot %s/spool\nCacheDir %s/cache\nStateDir %s/state\nTempDir %s/tmp\nAccessLog %s/log/access_log\nErrorLog %s/log/error_log\nPageLog %s/log/page_log\nPrintcap %s/printcap\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n' \
    "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" "$cups" >"$cups/cups-files.conf"
  cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  "$build/tools/fake_printer/fake_printer" "$work/printed" >"$work/fake_printer.out" 2>&1 &
  printer_pid=$!
  cups_and_printer_up() { [ -S "$cups/cups.sock" ] && grep -q '^PORT=' "$work/fake_printer.out"; }
  wait_until 15 cups_and_printer_up
  local printer_port
  printer_port=$(sed -n 's/^PORT=//p' "$work/fake_printer.out")
  check "a private cupsd with a raw queue for the fake printer" env CUPS_SERVER="$cups/cups.sock" sh -c \
    "lpadmin -p Caisse -E -v socket://127.0.0.1:$printer_port -m raw -D 'Caisse 58mm' && lpadmin -d Caisse" 2>/dev/null

  port=$(free_port)
  # Firefox's page keeps its port in its origin (Chromium's is mapped to 443).
  firefox_page=$(free_port)
  mkdir -p "$work/bare/program" "$work/bare/data/Vellora"
  cp "$build/src/service/Vellora" "$work/bare/program/"
  printf '{"host": "127.0.0.1", "port": %s, "allowed_origins": ["https://%s:%s"]}\n' "$port" "$domain" "$firefox_page" \
    >"$work/bare/data/Vellora/printer_config.json"
  CUPS_SERVER="$cups/cups.sock" PROGRAMDATA="$work/bare/data" LOCALAPPDATA="$work/bare/local" TEMP="$work/bare/temp" \
    "$work/bare/program/Vellora" >/dev/null 2>&1 &
  service_pid=$!
  check "a bare Vellora answers on 127.0.0.1:$port" wait_for_health "http://127.0.0.1:$port/health"
  check "a public https://$domain page is refused the loopback API" \
    browser lna refused "$domain" "http://127.0.0.1:$port/health"
  # Chromium with these managed policies only, seen by this browser alone
  # (a copy of /etc/chromium mounted over it in a mount namespace of its own).
  with_policy() {  # with_policy POLICY_JSON BROWSER_CHECK_ARGS...
    local etc=$work/etc-chromium
    rm -rf "$etc" && cp -a /etc/chromium "$etc" && mkdir -p "$etc/policies/managed"
    printf '%s\n' "$1" >"$etc/policies/managed/test.json"
    shift
    timeout 180 unshare --mount --propagation private -- sh -c 'mount --bind "$0" /etc/chromium && exec "$@"' \
      "$etc" node "$repo/tests/package/package_browser_check.mjs" "$@"
  }
  local loopback_only="{\"LoopbackNetworkAllowedForUrls\": [\"https://$domain\"]}"
  check "no policy: vellora.js says blocked_by_browser" browser client blocked_by_browser "$domain" "$port"
  check "the loopback policy alone: the page prints through vellora.js" \
    with_policy "$loopback_only" client ok "$domain" "$port"
  check "the fake printer received the page's receipt" \
    grep -qa "$(printf 'Cr\x8ame br\x96l\x82e')" "$work/printed/job-0001.bin"
  curl -s "http://127.0.0.1:$port/vellora.js" >"$work/bare/vellora.js"
  check "a subdomain page is not the platform's origin: blocked_by_browser" \
    with_policy "$loopback_only" client blocked_by_browser "app.$domain" "$port" "$work/bare/vellora.js"
  # The same in Debian's firefox-esr, which asks before a public page reaches
  # loopback; its policies come from a copy of its distribution folder.
  with_firefox_policy() {  # with_firefox_policy POLICIES_JSON|"" BROWSER_CHECK_ARGS...
    local dist=$work/firefox-distribution
    rm -rf "$dist" && mkdir "$dist" && cp -a /usr/lib/firefox-esr/distribution/. "$dist"
    [ -z "$1" ] || printf '%s\n' "$1" >"$dist/policies.json"
    shift
    timeout 180 unshare --mount --propagation private -- sh -c \
      'mount --bind "$0" /usr/lib/firefox-esr/distribution && exec "$@"' \
      "$dist" node "$repo/tests/package/package_browser_check.mjs" "$@"
  }
  local skip_domain="{\"policies\": {\"LocalNetworkAccess\": {\"SkipDomains\": [\"$domain\"]}}}"
  check "Firefox, no policy: vellora.js says blocked_by_browser" \
    with_firefox_policy "" firefox-client blocked_by_browser "$domain" "$port" "$firefox_page" "$work/bare/vellora.js"
  check "Firefox, SkipDomains: the page prints through vellora.js" \
    with_firefox_policy "$skip_domain" firefox-client ok "$domain" "$port" "$firefox_page" "$work/bare/vellora.js"
  check "the fake printer received Firefox's receipt" \
    grep -qa "$(printf 'Cr\x8ame br\x96l\x82e')" "$work/printed/job-0002.bin"
  stop_service
  check "the loopback policy, Vellora stopped: vellora.js says not_running" \
    with_policy "$loopback_only" client not_running "$domain" "$port" "$work/bare/vellora.js"
  check "Firefox, SkipDomains, Vellora stopped: vellora.js says not_running" \
    with_firefox_policy "$skip_domain" firefox-client not_running "$domain" "$port" "$firefox_page" "$work/bare/vellora.js"
}

# Stand-ins for a running systemd, visible only to the dpkg call they serve.
make_fake_systemd() {
  mkdir -p "$work/fake-systemd"
  # Offline calls (systemctl --root=/ preset, which enables the unit) go to the real systemctl.
  printf '#!/bin/sh\ncase "$*" in *--root=*) exec %s "$@" ;; esac\necho "systemctl $*" >>%s/systemd-calls\n' \
    "$(command -v systemctl)" "$work" >"$work/fake-systemd/systemctl"
  printf '#!/bin/sh\necho "deb-systemd-invoke $*" >>%s/systemd-calls\n' "$work" >"$work/fake-systemd/deb-systemd-invoke"
  chmod 755 "$work/fake-systemd/systemctl" "$work/fake-systemd/deb-systemd-invoke"
}
dpkg_call() { # [--hide-mkcert] DPKG_ARGS...: output in $work/dpkg.out, systemd requests in $work/systemd-calls
  local hide=
  if [ "$1" = --hide-mkcert ]; then
    hide='mount --bind /dev/null /usr/bin/mkcert;'
    shift
  fi
  : >"$work/systemd-calls"
  touch "$marker"
  timeout 300 unshare --mount --propagation private -- env PATH="$work/fake-systemd:$PATH" sh -c \
    "$hide mount -t tmpfs tmpfs /run/systemd && mkdir /run/systemd/system && exec dpkg \"\$@\"" dpkg "$@" \
    >"$work/dpkg.out" 2>&1
  local rc=$?
  cat "$work/dpkg.out"
  return $rc
}
systemd_calls() { tr '\n' ';' <"$work/systemd-calls"; }

unit_value() { sed -n "s/^$1=//p" "$unit" | head -n 1; }
# The program as its unit starts it: user, groups, environment, folder, umask,
# and the sandbox's file system (read-only but for ReadWritePaths, private /tmp).
start_as_unit() {
  local user passwd home shell
  user=$(unit_value User)
  passwd=$(getent passwd "$user")
  home=$(cut -d: -f6 <<<"$passwd")
  shell=$(cut -d: -f7 <<<"$passwd")
  unshare --mount --propagation private -- sh -c '
    for p in $1; do mount --bind "$p" "$p" || exit 1; done
    mount -t tmpfs tmpfs /tmp && mount -o remount,bind,ro / || exit 1
    cd "$2" && umask "$3" && shift 3 && exec "$@"' sh \
    "$(unit_value ReadWritePaths)" "$(unit_value WorkingDirectory)" "$(unit_value UMask)" \
    setpriv --reuid="$user" --regid="$(unit_value Group)" --groups="$(unit_value SupplementaryGroups | tr ' ' ,)" \
    --no-new-privs --inh-caps=-all --bounding-set=-all \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" USER="$user" \
    LOGNAME="$user" SHELL="$shell" $(unit_value Environment) $(unit_value ExecStart) >"$work/service.out" 2>&1 &
  service_pid=$!
}
as_member() { setpriv --reuid=nobody --regid=nogroup --groups=vellora "$@"; }
as_outsider() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
mode_of() { stat -c '%U:%G %a' "$1"; }
settings_digest() { sha256sum </var/lib/Vellora/printer_config.json 2>/dev/null; }
# The settings as the install step left them, and the port they name.
kept_settings() { cat "$work/settings.sha256" 2>/dev/null; }
api_port() { cat "$work/api-port" 2>/dev/null; }
firefox_policy() {  # firefox_policy [CERTIFICATE]: the file postinst writes for Firefox
  local certificates=
  [ -z "${1:-}" ] || certificates=$(printf ',\n    "Certificates": {\n      "Install": ["%s"]\n    }' "$1")
  printf '{\n  "policies": {\n    "LocalNetworkAccess": {\n      "SkipDomains": ["%s"]\n    }%s\n  }\n}' "$domain" "$certificates"
}

step_install() {
  local verify passwd g dir policy port log
  # As a dashboard started as root before the installation leaves it; the package takes it over.
  install -d -m 0755 /var/lib/Vellora/logs
  check "dpkg -i (mkcert hidden)" dpkg_call --hide-mkcert -i "$deb"
  check "postinst says the API stays on HTTP" grep -q "mkcert n'est pas installé ; pas de certificat local, l'API tournera en HTTP" \
    "$work/dpkg.out"
  check_eq "systemd asked to reload and start the unit" \
    "systemctl --system daemon-reload;deb-systemd-invoke start vellora.service;" "$(systemd_calls)"
  check "the unit is enabled" test "$(readlink /etc/systemd/system/multi-user.target.wants/vellora.service)" = "$unit"
  check "the unit's sandbox: systemd rates its exposure 2.1 or lower" \
    quietly timeout 60 systemd-analyze security --offline=yes --threshold=21 --no-pager "$unit"
  verify=$(timeout 60 systemd-analyze verify "$unit" 2>&1)
  check "systemd-analyze verify: no complaint${verify:+ ($verify)}" test -z "$verify"

  passwd=$(getent passwd vellora)
  check "vellora is a system user" test "$(cut -d: -f3 <<<"$passwd")" -lt 1000
  check_eq "vellora's home and shell" "/var/lib/Vellora:/usr/sbin/nologin" "$(cut -d: -f6,7 <<<"$passwd")"
  check_eq "vellora's primary group" vellora "$(id -gn vellora)"
  for g in lp dialout bluetooth; do check "group $g exists for the unit" getent group "$g"; done
  check_eq "unit account" "vellora vellora lp dialout bluetooth" \
    "$(unit_value User) $(unit_value Group) $(unit_value SupplementaryGroups)"
  check_eq "the unit's bounds" "closed 768M 600" \
    "$(unit_value DevicePolicy) $(unit_value MemoryMax) $(unit_value TasksMax)"
  check_eq "the unit allows serial devices only" "char-ttyS rw;char-ttyUSB rw;char-ttyACM rw;char-rfcomm rw;" \
    "$(sed -n 's/^DeviceAllow=//p' "$unit" | tr '\n' ';')"

  check_eq "/opt/Vellora" "root:root 755" "$(mode_of /opt/Vellora)"
  check_eq "/opt/Vellora/Vellora" "root:root 755" "$(mode_of /opt/Vellora/Vellora)"
  check_eq "/opt/Vellora/static" "vellora:vellora 755" "$(mode_of /opt/Vellora/static)"
  check_eq "/opt/Vellora/logs" "vellora:vellora 755" "$(mode_of /opt/Vellora/logs)"
  check_eq "/var/lib/Vellora" "vellora:vellora 2770" "$(mode_of /var/lib/Vellora)"
  check "new files in the data folder inherit group write (default ACL)" \
    grep -qx 'default:group:vellora:rwx' <(getfacl -p /var/lib/Vellora 2>/dev/null)
  check "no certificate without mkcert" test ! -e /opt/Vellora/cert.pem -a ! -e /opt/Vellora/key.pem
  # A fresh installation listens on this computer only (the dashboard's format: no final line feed).
  # (The x shows that no line feed follows the brace.)
  check_eq "a fresh install writes printer_config.json for 127.0.0.1" '{
    "host": "127.0.0.1"
}x' "$(cat /var/lib/Vellora/printer_config.json; echo x)"
  check_eq "printer_config.json: the group's" "vellora:vellora 660" "$(mode_of /var/lib/Vellora/printer_config.json)"

  policy=$(printf '{\n  "LoopbackNetworkAllowedForUrls": ["https://%s"],\n  "LocalNetworkAccessAllowedForUrls": ["https://%s"]\n}' \
    "$domain" "$domain")
  for dir in "${policy_dirs[@]}"; do
    check_eq "$dir/vellora.json" "$policy" "$(cat "$dir/vellora.json")"
    check_eq "$dir/vellora.json mode" "root:root 644" "$(mode_of "$dir/vellora.json")"
    check "$dir/vellora.json is valid JSON" node -e "JSON.parse(require('fs').readFileSync('$dir/vellora.json','utf8'))"
  done
  check_eq "Firefox's policies.json: SkipDomains only, without a certificate" "$(firefox_policy)" \
    "$(cat /etc/firefox/policies/policies.json)"
  check_eq "Firefox's policies.json mode" "root:root 644" "$(mode_of /etc/firefox/policies/policies.json)"

  # A user added to the vellora group saves the settings (as the dashboard does); others cannot read them.
  port=$(free_port)
  echo "$port" >"$work/api-port"
  check "a vellora group member writes printer_config.json" as_member sh -c \
    "printf '{\"host\": \"127.0.0.1\", \"port\": $port}\n' >/var/lib/Vellora/printer_config.json"
  check "someone outside the group cannot read it" refuses as_outsider cat /var/lib/Vellora/printer_config.json 2>/dev/null

  start_as_unit
  check "the service started as its unit answers over HTTP" wait_for_health "http://127.0.0.1:$port/health"
  check "it rewrote its home page" test -s /opt/Vellora/static/index.html
  log=$(ls /var/lib/Vellora/logs/stampelo_*.log 2>/dev/null | head -n 1)
  check "its daily log is in the data folder" test -n "$log"
  check_eq "the logs folder it made keeps the group's access" "vellora:vellora 2770" "$(mode_of /var/lib/Vellora/logs)"
  check "a group member may write the log the service made" as_member test -w "$log"
  check "the platform's page reaches the installed API (policy)" \
    browser lna allowed "$domain" "http://127.0.0.1:$port/health"
  stop_service
  settings_digest >"$work/settings.sha256"
}

step_upgrade() {
  local ca_der dir port url
  check "dpkg -i over the installed package" dpkg_call -i "$deb"
  check_eq "systemd asked to restart the unit" \
    "systemctl --system daemon-reload;deb-systemd-invoke restart vellora.service;" "$(systemd_calls)"
  check_eq "printer_config.json kept" "$(kept_settings)" "$(settings_digest)"
  check_eq "cert.pem: the service's only" "vellora:vellora 400" "$(mode_of /opt/Vellora/cert.pem)"
  check_eq "key.pem: the service's only" "vellora:vellora 400" "$(mode_of /opt/Vellora/key.pem)"
  check_eq "the local authority's folder is root's only" "root:root 700" "$(mode_of /opt/Vellora/ca)"
  check "the certificate is for printer.$loopback" \
    openssl x509 -in /opt/Vellora/cert.pem -noout -checkhost "printer.$loopback" -ext subjectAltName
  check "the system trust store has the local authority" openssl verify -CApath /etc/ssl/certs /opt/Vellora/cert.pem
  ca_der=$(sed '/^-----/d' /opt/Vellora/ca/rootCA.pem | tr -d '\n')
  for dir in "${policy_dirs[@]}"; do
    check_eq "$dir/vellora-ca.json" "{\"CACertificates\":[\"$ca_der\"]}" \
      "$(node -e "console.log(JSON.stringify(JSON.parse(require('fs').readFileSync('$dir/vellora-ca.json','utf8'))))")"
  done

  check_eq "Firefox's policies.json now installs the local authority" "$(firefox_policy /opt/Vellora/vellora-ca.pem)" \
    "$(cat /etc/firefox/policies/policies.json)"
  check "/opt/Vellora/vellora-ca.pem is the local authority's certificate" cmp -s /opt/Vellora/ca/rootCA.pem /opt/Vellora/vellora-ca.pem
  check "firefox-esr reports its policies active: SkipDomains and the certificate" \
    browser firefox-policies "$domain" /opt/Vellora/vellora-ca.pem

  port=$(api_port)
  start_as_unit
  url="https://printer.$loopback:$port/health"
  check "the service answers over HTTPS, trusted by the system store" \
    wait_for_health --resolve "printer.$loopback:$port:127.0.0.1" "$url"
  check "Chromium loads $url without a certificate error" browser trusted "$url"
  check "the home page's diagnosis in Chromium: ok" browser home "https://printer.$loopback:$port/" ok
  stop_service
}

step_remove() {
  check "dpkg -r" dpkg_call -r vellora
  # (deb-systemd-helper reloads systemd again when it masks the removed unit.)
  check "systemd asked to stop the unit first" starts_with "deb-systemd-invoke stop vellora.service;" "$(systemd_calls)"
  check "the programs and the unit are gone" test ! -e /opt/Vellora/Vellora -a ! -e "$unit"
  check_eq "printer_config.json kept" "$(kept_settings)" "$(settings_digest)"
  check "the account stays" getent passwd vellora
}

step_reinstall() {
  check "dpkg -i" dpkg_call -i "$deb"
  check_eq "printer_config.json kept" "$(kept_settings)" "$(settings_digest)"
}

step_purge() {
  local ca_pem vellora_uid path
  ca_pem=$(cat /opt/Vellora/ca/rootCA.pem)
  vellora_uid=$(id -u vellora)
  check "dpkg -P" dpkg_call -P vellora
  for path in /opt/Vellora /etc/chromium/policies /etc/opt/chrome /etc/opt/edge "$(cat "$work/firefox-etc-gone")" \
    /etc/systemd/system/multi-user.target.wants/vellora.service /etc/systemd/system/vellora.service; do
    check "$path is gone" test ! -e "$path" -a ! -L "$path"
  done
  # Programs run as root elsewhere on this machine (other engineers' tests and
  # benchmarks) may make /var/lib/Vellora/logs again at any moment: what counts
  # is that nothing of the package's is left in it.
  data_folder_gone() {
    [ ! -e /var/lib/Vellora ] && return 0
    [ ! -e /var/lib/Vellora/printer_config.json ] && [ "$(stat -c %U /var/lib/Vellora)" = root ] &&
      [ -z "$(find /var/lib/Vellora -uid "$vellora_uid" -print -quit)" ]
  }
  check "the data folder and the settings are gone" data_folder_gone
  check "the user vellora is gone" refuses getent passwd vellora
  check "the group vellora is gone" refuses getent group vellora
  check "the local authority left the system trust store" \
    refuses grep -rqxF -- "$(sed -n 2p <<<"$ca_pem")" /usr/local/share/ca-certificates /etc/ssl/certs/ca-certificates.crt
}

case "$step" in
  build | control) ;;
  setup | browser | install | upgrade | remove | reinstall | purge)
    if [ "$(id -u)" -ne 0 ]; then
      echo "the package test installs a package: run it as root" >&2
      exit 2
    fi
    # The steps after the setup change the machine: only under the lock it took.
    if [ "$step" != setup ] && ! holds_machine_lock package-test; then
      echo "package_test.sh: no machine lock (the setup step failed or did not run)" >&2
      exit 2
    fi ;;
  cleanup) ;;
  *)
    echo "package_test.sh: no step $step" >&2
    exit 2 ;;
esac
"step_$step"
finish_checks "package $step"
