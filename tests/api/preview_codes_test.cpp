// A QR code, a Code 128 and an EAN-13 barcode in a /preview picture, native
// and image forms, at both paper widths, read back by zbarimg (Debian's
// zbar-tools): the picture must scan to exactly the texts sent.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>

#include "base/json.h"
#include "platform/fake/spooler_fake.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace vellora {
namespace {

// zbarimg's texts, one a line (--raw), sorted.
std::vector<std::string> scan(const std::filesystem::path& png) {
    // Its D-Bus complaints go to standard error, which is left out.
    const std::string command = "zbarimg --raw -q '" + png.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"popen a échoué"};
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        if (end > start) lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(PreviewCodes, ZbarReadsQrCode128AndEan13InBothFormsAndWidths) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg manquant (tools/setup.sh)";
    testing::TempDir dir;
    platform::FakeSpooler spooler;
    platform::ScopedSpoolerOverride spooler_override{spooler};
    Application app = testing::app_in(dir.path());
    testing::TestServer server(app);

    const std::string qr_text = "https://pay.example.ci/r?ref=RES-2024-0042&montant=15000";
    for (const char* render : {"native", "image"}) {
        for (const char* width : {"58mm", "80mm"}) {
            const Json body = {
                {"printer_width", width},
                {"data",
                 {{"sections",
                   {{{"type", "text"}, {"text", "Merci de votre visite"}},
                    {{"type", "qr"}, {"data", qr_text}, {"size", 4}, {"render", render}},
                    {{"type", "feed"}, {"lines", 2}},
                    {{"type", "barcode"}, {"format", "code128"}, {"data", "BK-2024-0042"}, {"render", render}},
                    {{"type", "feed"}, {"lines", 2}},
                    {{"type", "barcode"},
                     {"format", "ean13"},
                     {"data", "590123412345"},
                     {"width", 2},
                     {"render", render}}}}}}};
            const auto result = server.client().Post("/preview", body.dump(), "application/json");
            ASSERT_TRUE(result);
            ASSERT_EQ(result->status, 200) << result->body;
            const auto png = dir.path() / (std::string(render) + "-" + width + ".png");
            testing::write_file(png, result->body);
            EXPECT_EQ(scan(png), (std::vector<std::string>{"5901234123457", "BK-2024-0042", qr_text}))
                << render << " " << width;
        }
    }

    // The other encoders, image form. zbar reads a UPC-A as the EAN-13 it is part of.
    Json sections = Json::array();
    for (const auto& [format, data] : std::vector<std::pair<const char*, const char*>>{
             {"code39", "RES 42-B"}, {"itf", "0012345678"}, {"ean8", "9638507"}, {"upca", "03600029145"}}) {
        sections.push_back({{"type", "barcode"}, {"format", format}, {"data", data}, {"render", "image"}});
        sections.push_back({{"type", "feed"}, {"lines", 2}});
    }
    const auto result =
        server.client().Post("/preview", Json({{"data", {{"sections", sections}}}}).dump(), "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    testing::write_file(dir.path() / "others.png", result->body);
    EXPECT_EQ(scan(dir.path() / "others.png"),
              (std::vector<std::string>{"0012345678", "0036000291452", "96385074", "RES 42-B"}));
}

}  // namespace
}  // namespace vellora
