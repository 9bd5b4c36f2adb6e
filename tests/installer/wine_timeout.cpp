// timeout.exe for the Wine test prefix: Wine 8 has no timeout command, and
// uninstall.bat waits with "timeout /t 2 /nobreak" for the stopped service
// program to end before it removes the install folder. Waits /t seconds.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (_wcsicmp(argv[i], L"/t") == 0) Sleep(static_cast<DWORD>(_wtoi(argv[i + 1])) * 1000);
    return 0;
}
