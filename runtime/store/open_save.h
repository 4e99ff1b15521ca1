#pragma once
// Opening the game's save: the policy for files that are not usable saves.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/store.h"
#include "runtime/store/store_reporter.h"

namespace rw::runtime {

/// `default_data_dir()/save.db`; nothing when no home directory can be found.
std::optional<std::filesystem::path> default_save_path();

/// Opens the game's save at `path`, or at `default_save_path()` when `path` is empty. Never overwrites a
/// file. A file that is not a ramwave save (not SQLite, another schema, damaged,
/// unreadable) is renamed to `<path>.broken-<UTC time, e.g. 20261223T135400Z>` (with `-2`, `-3`, ... when
/// that name is taken, and its -wal/-shm files beside it) and the game starts from defaults in a new
/// save. A journal (`-wal`) that belongs to another save, or that damages this one when replayed, is
/// renamed the same way on its own, and the save goes on as it was. Where that is impossible (a directory
/// at the path, a save from a newer build, a folder that cannot be written), the store lives in memory.
/// A save this user may read but not write is never moved: its values are played in memory, with the line
/// "progress will not be kept: PATH is read-only". Each of these cases sends exactly one line to `report`;
/// a clean open sends none. Later write failures of the returned store go to `report` too. Throws
/// SaveFileError only when the run must not go on: the save cannot be read (`NoPermission`), or another
/// running game holds it (`InUse`); its message names the file and the reason.
std::unique_ptr<Store> open_save(const std::filesystem::path& path, const StoreReporter& report);

}  // namespace rw::runtime
