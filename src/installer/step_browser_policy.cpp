// Step 3: the browsers' policy lists that let the platform's pages reach
// this computer, appended to what IT manages, and recorded as ours.
#include <algorithm>
#include <array>
#include <cctype>
#include <exception>

#include "installer/added_entries.h"
#include "installer/install_steps.h"

namespace vellora::installer {

namespace {

// One entry of a policy list: numbered REG_SZ values under a key.
struct ListEntry {
    std::string key;
    std::string value;
    std::string browser;  // for the log
};

std::vector<ListEntry> wanted_list_entries() {
    static const std::array<std::pair<const char*, const char*>, 4> roots{{
        {"SOFTWARE\\Policies\\Google\\Chrome", "Chrome"},
        {"SOFTWARE\\Policies\\Google\\Chrome\\Beta", "Chrome Beta"},
        {"SOFTWARE\\Policies\\Microsoft\\Edge", "Edge"},
        {"SOFTWARE\\Policies\\Microsoft\\Edge\\Beta", "Edge Beta"},
    }};
    std::vector<ListEntry> entries;
    for (const auto& [root, browser] : roots)
        for (const char* list : POLICY_LISTS)
            entries.push_back({std::string(root) + "\\" + list, platform_origin(), browser});
    entries.push_back({FIREFOX_SKIP_DOMAINS, PLATFORM_WEB_DOMAIN, "Firefox"});
    return entries;
}

// Appends value to the numbered list under key unless it is there: entries
// that IT manages stay, ours goes after the last index, once.
void append_to_list(platform::Registry& registry, platform::Files& files, const std::string& key,
                    const std::string& value) {
    int last = 0;
    for (const auto& [name, present] : registry.strings(key)) {
        if (present == value) return;
        if (!name.empty() && name.size() < 9 &&
            std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            last = std::max(last, std::stoi(name));
    }
    const std::string name = std::to_string(last + 1);
    registry.set_strings(key, {{name, value}});
    record_added(files, {AddedKind::policy_value, key, name, value});
}

// Of the list values recorded as ours, those an earlier version wrote and
// this one no longer wants (the insecure-context list, the [*.] patterns that
// let every subdomain reach the LAN) go, and those that no longer hold what
// was written (IT reused the index) are no longer ours: both leave the record.
void take_back_stale_values(platform::Registry& registry, platform::Files& files, const std::vector<ListEntry>& wanted,
                            const LogFn& log) {
    std::vector<AddedEntry> stale;
    for (const auto& entry : read_added(files)) {
        if (entry.kind != AddedKind::policy_value) continue;
        const bool is_wanted = std::any_of(wanted.begin(), wanted.end(), [&](const ListEntry& w) {
            return w.key == entry.key && w.value == entry.value;
        });
        try {
            const auto values = registry.strings(entry.key);
            const auto it = values.find(entry.name);
            const bool held = it != values.end() && it->second == entry.value;
            if (held && !is_wanted) registry.delete_value(entry.key, entry.name);
            if (!held || !is_wanted) stale.push_back(entry);
        } catch (const std::exception& e) {
            log("Ancienne politique non retiree : " + entry.key + " (" + e.what() + ").");
        }
    }
    forget_added(files, stale);
}

}  // namespace

bool step_setup_chrome_policy(platform::Registry& registry, platform::Files& files, const LogFn& log) {
    const auto wanted = wanted_list_entries();
    take_back_stale_values(registry, files, wanted, log);
    // One log line per browser, once all of its lists are written.
    std::string browser;
    std::string failure;
    auto finish = [&] {
        if (browser.empty()) return;
        log("Politique " + browser + (failure.empty() ? " configuree (LNA)." : " ignoree (" + failure + ")."));
        failure.clear();
    };
    for (const auto& entry : wanted) {
        if (entry.browser != browser) {
            finish();
            browser = entry.browser;
        }
        if (!failure.empty()) continue;
        try {
            append_to_list(registry, files, entry.key, entry.value);
            // Firefox keeps its own certificate store: it should also trust the
            // machine's roots, where the local authority is. A value IT set stays IT's.
            if (entry.browser == "Firefox" && !registry.dword(FIREFOX_CERTIFICATES, "ImportEnterpriseRoots")) {
                registry.set_dword(FIREFOX_CERTIFICATES, "ImportEnterpriseRoots", 1);
                record_added(files, {AddedKind::policy_dword, FIREFOX_CERTIFICATES, "ImportEnterpriseRoots", "1"});
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    finish();
    log("Acces a la boucle locale autorise pour " + platform_origin() + " (LNA).");
    return true;
}

}  // namespace vellora::installer
