// The settings page's rules, without a window: the port, the encoding, the
// values shown and who can reach the API.
#include "gui/model/settings_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "utils/config.h"

namespace vellora::gui {
namespace {

using Kind = Dialog::Kind;

// The keys an action asks to save, sorted.
std::vector<std::string> keys_of(const Json& changes) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : changes.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(ApplyPort, AcceptsWholeNumbersFrom1024To65535) {
    const char* invalid = "Veuillez entrer un numéro de port valide.";
    const char* range = "Le port doit être compris entre 1024 et 65535.";
    const std::pair<const char*, std::variant<int, const char*>> cases[] = {
        {"1024", 1024},   {"65535", 65535},    {" 8080 ", 8080}, {"+8080", 8080},    {"\t9000\n", 9000},
        {"1023", range},  {"65536", range},    {"-5", range},    {"0", range},       {"99999999999999999999999", range},
        {"abc", invalid}, {"", invalid},       {"   ", invalid}, {"80 80", invalid}, {"8080.0", invalid},
        {"-", invalid},   {"0x1F90", invalid},
    };
    for (const auto& [text, expected] : cases) {
        const auto outcome = apply_port_setting(text);
        if (const int* port = std::get_if<int>(&expected)) {
            EXPECT_EQ(outcome.changes, (Json{{"port", *port}})) << text;
            EXPECT_EQ(outcome.dialog.title, "Port modifié");
        } else {
            EXPECT_EQ(outcome.dialog, (Dialog{Kind::error, "Erreur", std::get<const char*>(expected)})) << text;
            EXPECT_TRUE(outcome.changes.is_null()) << text;
        }
    }
    EXPECT_EQ(apply_port_setting("8080").dialog.text,
              "Le port a été changé pour 8080.\nVeuillez redémarrer l'application pour appliquer ce changement.");
}

TEST(ListenInfo, SaysWhichInterfacesAndWarnsWhenAllAreOpenWithoutAKey) {
    struct Case {
        Json settings;
        const char* text;
        bool warned;
    };
    const Case cases[] = {
        {Json::object(), "Toutes les interfaces (0.0.0.0) : les autres ordinateurs du réseau peuvent joindre l'API",
         true},
        {{{"host", "0.0.0.0"}, {"api_key", ""}},
         "Toutes les interfaces (0.0.0.0) : les autres ordinateurs du réseau peuvent joindre l'API",
         true},
        {{{"host", "::"}, {"api_key", "cle"}},
         "Toutes les interfaces (::) : les autres ordinateurs du réseau peuvent joindre l'API",
         false},
        {{{"host", "127.0.0.1"}}, "Cet ordinateur seulement (127.0.0.1)", false},
        {{{"host", "192.168.1.20"}}, "L'adresse 192.168.1.20 seulement", false},
    };
    for (const auto& c : cases) {
        const ListenInfo info = listen_info(c.settings);
        EXPECT_EQ(info.text, c.text) << c.settings;
        EXPECT_EQ(info.warning.has_value(), c.warned) << c.settings;
    }
    EXPECT_EQ(listen_info(Json::object()).warning,
              "⚠ Sans clé d'API, tout ordinateur du réseau peut imprimer. Définissez \"api_key\" (ou \"host\": "
              "\"127.0.0.1\") dans le fichier de paramètres.");
}

TEST(SaveAllSettings, AsciiWritesFourKeysAnyOtherEncodingOne) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"ascii", {"default_encoding", "force_ascii_for_all", "pos58_encoding", "standard_encoding"}},
        {"cp437", {"default_encoding"}},
        {"utf-16", {"default_encoding"}},  // a value outside the list, kept from the file
    };
    for (const auto& [encoding, keys] : cases) {
        const auto outcome = save_all_settings(encoding);
        EXPECT_EQ(keys_of(outcome.changes), keys) << encoding;
        EXPECT_EQ(outcome.changes["default_encoding"], encoding);
        EXPECT_EQ(outcome.dialog, (Dialog{Kind::information, "Paramètres enregistrés",
                                          "Tous les paramètres ont été enregistrés.\n"
                                          "ASCII universel avec conversion française activé."}));
    }
    EXPECT_EQ(save_all_settings("ascii").changes["force_ascii_for_all"], true);
}

TEST(SettingsPage, ShowsTheCurrentValues) {
    Json settings = default_config();
    auto v = settings_page_values(settings, false);
    EXPECT_EQ(v.port, "5789");
    EXPECT_EQ(v.width, "58mm");
    EXPECT_EQ(v.encoding, "ascii");
    EXPECT_EQ(v.ascii_mode, "✅ Activé (toutes imprimantes)");
    EXPECT_EQ(v.url, "http://localhost:5789");
    settings["force_ascii_for_all"] = false;
    settings["default_encoding"] = "utf-16";
    v = settings_page_values(settings, false);
    EXPECT_EQ(v.ascii_mode, "❌ Désactivé");
    EXPECT_EQ(v.encoding, "utf-16");
}

}  // namespace
}  // namespace vellora::gui
