// Which profile a printer gets: its setting, else what its record names,
// else generic; and how the printer list shows where it came from.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "device/printer_discovery.h"
#include "device/printer_profiles.h"
#include "escpos/job_format.h"
#include "jobs/request_job.h"

namespace vellora::jobs {
namespace {

PrinterRecord record(std::string name, std::string driver, std::string port = "USB001") {
    PrinterRecord r;
    r.name = std::move(name);
    r.driver = std::move(driver);
    r.port = std::move(port);
    return r;
}

Json settings_with(const char* printer, Json entry) { return {{"printers", {{printer, std::move(entry)}}}}; }

TEST(PrinterProfileChoice, SettingBeatsDetectionBeatsDefault) {
    struct Case {
        const char* what;
        PrinterRecord printer;
        Json settings;
        const char* profile;
        Json source;
    };
    const Json detected_driver = {
        {"from", "detected"}, {"field", "driver"}, {"text", "EPSON TM-T20III Receipt"}, {"word", "TM-T20III"}};
    const Case cases[] = {
        {"setting over a detected model",
         record("Caisse", "EPSON TM-T20III Receipt"),
         settings_with("Caisse", {{"profile", "Bixolon"}, {"qr_render", "image"}}),
         "bixolon",
         {{"from", "setting"}}},
        {"setting over a printer nothing identifies",
         record("Caisse", "Generic / Text Only"),
         settings_with("Caisse", {{"profile", "epson-42"}}),
         "epson-42",
         {{"from", "setting"}}},
        {"detected from the driver", record("Caisse", "EPSON TM-T20III Receipt"), Json::object(), "epson",
         detected_driver},
        {"an unknown setting is passed over", record("Caisse", "EPSON TM-T20III Receipt"),
         settings_with("Caisse", {{"profile", "zebra"}}), "epson", detected_driver},
        {"a setting that is no text is passed over", record("Caisse", "EPSON TM-T20III Receipt"),
         settings_with("Caisse", {{"profile", 3}}), "epson", detected_driver},
        {"another printer's setting", record("Caisse", "EPSON TM-T20III Receipt"),
         settings_with("Bar", {{"profile", "citizen"}}), "epson", detected_driver},
        {"the name before the driver",
         record("Star TSP143", "EPSON TM-T20III Receipt"),
         Json::object(),
         "star-graphic",
         {{"from", "detected"}, {"field", "name"}, {"text", "Star TSP143"}, {"word", "TSP143"}}},
        {"detected from the port",
         record("Caisse", "", "usb://Star/TSP654II"),
         Json::object(),
         "star-line",
         {{"from", "detected"}, {"field", "port"}, {"text", "usb://Star/TSP654II"}, {"word", "TSP654II"}}},
        {"nothing identifies it",
         record("Caisse 1", "Generic / Text Only"),
         Json::object(),
         "generic",
         {{"from", "default"}}},
        {"a maker alone identifies nothing",
         record("EPSON", "EPSON"),
         Json::object(),
         "generic",
         {{"from", "default"}}},
    };
    for (const Case& c : cases) {
        const ProfileChoice choice = printer_profile(c.printer, c.settings);
        EXPECT_EQ(choice.profile->name, c.profile) << c.what;
        EXPECT_EQ(profile_source_json(choice), c.source) << c.what;
    }
}

// Where a profile draws no QR code itself, codes print as pictures unless
// the request or the printer's setting says otherwise.
TEST(PrinterProfileChoice, QrRenderFollowsTheProfileLast) {
    const JobFormat pictures = job_format(*printer_profile(record("TM-T88V", ""), Json::object()).profile);
    const Json native_setting = settings_with("Caisse", {{"qr_render", "native"}});
    EXPECT_EQ(qr_render_of(Json::object(), "Caisse", Json::object(), pictures), CodeRender::image);
    EXPECT_EQ(qr_render_of(Json::object(), "Caisse", native_setting, pictures), CodeRender::native);
    EXPECT_EQ(qr_render_of({{"render", "native"}}, "Caisse", Json::object(), pictures), CodeRender::native);
    EXPECT_EQ(qr_render_of(Json::object(), "Caisse", Json::object(), JobFormat{}), CodeRender::native);
}

// generic's format is the composer's default one: today's opening, table 14,
// cut and geometry, so a printer nothing identifies keeps its bytes.
TEST(PrinterProfileChoice, GenericFormatIsTodaysJobFrame) {
    const JobFormat generic = job_format(generic_profile());
    EXPECT_EQ(generic, JobFormat{});
    EXPECT_EQ(job_opening(generic), get_robust_init_command());
    EXPECT_EQ(job_code_page_command(generic, "ascii"), get_codepage_command("ascii"));
    EXPECT_EQ(job_code_page_command(generic, "cp437"), get_codepage_command("cp437"));
    EXPECT_EQ(generic.cut, get_robust_cut_command());
    // Star languages keep it too until their encoders are wired.
    EXPECT_EQ(job_format(*find_printer_profile("star-line")), JobFormat{});
    EXPECT_EQ(job_format(*find_printer_profile("star-graphic")), JobFormat{});
    const JobFormat tm_t88 = job_format(*find_printer_profile("epson-42"));
    EXPECT_EQ(tm_t88.mm80, (PaperGeometry{42, 23, 512, 512}));
    EXPECT_EQ(tm_t88.mm58, (PaperGeometry{30, 11, 360, 300}));
    EXPECT_EQ(job_opening(job_format(*find_printer_profile("clone-58"))), std::string("\x1b@\x1c.\x1bt\x10\x1b"
                                                                                      "d\x01"));
}

}  // namespace
}  // namespace vellora::jobs
