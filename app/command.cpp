/*
 * The exit code is what `body` returns, or 1 once an exception has been caught and printed on
 * `errors`.
 */
#include "app/command.h"

#include <exception>
#include <ostream>

namespace rw::app {

int run_guarded(const CommandRunner& body, std::ostream& errors) {
    try {
        return body();
    } catch (const std::exception& error) {
        errors << "ramwave: " << error.what() << '\n';
    } catch (...) {
        errors << "ramwave: unknown error\n";
    }
    return 1;
}

}  // namespace rw::app
