#pragma once
// `ramwave check`: loads every content file without running anything and reports what cannot be used.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/command.h"

namespace rw::app {

struct CheckReport {
    /// Content files and scripts looked at.
    int files = 0;
    /// One line per problem: the file, the JSON pointer (or script line), what was expected.
    std::vector<std::string> errors;
    /// Files no load reaches (a scene file missing from the build list).
    std::vector<std::string> notes;
};

/// Loads the build list, every scene it lists (built, never made live), every other JSON file as an asset
/// (templates, resources, materials, meshes, the ads config) and parses every scenario script, in file
/// name order. A file's first error is its line; a problem reported through several files is listed once.
CheckReport check_content(const std::filesystem::path& folder);

/// Runs the check on the content folder `option` chooses (see content_folder) and prints the report;
/// returns 0 no errors, 1 errors, 2 no content folder.
int run_check(const std::string& option, std::ostream& out, std::ostream& err);

}  // namespace rw::app
