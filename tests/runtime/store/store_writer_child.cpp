// Helper for the store's process tests: opens the save given on the command line and writes an
// ever-increasing "Counter", printing each value on its own line only after set_int has returned. Runs
// until killed. With `--reopen` it opens and closes the save around every write, as a run of `ramwave
// save set-int` commands does: each close takes the journal into the file and removes it.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/store/sqlite_store.h"

int main(int argc, char** argv) {
    const bool reopen = argc == 3 && std::strcmp(argv[2], "--reopen") == 0;
    if (argc != 2 && !reopen) {
        std::fprintf(stderr, "usage: store_writer_child SAVE [--reopen]\n");
        return 2;
    }
    try {
        const auto open = [&] {
            return rw::runtime::SqliteStore::open(
                argv[1], [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
        };
        std::unique_ptr<rw::runtime::SqliteStore> store = open();
        for (std::int32_t counter = store->get_int("Counter") + 1;; ++counter) {
            if (reopen) {
                store.reset();
                store = open();
            }
            store->set_int("Counter", counter);
            // A second key keeps the journal growing so that kills also land inside checkpoints.
            store->set_float("Half", static_cast<float>(counter) / 2.0f);
            if (!store->persisting()) return 1;
            const std::string line = std::to_string(counter) + "\n";
            if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
        }
    } catch (const rw::runtime::SaveFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
}
