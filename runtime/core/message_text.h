#pragma once
// Text for error messages: outside text (a file's names, a script's words) shown so that it cannot cut or
// forge a message, and the "did you mean" hint for a misspelt name.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rw::runtime {

/// `text` with every control character written as an escape (`\x00`, `\x1b`, ...; a tab stays a tab; the
/// C1 controls U+0080 to U+009F as `\u0080` ... `\u009f`) and every byte that is not part of well-formed
/// UTF-8 as `\xHH`, so that a NUL cannot cut a message short and a newline or terminal escape cannot forge
/// a line.
std::string printable(std::string_view text);

/// Names longer than this are not compared with candidates: the hint would never be close enough to
/// help, and comparing costs time and memory that grow with the name's length.
inline constexpr std::size_t k_max_suggested_length = 64;

/// The candidate closest to `name` (insertions, deletions, substitutions and swaps of neighbours,
/// ignoring case) when it is within a third of the name's length and not `name` itself, else empty.
std::string closest_name(std::string_view name, const std::vector<std::string>& candidates);
/// " (did you mean 'x'?)" for closest_name, else empty.
std::string suggestion(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace rw::runtime
