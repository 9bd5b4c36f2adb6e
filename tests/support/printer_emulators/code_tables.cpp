#include "support/printer_emulators/code_tables.h"

#include <iconv.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace vellora::testing {

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The whole input converted, or nothing when any of it has no character.
    std::optional<std::string> convert(std::string_view bytes) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes);
        std::string out(4 * in.size() + 8, '\0');
        char* in_at = in.data();
        std::size_t in_left = in.size();
        char* out_at = out.data();
        std::size_t out_left = out.size();
        if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
            return std::nullopt;
        out.resize(out.size() - out_left);
        return out;
    }

private:
    iconv_t cd_;
};

using Table = std::array<std::optional<std::string>, 256>;

const Table& table_of(const char* iconv_name) {
    static std::mutex mutex;
    static std::map<std::string, Table> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    auto [at, added] = tables.try_emplace(iconv_name);
    if (added) {
        Converter converter("UTF-8", iconv_name);
        for (int byte = 0; byte < 256; ++byte)
            at->second[static_cast<std::size_t>(byte)] = converter.convert(std::string(1, static_cast<char>(byte)));
    }
    return at->second;
}

}  // namespace

const char* iconv_name(CodePage page) {
    switch (page) {
        case CodePage::pc437: return "IBM437";
        case CodePage::pc737: return "CP737";
        case CodePage::pc850: return "IBM850";
        case CodePage::pc852: return "IBM852";
        case CodePage::pc857: return "IBM857";
        case CodePage::pc858: return "IBM858";
        case CodePage::pc866: return "IBM866";
        case CodePage::wpc1250: return "CP1250";
        case CodePage::wpc1251: return "CP1251";
        case CodePage::wpc1252: return "CP1252";
        case CodePage::wpc1253: return "CP1253";
        case CodePage::wpc1254: return "CP1254";
        case CodePage::wpc1255: return "CP1255";
        case CodePage::wpc1256: return "CP1256";
        case CodePage::wpc1257: return "CP1257";
        case CodePage::wpc1258: return "CP1258";
        case CodePage::iso8859_2: return "ISO-8859-2";
        case CodePage::iso8859_15: return "ISO-8859-15";
    }
    return "?";
}

std::optional<std::string> decode_byte(const char* iconv_name, unsigned char byte) {
    return table_of(iconv_name)[byte];
}

std::optional<std::string> decode_bytes(const char* iconv_name, std::string_view bytes) {
    return Converter("UTF-8", iconv_name).convert(bytes);
}

std::optional<std::string> encode_text(const char* iconv_name, std::string_view utf8) {
    return Converter(iconv_name, "UTF-8").convert(utf8);
}

const char* page_of(TableNumbering numbering, int number) {
    for (const TableNumber& entry : numbering)
        if (entry.number == number) return entry.iconv_name;
    return nullptr;
}

}  // namespace vellora::testing
