#include "installer/added_entries.h"

#include <algorithm>
#include <sstream>

#include "installer/installation.h"

namespace vellora::installer {

namespace {

// Empty fields are kept, as n tabs give n + 1 fields: a "racine" line gives two, and an empty line
// gives one empty field, which read_added matches to nothing.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::string line_of(const AddedEntry& entry) {
    switch (entry.kind) {
        case AddedKind::policy_value:
            return "politique\t" + entry.key + "\t" + entry.name + "\t" + entry.value + "\r\n";
        case AddedKind::policy_dword:
            return "politique-dword\t" + entry.key + "\t" + entry.name + "\t" + entry.value + "\r\n";
        case AddedKind::root_certificate: break;
    }
    return "racine\t" + entry.key + "\r\n";
}

}  // namespace

std::vector<AddedEntry> read_added(platform::Files& files) {
    std::vector<AddedEntry> entries;
    std::string text;
    try {
        if (!files.exists(ADDED_FILE)) return entries;
        text = files.read_file(ADDED_FILE);
    } catch (const std::exception&) {
        return entries;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = split_tabs(line);
        if (f.size() == 4 && f[0] == "politique") entries.push_back({AddedKind::policy_value, f[1], f[2], f[3]});
        if (f.size() == 4 && f[0] == "politique-dword") entries.push_back({AddedKind::policy_dword, f[1], f[2], f[3]});
        if (f.size() == 2 && f[0] == "racine") entries.push_back({AddedKind::root_certificate, f[1], "", ""});
    }
    return entries;
}

void record_added(platform::Files& files, const AddedEntry& entry) {
    const auto entries = read_added(files);
    if (std::find(entries.begin(), entries.end(), entry) != entries.end()) return;
    files.create_directories(INSTALL_DIR, true);
    files.append_file(ADDED_FILE, line_of(entry));
}

void forget_added(platform::Files& files, const std::vector<AddedEntry>& gone) {
    if (gone.empty()) return;
    std::string text;
    for (const auto& entry : read_added(files))
        if (std::find(gone.begin(), gone.end(), entry) == gone.end()) text += line_of(entry);
    files.write_file(ADDED_FILE, text);
}

}  // namespace vellora::installer
