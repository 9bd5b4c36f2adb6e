// The dashboard page's cards, without a window.
#include "gui/model/dashboard_model.h"

#include <gtest/gtest.h>

#include "utils/config.h"

namespace vellora::gui {
namespace {

TEST(StatCards, ShowTheSettingsAsTheDashboardReadsThem) {
    struct Case {
        const char* what;
        Json settings;
        std::size_t printers;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"defaults, nothing saved", default_config(), 0, {"0", "Non définie\n(58mm)", "5789", "ASCII pour toutes"}},
        {"keys absent", Json::object(), 3, {"3", "Non définie\n(58mm)", "5789", "ASCII pour toutes"}},
        {"saved default",
         {{"default_printer_name", "Caisse"}, {"default_printer_width", "80mm"}, {"port", 8080}},
         2,
         {"2", "Caisse\n(80mm)", "8080", "ASCII pour toutes"}},
        {"empty name", {{"default_printer_name", ""}}, 1, {"1", "Non définie\n(58mm)", "5789", "ASCII pour toutes"}},
        {"not forced, ascii",
         {{"force_ascii_for_all", false}, {"default_encoding", "ascii"}},
         0,
         {"0", "Non définie\n(58mm)", "5789", "ASCII (universel)"}},
        {"not forced, cp1252",
         {{"force_ascii_for_all", false}, {"default_encoding", "cp1252"}},
         0,
         {"0", "Non définie\n(58mm)", "5789", "cp1252 → ASCII"}},
    };
    const char* titles[] = {"Imprimantes", "Imprimante par défaut", "Port API", "Encodage"};
    for (const auto& c : cases) {
        const auto cards = stat_cards(c.settings, c.printers);
        ASSERT_EQ(cards.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(cards[i].title, titles[i]);
            EXPECT_EQ(cards[i].value, c.values[i]) << c.what;
        }
    }
}

}  // namespace
}  // namespace vellora::gui
