#include "base/text_excerpt.h"

namespace vellora {

std::string excerpt(std::string_view value, std::size_t max_characters) {
    if (value.size() <= max_characters) return std::string(value);  // never more characters than bytes
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A byte that does not continue a sequence starts a character.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && characters++ == max_characters)
            return std::string(value.substr(0, i)) + "…";
    }
    return std::string(value);
}

}  // namespace vellora
