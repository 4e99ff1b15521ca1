// Fuzz target: the input is a scenario script, parsed and run by the script runner (as `ramwave script`
// runs a file) on the small content folder script_content/, with low frame and time limits so that each
// run stays short. Beyond running without a crash, a hang or an exception, the report keeps its shape
// whatever the script holds: every line but the last names the file, the last one counts it, the exit
// code agrees with that count, and no control character of the script's reaches the report.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/register_all_types.h"
#include "runtime/script/runner.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"

namespace {

using rw::fuzz::require;

struct Setup {
    rw::test::TempDir dir;
    std::string file = (dir / "fuzz.script").string();
    rw::runtime::script::ScriptOptions options;

    Setup() {
        rw::app::register_all_types();
        options.content_root = RAMWAVE_FUZZ_SCRIPT_CONTENT;
        // Ten seconds of frames at most: enough for loads, waits and physics, cheap enough to fuzz.
        options.max_frames = 600;
        options.max_sim_seconds = 10.0;
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void check_report(const std::string& report, const std::string& file, int code) {
    require(!report.empty() && report.back() == '\n', "the report does not end with a line end");
    for (const char c : report) {
        const auto byte = static_cast<unsigned char>(c);
        require(c == '\n' || c == '\t' || (byte >= 0x20 && byte != 0x7f),
                "a control character reached the report:\n" + report);
    }
    const std::vector<std::string_view> lines = lines_of(report);
    const std::string_view closing = lines.back();
    const bool passed = closing == "1 passed, 0 failed";
    require(passed || closing == "0 passed, 1 failed",
            "the closing line is not a count of one file:\n" + report);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        require(lines[i].starts_with(file + ":"), "a report line does not name the script:\n" + report);
    require(code == 0 || code == 1 || code == 2, "the exit code is not 0, 1 or 2");
    require(passed == (code == 0), "the exit code and the closing line disagree:\n" + report);
    require(passed == (lines.size() == 1), "a passing script printed more than its closing line:\n" + report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    rw::fuzz::write_file(s.file, std::string_view(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    const int code = rw::runtime::script::run_scripts({s.file}, s.options, out, err);
    check_report(out.str(), s.file, code);
    // Only a save file's problems go to err, and these runs have none.
    require(err.str().empty(), "a run without a save file wrote to err: " + err.str());
    return 0;
}
