#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vellora {

// Longest full canonical decomposition of one code point.
inline constexpr std::size_t MAX_CANONICAL_DECOMPOSITION = 4;

// Writes the full canonical decomposition of `cp` (applied recursively, in
// canonical order, Hangul syllables included) and returns its length; a code
// point without one is written as itself. Compatibility decompositions do not apply.
std::size_t canonical_decomposition(char32_t cp, std::array<char32_t, MAX_CANONICAL_DECOMPOSITION>& out);

std::uint8_t canonical_combining_class(char32_t cp);

// General category Mn (non-spacing mark).
bool is_nonspacing_mark(char32_t cp);

}  // namespace vellora
