#pragma once

#include <filesystem>
#include <optional>

namespace tq_base {

/// Where the host's `/usr` and `/etc` are, from `QUELVO_HOST_SYSTEM`, while we run in a system root of our own.
std::optional<std::filesystem::path> host_system();

/// Where a path that a program of the user's would see lies in our own view, following symbolic links in the user's.
/// Without a host system, or for a relative path, the path itself.
std::filesystem::path from_users_view(const std::filesystem::path& path);

}  // namespace tq_base
