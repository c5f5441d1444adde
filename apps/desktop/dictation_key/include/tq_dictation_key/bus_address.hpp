#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq_dictation_key {

/// A socket that a bus listens on: a path, or a name in the abstract namespace.
struct BusSocket {
  std::string name;
  bool is_abstract = false;

  bool operator==(const BusSocket&) const = default;
};

/// The sockets of a bus address's `unix:path=` and `unix:abstract=` entries, in the order to try them. Entries of
/// other transports, and entries that can't be read, are left out.
std::vector<BusSocket> sockets_of_bus_address(std::string_view address);

/// The session bus's sockets: those of its address, or, with none, `bus` in the user's runtime folder. Either may be
/// null.
std::vector<BusSocket> session_bus_sockets(const char* address, const char* runtime_folder);

}  // namespace tq_dictation_key
