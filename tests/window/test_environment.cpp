// The surroundings every window test program runs in, set by the program itself: ctest hands the tests
// gtest_discover_tests finds only the first entry of an ENVIRONMENT list. SDL_VIDEODRIVER stays with ctest,
// since the Xvfb smoke test runs the same program on a real X server. A value already set is kept.

#include <cstdlib>

namespace {

const bool g_environment_set = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return true;
}();

}  // namespace
