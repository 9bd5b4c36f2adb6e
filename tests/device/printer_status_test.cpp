#include "device/printer_status.h"
#include "base/json.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(PrinterStatus, DecodesTheFourRealtimeAnswersIntoOneShape) {
    struct Case {
        const char* what;
        RealtimeReplies replies;
        Json expected;
        bool blocks;
    };
    const Json null;
    const Case cases[] = {
        {"ready, drawer pin high",
         {0x16, 0x12, 0x12, 0x12},
         {{"online", true},
          {"paper", "ok"},
          {"cover_open", false},
          {"drawer_open", true},
          {"errors", Json::array()},
          {"message", "Imprimante prête"}},
         false},
        {"paper near end (either sensor bit)",
         {0x12, 0x12, 0x12, 0x16},
         {{"online", true},
          {"paper", "near_end"},
          {"cover_open", false},
          {"drawer_open", false},
          {"errors", {"papier bientôt épuisé"}},
          {"message", "Imprimante prête (papier bientôt épuisé)"}},
         false},
        {"paper out: off line, stopped at paper end",
         {0x1A, 0x32, 0x12, 0x72},
         {{"online", false},
          {"paper", "out"},
          {"cover_open", false},
          {"drawer_open", false},
          {"errors", {"imprimante hors ligne", "papier épuisé"}},
          {"message", "Imprimante en défaut: imprimante hors ligne, papier épuisé"}},
         true},
        {"cover open; the paper sensor did not answer",
         {0x1A, 0x16, 0x12, std::nullopt},
         {{"online", false},
          {"paper", "unknown"},
          {"cover_open", true},
          {"drawer_open", false},
          {"errors", {"imprimante hors ligne", "capot ouvert"}},
          {"message", "Imprimante en défaut: imprimante hors ligne, capot ouvert"}},
         true},
        {"cutter and unrecoverable errors, paper end seen by the off-line cause only",
         {0x12, 0x72, 0x3A, std::nullopt},
         {{"online", true},
          {"paper", "out"},
          {"cover_open", false},
          {"drawer_open", false},
          {"errors", {"papier épuisé", "impression arrêtée par une erreur", "erreur de coupe", "erreur irrécupérable"}},
          {"message",
           "Imprimante en défaut: papier épuisé, impression arrêtée par une erreur, erreur de coupe, "
           "erreur irrécupérable"}},
         true},
        {"no answer at all",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {{"online", null},
          {"paper", "unknown"},
          {"cover_open", null},
          {"drawer_open", null},
          {"errors", Json::array()},
          {"message", "L'imprimante ne répond pas aux demandes d'état"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrinterStatus status = decode_realtime_status(c.replies);
        Json expected = c.expected;
        expected["status"] = "success";
        expected["source"] = "printer";
        // Members compared whatever their order (the routes' tests check the order).
        EXPECT_EQ(nlohmann::json::parse(to_json(status).dump()), nlohmann::json::parse(expected.dump()));
        EXPECT_EQ(blocks_printing(status), c.blocks);
    }
}

}  // namespace
}  // namespace vellora
