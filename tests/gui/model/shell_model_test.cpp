// The window's frame without a window: the greeting and the API's address.
#include "gui/model/shell_model.h"

#include <gtest/gtest.h>

namespace vellora::gui {
namespace {

TEST(Greeting, CapitalisesTheLoginNameOrSaysUtilisateur) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"cAISSE", "Hey Caisse,"}, {"jean-PAUL", "Hey Jean-paul,"}, {"élodie", "Hey Élodie,"},
        {"ÉMILE", "Hey Émile,"},   {"", "Hey utilisateur,"},        {std::nullopt, "Hey utilisateur,"},
    };
    for (const auto& [login, expected] : cases) EXPECT_EQ(greeting(login), expected) << login.value_or("(none)");
}

TEST(ApiAddress, IsTheOneTheServiceAnnounces) {
    const Json settings = {{"port", 8080}};
    EXPECT_EQ(api_url(settings, false), "http://localhost:8080");
    EXPECT_EQ(api_url(settings, true), std::string("https://printer.") + VELLORA_LOOPBACK_HOST_NAME + ":8080");
    EXPECT_EQ(api_url(Json::object(), false), "http://localhost:5789");
}

}  // namespace
}  // namespace vellora::gui
