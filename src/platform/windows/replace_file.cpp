/*
 * Replaces a file by writing the new bytes to a temporary file beside the target, flushing them to
 * disk, then renaming that file over the target. The target is untouched until the rename, so an
 * earlier failure leaves its old contents in place. Failures, standard exceptions included, come
 * back as false with a message in error.
 */
#include "platform/replace_file.h"

#include <windows.h>

#include "platform/windows/system_message.h"

namespace vellora::platform {

namespace {

std::string failed(const char* what, const std::wstring& path) {
    return std::string(what) + " " + narrow(path) + ": " + system_message(GetLastError());
}

}  // namespace

bool replace_file_atomically(const std::filesystem::path& target, std::string_view bytes, std::string& error) noexcept {
    try {
        const std::wstring final_name = target.wstring();
        // A bare name such as a.txt has no parent, so "." stands in; using the target's own folder
        // keeps the rename within one directory.
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
        HANDLE file = INVALID_HANDLE_VALUE;
        std::wstring temp;
        // CREATE_NEW: never write through a file someone else placed under that name.
        for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
            temp = (folder / (L"." + target.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(GetTickCount64() + attempt) + L".tmp"))
                       .wstring();
            file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            // Only a name collision earns another try, with attempt shifting the tick count in the
            // name; other errors would just repeat.
            if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
        }
        if (file == INVALID_HANDLE_VALUE) {
            error = failed("création impossible du fichier temporaire", temp);
            return false;
        }
        DWORD written = 0;
        bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
        if (!ok) error = failed("écriture impossible de", temp);
        if (ok && !FlushFileBuffers(file)) {
            error = failed("écriture sur le disque impossible de", temp);
            ok = false;
        }
        // The file was opened with sharing 0, so the handle must close before the rename or the
        // delete below.
        CloseHandle(file);
        if (ok && !MoveFileExW(temp.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = failed("remplacement impossible de", final_name);
            ok = false;
        }
        if (!ok) DeleteFileW(temp.c_str());
        return ok;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace vellora::platform
