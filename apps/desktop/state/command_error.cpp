#include "state/command_error.hpp"

#include "tq_security/pii.hpp"

namespace tq_desktop {

CommandError::CommandError(std::string_view message) : message_(tq_security::scrub_text(message).text) {}

}  // namespace tq_desktop
