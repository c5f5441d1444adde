#pragma once

#include "cli.hpp"
#include "fatal_error.hpp"
#include "tq_mcp/server/service.hpp"
#include "tq_types/secret.hpp"

namespace tarnwick_mcp {

/// Opens and migrates the database of `args`, if it names one. The key is `given_key` unless that is empty, else the
/// one in the vault beside the database, else the keyring's. Neither a database nor a key is ever made.
Outcome<tq_mcp::TarnwickMcpService> build_service(const CliArgs& args,
                                                  std::optional<tq_types::EphemeralSecret> given_key);

}  // namespace tarnwick_mcp
