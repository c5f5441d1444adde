#pragma once

#include "state/vocabulary.hpp"
#include "tq_storage/connection.hpp"

namespace tq_desktop {

/// Gives a database that has no tone profile the four that a new user starts with.
TqResult<void> seed_default_tone_profiles(tq_storage::Connection& db);

}  // namespace tq_desktop
