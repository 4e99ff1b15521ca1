#pragma once
// Where ramwave keeps the player's files (save, event log).

#include <filesystem>
#include <optional>

namespace rw::runtime {

/// `$XDG_DATA_HOME/ramwave`, or `$HOME/.local/share/ramwave` when XDG_DATA_HOME is unset, empty or
/// relative (the XDG rule), or the same under the account's home directory when HOME is unset or relative.
/// Nothing when no home directory can be found. Creates nothing.
std::optional<std::filesystem::path> default_data_dir();

/// The rule of `default_data_dir` on given variable values (null means unset); the account's home
/// directory is not consulted.
std::optional<std::filesystem::path> data_dir_from(const char* xdg_data_home, const char* home);

}  // namespace rw::runtime
