// The settings file reader on arbitrary file contents. Whatever the file,
// loading leaves a usable map: every default key present, the port in range,
// and a map that the writer turns into a file the reader reads back the same.
#include <cstdlib>
#include <fstream>

#include "fuzz_support.h"
#include "utils/config.h"

using namespace vellora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_process();
    {
        std::ofstream file(settings_paths().config_file, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    config() = default_config();
    load_config();

    const Json& settings = config();
    static const Json defaults = default_config();
    for (const auto& [key, value] : defaults.items())
        if (!settings.contains(key)) std::abort();
    const auto port = config_integer("port");
    if (!settings["port"].is_number_integer() || !port || *port < 1024 || *port > 65535) std::abort();
    for (const auto& [key, value] : settings.items()) {
        (void)display_value(value);
        (void)config_text(key, "");
        (void)config_flag(key, false);
    }

    const std::string saved = dump_settings(settings);
    const Json reread = Json::parse(saved, nullptr, false);
    if (reread.is_discarded() || reread != settings) std::abort();
    return 0;
}
