#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// The few messages of the bus's wire format that handing a key to the running instance needs.
namespace tq_dictation_key {

/// The first message a bus wants from a new connection.
std::string hello_message(std::uint32_t serial);

/// org.gtk.Actions.Activate of the action `action` at `destination`'s `path`, with a string parameter and no
/// platform data. It starts no service.
std::string activation_message(std::uint32_t serial, std::string_view destination, std::string_view path,
                               std::string_view action, std::string_view parameter);

enum class MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

/// What an answer to us says: its kind, the call it answers, and for an error its name and first string.
struct IncomingMessage {
  MessageType type{};
  std::uint32_t reply_serial = 0;
  std::string error_name;
  std::string text;
};

inline constexpr std::size_t kMessageStartSize = 16;

/// The size of the whole message that begins with these bytes, of which there are at least `kMessageStartSize`.
std::expected<std::size_t, std::string> message_size(std::string_view start);
std::expected<IncomingMessage, std::string> parse_message(std::string_view message);

}  // namespace tq_dictation_key
