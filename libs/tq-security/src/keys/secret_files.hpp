#pragma once

#include <filesystem>

#include "tq_base/files.hpp"
#include "tq_types/error.hpp"

namespace tq_security {

/// A storage error: `what`, a colon and the system's text.
std::unexpected<tq_types::TqError> storage_failure(std::string_view what, std::error_code cause);

/// False only for "not found". A file that is taken for absent gets replaced, so any doubt is an error.
tq_base::IoResult<bool> is_present(const std::filesystem::path& path);

/// Makes the folder if need be, and closes it to other users if it can.
tq_base::IoResult<void> make_private_folder(const std::filesystem::path& folder);

/// Creates or truncates, writes and syncs.
tq_types::TqResult<void> write_secret_file_0600(const std::filesystem::path& path, std::string_view bytes);

/// `path` with "LABEL.UUID.tmp" for its extension.
std::filesystem::path temporary_name(std::filesystem::path path, std::string_view label);

}  // namespace tq_security
