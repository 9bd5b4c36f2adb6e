#pragma once

#include <string>
#include <vector>

#include "platform/installer_system/files.h"

namespace vellora::installer {

// What the installer added to lists it shares with others (browser policy
// values that IT may manage too, the machine's trusted roots), kept in
// ADDED_FILE so that uninstalling removes exactly that and nothing of theirs.
enum class AddedKind { policy_value, policy_dword, root_certificate };

struct AddedEntry {
    AddedKind kind = AddedKind::policy_value;
    std::string key;    // policy: the key under HKLM; root: the thumbprint
    std::string name;   // policy: the value's name
    std::string value;  // policy: its data (a dword in decimal)
    bool operator==(const AddedEntry&) const = default;
};

// Entries of ADDED_FILE; none when it does not exist or cannot be read.
std::vector<AddedEntry> read_added(platform::Files& files);
// Adds one entry unless it is recorded already.
void record_added(platform::Files& files, const AddedEntry& entry);
// Takes these entries out of ADDED_FILE (once removed from the machine).
void forget_added(platform::Files& files, const std::vector<AddedEntry>& gone);

}  // namespace vellora::installer
