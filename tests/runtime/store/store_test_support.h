#pragma once
// Small helpers for the store tests: a scratch folder, file bytes, and a reporter that records.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/store/store_reporter.h"
#include "tests/support/temp_dir.h"

namespace rw::runtime::testing {

using rw::test::TempDir;

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Keeps every reported line.
struct RecordingReporter {
    std::vector<std::string> lines;
    StoreReporter reporter() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

}  // namespace rw::runtime::testing
