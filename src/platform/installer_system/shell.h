#pragma once

#include <memory>
#include <string>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// One .lnk file to write.
struct ShortcutSpec {
    std::string link_path;
    std::string target;
    std::string working_directory;
    std::string description;
    std::string icon;  // empty: the target's own icon
};

// The shell's link writer, open for a series of shortcuts.
class ShellLinks {
public:
    virtual ~ShellLinks() = default;
    // The desktop folder every user of the machine sees.
    virtual std::string desktop_folder() = 0;
    // Writes the link file; throws InstallerSystemError.
    virtual void save(const ShortcutSpec& link) = 0;
};

// The Windows shell (Explorer's, not cmd.exe): its folders and links.
class Shell {
public:
    virtual ~Shell() = default;
    // Throws InstallerSystemError when the shell cannot be reached.
    virtual std::unique_ptr<ShellLinks> open_links() = 0;
};

}  // namespace vellora::platform
