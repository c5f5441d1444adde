#include "tq_dictation_key/bus_address.hpp"

#include <charconv>
#include <optional>
#include <ranges>

namespace tq_dictation_key {
namespace {

/// Values escape bytes as %XX.
std::optional<std::string> unescaped(std::string_view value) {
  std::string bytes;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '%') {
      bytes += value[at];
      continue;
    }
    unsigned char byte = 0;
    const char* digits = value.data() + at + 1;
    if (at + 3 > value.size() || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) return std::nullopt;
    bytes += static_cast<char>(byte);
    at += 2;
  }
  return bytes;
}

std::optional<BusSocket> socket_of_entry(std::string_view entry) {
  constexpr std::string_view transport = "unix:";
  if (!entry.starts_with(transport)) return std::nullopt;
  std::optional<BusSocket> socket;
  for (const auto pair : std::views::split(entry.substr(transport.size()), ',')) {
    const std::string_view text(pair.begin(), pair.end());
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = text.substr(0, equals);
    if (key != "path" && key != "abstract") continue;
    auto name = unescaped(text.substr(equals + 1));
    // One socket to an entry.
    if (!name || name->empty() || socket) return std::nullopt;
    socket = BusSocket{std::move(*name), key == "abstract"};
  }
  return socket;
}

}  // namespace

std::vector<BusSocket> sockets_of_bus_address(std::string_view address) {
  std::vector<BusSocket> sockets;
  for (const auto entry : std::views::split(address, ';')) {
    if (auto socket = socket_of_entry(std::string_view(entry.begin(), entry.end()))) sockets.push_back(*socket);
  }
  return sockets;
}

std::vector<BusSocket> session_bus_sockets(const char* address, const char* runtime_folder) {
  if (address != nullptr) return sockets_of_bus_address(address);
  if (runtime_folder == nullptr || *runtime_folder == '\0') return {};
  return {BusSocket{std::string(runtime_folder) + "/bus"}};
}

}  // namespace tq_dictation_key
