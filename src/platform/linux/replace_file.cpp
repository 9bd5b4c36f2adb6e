/*
 * Replaces a file's contents so that readers find either the old version or the new one in full.
 * The bytes go to a temporary file in the target's own folder, which is flushed and then renamed
 * over the target. If a step up to the rename fails, the temporary file is unlinked and the error
 * text says which step it was.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vellora::platform {

namespace {

// Reads errno, so it has to be called straight after the call that failed.
std::string failed(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the message.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool replace_file_atomically(const std::filesystem::path& target, std::string_view bytes, std::string& error) noexcept {
    try {
        const std::string final_name = target.string();
        // A bare file name has no parent, hence ".". Sharing the folder matters because rename
        // cannot cross file systems.
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        // Unpredictable name, created exclusively: the folder may be writable by a group.
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
        std::string temp_name = ".";
        temp_name += target.filename().string();
        temp_name += ".XXXXXX";
        std::string temp = (folder / temp_name).string();
        // mkostemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
        std::vector<char> name(temp.begin(), temp.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        temp.assign(name.data());
        if (fd < 0) {
            error = failed("création impossible du fichier temporaire", temp);
            return false;
        }
        struct stat old {};
        // mkostemp creates the file for its owner alone, so an existing target's mode is carried
        // over.
        const mode_t mode = ::stat(final_name.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        bool ok = ::fchmod(fd, mode) == 0 || (error = failed("droits impossibles à donner à", temp), false);
        ok = ok && (write_all(fd, bytes) || (error = failed("écriture impossible de", temp), false));
        // The data must be on disk before the rename, or a crash could leave the final name on
        // incomplete contents.
        ok = ok && (::fsync(fd) == 0 || (error = failed("écriture sur le disque impossible de", temp), false));
        // close runs even after a failure, but its own error never replaces an earlier one.
        if (::close(fd) != 0 && ok) {
            error = failed("écriture impossible de", temp);
            ok = false;
        }
        ok = ok && (::rename(temp.c_str(), final_name.c_str()) == 0 ||
                    (error = failed("remplacement impossible de", final_name), false));
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        // The rename itself reaches the disk with the folder's entry.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace vellora::platform
