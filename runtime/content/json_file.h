#pragma once
// Parsing a content file's JSON with errors that say where: the JSON pointer of the value being read,
// the line and column, and what was wrong.

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace rw::runtime {

/// Arrays and objects in a content file nest at most this deep (a scene's object tree nests at most
/// k_max_object_depth objects, some 2,000 levels of JSON, well within it).
inline constexpr std::size_t k_max_json_depth = 4096;

/// The JSON in `text`, the content of `file`; throws ContentError at the JSON pointer of the value being
/// read for a syntax error, a number beyond the range of a double (1e400) or nesting deeper than
/// k_max_json_depth.
nlohmann::json parse_content_json(const std::string& text, const std::string& file);

}  // namespace rw::runtime
