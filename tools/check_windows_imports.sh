#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that Windows does not ship (the
# mingw runtime, OpenSSL, ...): Vellora.exe must run with no DLL beside it.
#   tools/check_windows_imports.sh PROGRAM.exe...
set -euo pipefail
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
# System DLLs the programs may use (lower case); the dashboard's Qt also
# uses Direct3D, DirectWrite, authz and API sets that Windows 8 and later ship.
allowed='^(api-ms-win-core-[a-z0-9-]+|authz|d3d9|d3d11|dxgi|dwrite|kernel32|advapi32|user32|gdi32|shell32|ole32|oleaut32|comctl32|comdlg32|crypt32|ws2_32|mswsock|winspool\.drv|setupapi|bthprops\.cpl|iphlpapi|secur32|bcrypt|ncrypt|rpcrt4|shlwapi|userenv|version|msvcrt|ntdll|uxtheme|dwmapi|shcore|imm32|winmm|netapi32|wtsapi32|dnsapi|uuid)(\.dll)?$'
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$dlls" ] || { echo "$exe: no import table found" >&2; status=1; continue; }
  while read -r dll; do
    if ! grep -Eq "$allowed" <<<"$dll"; then
      echo "$exe imports $dll, which Windows does not ship" >&2
      status=1
    fi
  done <<<"$dlls"
  echo "$exe imports: $(tr '\n' ' ' <<<"$dlls")"
done
exit "$status"
