#include "installer/payload_archive.h"

#include <cstring>
#include <fstream>
#include <set>

#include "base/hex_text.h"
#include "platform/sha256.h"

namespace vellora::installer {

namespace {

// Going through u8string makes the path decode the bytes as UTF-8; a plain std::string would be
// read in the system's narrow encoding.
std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// Starts from the last byte, the most significant: 02 01 gives 0x0102, or 258.
std::uint64_t little_endian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

constexpr std::uint64_t TRAILER_SIZE = 4 + 8 + 8 + 32 + 8;
// Files are hashed and copied in pieces of 1 MiB, so memory use does not grow with their size.
constexpr std::uint64_t CHUNK = 1 << 20;

class Reader {
public:
    explicit Reader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        if (!in_) throw PayloadError("lecture impossible : " + path_to_utf8(path));
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }
    std::uint64_t size() const { return size_; }
    std::string read(std::uint64_t offset, std::uint64_t count) {
        // Compared by subtraction because offset + count could wrap around and pass.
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
    // The colon is refused too, since on Windows it can introduce a drive or an alternate stream.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::vector<PayloadEntry> read_verified(Reader& reader) {
    // Must come first: on a shorter file the subtraction below would wrap.
    if (reader.size() < TRAILER_SIZE) throw PayloadError("aucune charge utile, fichier tronque ?");
    const std::uint64_t trailer_at = reader.size() - TRAILER_SIZE;
    const std::string trailer = reader.read(trailer_at, TRAILER_SIZE);
    if (std::memcmp(trailer.data() + TRAILER_SIZE - 8, PAYLOAD_MAGIC, 8) != 0)
        throw PayloadError("aucune charge utile, fichier tronque ?");
    const auto* t = reinterpret_cast<const unsigned char*>(trailer.data());
    const std::uint64_t count = little_endian(t, 4);
    const std::uint64_t index_offset = little_endian(t + 4, 8);
    const std::uint64_t payload_offset = little_endian(t + 12, 8);
    // From here on payload_offset <= index_offset <= trailer_at, which keeps the later
    // subtractions from wrapping.
    if (payload_offset > index_offset || index_offset > trailer_at)
        throw PayloadError("index de la charge utile invalide");

    platform::Sha256 digest;
    // The 4 extra bytes take in the count at the head of the trailer.
    for (std::uint64_t at = payload_offset; at < trailer_at + 4; at += CHUNK)
        digest.update(reader.read(at, std::min(CHUNK, trailer_at + 4 - at)));
    // The digest starts at byte 20 of the trailer, after 4 + 8 + 8 bytes.
    if (digest.hex_digest() != hex_lower(std::string_view(trailer).substr(20, 32)))
        throw PayloadError("empreinte SHA-256 de la charge utile incorrecte");

    const std::string index = reader.read(index_offset, trailer_at - index_offset);
    std::vector<PayloadEntry> entries;
    std::set<std::string> names;
    std::size_t pos = 0;
    // Hands out the next n bytes of the index and steps past them. pos never passes the end, so a
    // count or name length that is too large throws here.
    auto take = [&](std::size_t n) {
        if (index.size() - pos < n) throw PayloadError("index de la charge utile tronque");
        const auto* p = reinterpret_cast<const unsigned char*>(index.data() + pos);
        pos += n;
        return p;
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        PayloadEntry e;
        const auto name_size = static_cast<std::size_t>(little_endian(take(4), 4));
        e.name.assign(reinterpret_cast<const char*>(take(name_size)), name_size);
        e.offset = little_endian(take(8), 8);
        e.size = little_endian(take(8), 8);
        // A repeated name would overwrite the earlier file. The offset is tested before the size
        // so that index_offset - e.offset cannot wrap.
        if (!plain_name(e.name) || !names.insert(e.name).second || e.offset < payload_offset ||
            e.offset > index_offset || e.size > index_offset - e.offset)
            throw PayloadError("entree invalide : " + e.name);
        entries.push_back(std::move(e));
    }
    // Bytes left over mean that the count and the index disagree.
    if (pos != index.size()) throw PayloadError("index de la charge utile invalide");
    return entries;
}

}  // namespace

std::vector<PayloadEntry> verify_payload(const std::filesystem::path& archive) {
    Reader reader(archive);
    return read_verified(reader);
}

std::vector<std::string> extract_payload(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    Reader reader(archive);
    std::vector<std::string> names;
    // read_verified returns before the first file is created, so a damaged payload writes nothing.
    for (const auto& entry : read_verified(reader)) {
        std::ofstream out(folder / path_from_utf8(entry.name), std::ios::binary | std::ios::trunc);
        for (std::uint64_t done = 0; done < entry.size; done += CHUNK) {
            const std::string bytes = reader.read(entry.offset + done, std::min(CHUNK, entry.size - done));
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        out.close();
        // Tested after close, which flushes the last bytes; a failed open or write also still
        // shows here.
        if (!out) throw PayloadError("ecriture impossible : " + entry.name);
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace vellora::installer
