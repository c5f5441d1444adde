// tarnwick-mcp: serves Quelvo's notes to an outside assistant. Standard output belongs to the protocol.

#include <csignal>
#include <iostream>
#include <vector>

#include "build_service.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"
#include "tq_mcp/server/serve.hpp"

namespace tarnwick_mcp {
namespace {

std::optional<tq_types::EphemeralSecret> key_from_environment() {
  auto text = tq_base::environment_variable(kKeyVariable);
  if (!text) return std::nullopt;
  auto key = tq_types::EphemeralSecret::take(*text);
  if (!tq_base::is_valid_utf8(key.expose())) return std::nullopt;
  return key;
}

Outcome<void> run_server(const CliArgs& args, tq_base::FileDescriptor parent) {
  TQ_TRY(const auto service, build_service(args, key_from_environment()));
  tq_base::log::info("tarnwick_mcp", "Starting Tarnwick MCP stdio server",
                     {{"db_path", args.db_path.value_or("")}, {"read_only", args.read_only}});
  const auto served = tq_mcp::serve_stdio(service, std::move(parent));
  if (!served) return fatal("Tarnwick MCP stdio server exited with error", served.error().to_string());
  return {};
}

Outcome<void> run(const std::vector<std::string_view>& arguments, tq_base::FileDescriptor parent) {
  const auto command = parse_cli_args(arguments);
  if (!command) {
    std::cerr << "error: " << command.error() << '\n';
    return fatal(command.error());
  }
  if (const auto* args = std::get_if<CliArgs>(&*command)) return run_server(*args, std::move(parent));
  if (std::holds_alternative<ShowHelp>(*command)) {
    std::cout << help_text();
  } else {
    std::cout << tq_mcp::kServerName << ' ' << tq_base::product_version() << '\n';
  }
  return {};
}

}  // namespace
}  // namespace tarnwick_mcp

int main(int argc, char** argv) {
  // Before anything slow: a parent that ends during start-up would otherwise go unseen.
  tq_base::FileDescriptor parent = tq_mcp::watch_parent();
  std::signal(SIGPIPE, SIG_IGN);
  tq_base::log::init(tq_base::log::Level::Error);
  const auto outcome = tarnwick_mcp::run({argv + 1, argv + argc}, std::move(parent));
  if (!outcome) std::cerr << outcome.error().to_string() << '\n';
  return outcome ? 0 : 1;
}
