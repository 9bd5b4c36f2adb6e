#include "installer/payload_archive.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace

namespace vellora::installer {

namespace {

std::uint64_t little_endian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

class Reader {
public:
    explicit Reader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        if (!in_) throw PayloadError("lecture impossible : " + path_to_utf8(path));
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }
    std::uint64_t size() const { return size_; }
    std::string read(std::uint64_t offset, std::uint64_t count) {
        if (offset > size_ || count > size_ - offset) throw PayloadError("charge utile tronquee");
        std::string out(count, '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out.data(), static_cast<std::streamsize>(count));
        if (!in_) throw PayloadError("charge utile illisible");
        return out;
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// A bare file name: nothing in the index may write outside the folder.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

std::vector<std::string> extract_payload(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    Reader reader(archive);
    constexpr std::uint64_t trailer_size = 4 + 8 + 8;
    if (reader.size() < trailer_size) return {};
    const std::string trailer = reader.read(reader.size() - trailer_size, trailer_size);
    if (std::memcmp(trailer.data() + 12, PAYLOAD_MAGIC, 8) != 0) return {};
    const auto* t = reinterpret_cast<const unsigned char*>(trailer.data());
    const std::uint64_t count = little_endian(t, 4);
    const std::uint64_t index_offset = little_endian(t + 4, 8);
    if (index_offset > reader.size() - trailer_size) throw PayloadError("index de la charge utile invalide");
    const std::string index = reader.read(index_offset, reader.size() - trailer_size - index_offset);

    std::vector<std::string> names;
    std::size_t pos = 0;
    auto take = [&](std::size_t n) {
        if (index.size() - pos < n) throw PayloadError("index de la charge utile tronque");
        const auto* p = reinterpret_cast<const unsigned char*>(index.data() + pos);
        pos += n;
        return p;
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto name_size = static_cast<std::size_t>(little_endian(take(4), 4));
        const auto* name_bytes = take(name_size);
        std::string name(reinterpret_cast<const char*>(name_bytes), name_size);
        const std::uint64_t offset = little_endian(take(8), 8);
        const std::uint64_t size = little_endian(take(8), 8);
        if (!plain_name(name) || offset + size > index_offset) throw PayloadError("entree invalide : " + name);
        std::ofstream out(folder / path_from_utf8(name), std::ios::binary | std::ios::trunc);
        const std::string bytes = reader.read(offset, size);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw PayloadError("ecriture impossible : " + name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace vellora::installer
