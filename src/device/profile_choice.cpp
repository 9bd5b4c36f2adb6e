#include "device/profile_choice.h"

#include <array>

#include "device/printer_profiles.h"
#include "device/profile_detection.h"
#include "utils/log.h"

namespace vellora {

namespace {

const PrinterProfile* set_profile(std::optional<std::string_view> setting) {
    if (!setting) return nullptr;
    const PrinterProfile* profile = find_printer_profile(*setting);
    if (!profile)
        logger().warning("Profil d'imprimante inconnu dans les réglages : '" + std::string(*setting) +
                         "' (profils valides : " + profile_name_list() + ")");
    return profile;
}

template <std::size_t N>
ProfileChoice choose(std::optional<std::string_view> setting, const std::array<std::string_view, N>& fields,
                     const std::array<std::string_view, N>& texts) {
    if (const PrinterProfile* profile = set_profile(setting)) return {profile, ProfileSource::setting, {}, {}, {}};
    if (const auto found = detect_profile(texts))
        return {found->profile, ProfileSource::detected, std::string(fields[found->text]),
                std::string(texts[found->text]), found->word};
    return {&generic_profile(), ProfileSource::default_profile, {}, {}, {}};
}

}  // namespace

ProfileChoice choose_profile(std::optional<std::string_view> setting, const PrinterRecord& record) {
    return choose<3>(setting, {"name", "driver", "port"}, {record.name, record.driver, record.port});
}

ProfileChoice choose_profile(std::optional<std::string_view> setting, std::string_view printer_name) {
    return choose<1>(setting, {"name"}, {printer_name});
}

Json profile_source_json(const ProfileChoice& choice) {
    switch (choice.source) {
        case ProfileSource::setting: return {{"from", "setting"}};
        case ProfileSource::detected:
            return {{"from", "detected"}, {"field", choice.field}, {"text", choice.text}, {"word", choice.word}};
        case ProfileSource::default_profile: break;
    }
    return {{"from", "default"}};
}

std::string profile_name_list() {
    std::string list;
    for (const std::string_view name : printer_profile_names()) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

}  // namespace vellora
