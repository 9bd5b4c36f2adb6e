// The file system through the wide Win32 calls.
#include <windows.h>

#include <vector>

#include "platform/sha256.h"
#include "platform/windows/installer_system/failure.h"
#include "platform/windows/installer_system/file_io.h"
#include "platform/windows/installer_system/win32_facilities.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

namespace {

using FindHandle = OwnedHandle<HANDLE, &FindClose>;

// Deletes what it can below path, then path; remembers the first failure.
void remove_below(const std::wstring& path, DWORD& first_error, std::wstring& first_path) {
    auto note = [&](const std::wstring& p) {
        if (!first_error) {
            first_error = GetLastError();
            first_path = p;
        }
    };
    WIN32_FIND_DATAW entry;
    FindHandle find(FindFirstFileW((path + L"\\*").c_str(), &entry));
    if (find) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(child.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                remove_below(child, first_error, first_path);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!RemoveDirectoryW(child.c_str())) note(child);
            } else if (!DeleteFileW(child.c_str())) {
                note(child);
            }
        } while (FindNextFileW(find.get(), &entry));
        find.reset();
    }
    if (!RemoveDirectoryW(path.c_str())) note(path);
}

class Win32Files final : public Files {
public:
    bool exists(const std::string& path) override {
        return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool is_directory(const std::string& path) override {
        const DWORD a = GetFileAttributesW(widen(path).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    std::string read_file(const std::string& path) override { return read_all(path); }

    void write_file(const std::string& path, const std::string& bytes) override {
        KernelHandle file = open_for_write(path);
        write_all(file.get(), bytes.data(), bytes.size(), path);
    }

    void append_file(const std::string& path, const std::string& bytes) override {
        KernelHandle file(CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) fail(GetLastError(), path);
        write_all(file.get(), bytes.data(), bytes.size(), path);
    }

    std::uint64_t file_size(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) fail(GetLastError(), path);
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    std::string sha256_file(const std::string& path) override {
        KernelHandle file = open_for_read(path);
        try {
            Sha256 digest;
            std::vector<char> buffer(1 << 16);
            DWORD n = 0;
            while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0)
                digest.update(std::string_view(buffer.data(), n));
            return digest.hex_digest();
        } catch (const std::runtime_error& e) {
            throw InstallerSystemError(e.what());
        }
    }

    std::string short_path_name(const std::string& path) override {
        wchar_t buffer[512];
        const DWORD n = GetShortPathNameW(widen(path).c_str(), buffer, 512);
        return n > 0 && n < 512 ? narrow(std::wstring_view(buffer, n)) : std::string();
    }

    void copy_file(const std::string& from, const std::string& to) override {
        // CopyFileW keeps the last-write time; the access time is set too.
        if (!CopyFileW(widen(from).c_str(), widen(to).c_str(), FALSE)) fail(GetLastError(), to);
        KernelHandle source = open_for_read(from);
        FILETIME created, accessed, written;
        if (GetFileTime(source.get(), &created, &accessed, &written)) {
            KernelHandle target(CreateFileW(widen(to).c_str(), FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
            if (target) SetFileTime(target.get(), nullptr, &accessed, &written);
        }
    }

    void move_file(const std::string& from, const std::string& to) override {
        if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) fail(GetLastError(), from);
    }

    void remove_file(const std::string& path) override {
        if (!DeleteFileW(widen(path).c_str())) fail(GetLastError(), path);
    }

    void remove_tree(const std::string& path) override {
        DWORD first_error = 0;
        std::wstring first_path;
        remove_below(widen(path), first_error, first_path);
        if (first_error) fail(first_error, narrow(first_path));
    }

    void create_directories(const std::string& path, bool exist_ok) override {
        const std::wstring wide = widen(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) fail(ERROR_ALREADY_EXISTS, path);
            if (!exist_ok) fail(ERROR_ALREADY_EXISTS, path);
            return;
        }
        const auto slash = path.find_last_of('\\');
        if (slash != std::string::npos && slash > 2) create_directories(path.substr(0, slash), true);
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            fail(GetLastError(), path);
    }
};

}  // namespace

std::unique_ptr<Files> make_files() { return std::make_unique<Win32Files>(); }

}  // namespace vellora::platform::installer_win32
