#include "tq_dictation_key/bus_message.hpp"

#include <bit>
#include <cstring>
#include <optional>

namespace tq_dictation_key {
namespace {

constexpr char kOwnByteOrder = std::endian::native == std::endian::little ? 'l' : 'B';
constexpr std::uint8_t kProtocolVersion = 1;
constexpr std::uint8_t kNoAutoStart = 0x2;
/// A bus refuses larger messages, and none that answers us comes near it.
constexpr std::size_t kLargestMessage = 128 * 1024 * 1024;

/// The body follows the header fields on an 8-byte boundary.
std::size_t body_start(std::size_t fields_size) { return (kMessageStartSize + fields_size + 7) / 8 * 8; }

enum HeaderField : std::uint8_t {
  Path = 1,
  Interface = 2,
  Member = 3,
  ErrorName = 4,
  ReplySerial = 5,
  Destination = 6,
  Signature = 8
};

/// Aligns relative to its own start, which lies on an 8-byte boundary of the message.
class Writer {
 public:
  void align(std::size_t boundary) { bytes_.resize((bytes_.size() + boundary - 1) / boundary * boundary, '\0'); }
  void byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }
  void u32(std::uint32_t value) {
    align(4);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void set_u32(std::size_t at, std::uint32_t value) { std::memcpy(bytes_.data() + at, &value, sizeof value); }
  void string(std::string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
    byte(0);
  }
  void signature(std::string_view text) {
    byte(static_cast<std::uint8_t>(text.size()));
    bytes_ += text;
    byte(0);
  }
  void append(std::string_view bytes) { bytes_ += bytes; }
  std::size_t size() const { return bytes_.size(); }
  std::string take() { return std::move(bytes_); }

  /// An array's length, counted from after the padding to its first element.
  template <class Elements>
  void array(std::size_t element_boundary, Elements elements) {
    u32(0);
    const std::size_t length_at = size() - 4;
    align(element_boundary);
    const std::size_t start = size();
    elements();
    set_u32(length_at, static_cast<std::uint32_t>(size() - start));
  }

  void string_field(HeaderField field, char type, std::string_view value) {
    align(8);
    byte(field);
    signature(std::string_view(&type, 1));
    type == 'g' ? signature(value) : string(value);
  }

 private:
  std::string bytes_;
};

struct Call {
  std::string_view destination, path, interface, member, signature;
};

std::string method_call(std::uint32_t serial, const Call& call, std::uint8_t flags, std::string_view body) {
  Writer message;
  message.byte(kOwnByteOrder);
  message.byte(static_cast<std::uint8_t>(MessageType::MethodCall));
  message.byte(flags);
  message.byte(kProtocolVersion);
  message.u32(static_cast<std::uint32_t>(body.size()));
  message.u32(serial);
  message.array(8, [&] {
    message.string_field(Path, 'o', call.path);
    message.string_field(Interface, 's', call.interface);
    message.string_field(Member, 's', call.member);
    message.string_field(Destination, 's', call.destination);
    if (!call.signature.empty()) message.string_field(Signature, 'g', call.signature);
  });
  message.align(8);
  message.append(body);
  return message.take();
}

class Reader {
 public:
  Reader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  std::size_t at() const { return at_; }
  void seek(std::size_t at) { at_ = at; }
  bool align(std::size_t boundary) {
    at_ = (at_ + boundary - 1) / boundary * boundary;
    return at_ <= bytes_.size();
  }
  std::optional<std::uint8_t> byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::optional<std::uint32_t> u32() {
    if (!align(4) || bytes_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += 4;
    return swapped_ ? std::byteswap(value) : value;
  }
  std::optional<std::string_view> string() {
    const auto size = u32();
    return size ? text(*size) : std::nullopt;
  }
  std::optional<std::string_view> signature() {
    const auto size = byte();
    return size ? text(*size) : std::nullopt;
  }

 private:
  /// The text and the nul after it.
  std::optional<std::string_view> text(std::size_t size) {
    if (bytes_.size() - at_ <= size || bytes_[at_ + size] != '\0') return std::nullopt;
    const std::string_view text = bytes_.substr(at_, size);
    at_ += size + 1;
    return text;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool swapped_;
};

std::optional<bool> is_swapped(char byte_order) {
  if (byte_order != 'l' && byte_order != 'B') return std::nullopt;
  return byte_order != kOwnByteOrder;
}

}  // namespace

std::string hello_message(std::uint32_t serial) {
  return method_call(serial,
                     {.destination = "org.freedesktop.DBus",
                      .path = "/org/freedesktop/DBus",
                      .interface = "org.freedesktop.DBus",
                      .member = "Hello"},
                     0, {});
}

std::string activation_message(std::uint32_t serial, std::string_view destination, std::string_view path,
                               std::string_view action, std::string_view parameter) {
  Writer body;
  body.string(action);
  body.array(1, [&] {
    body.signature("s");
    body.string(parameter);
  });
  body.array(8, [] {});
  return method_call(serial,
                     {.destination = destination,
                      .path = path,
                      .interface = "org.gtk.Actions",
                      .member = "Activate",
                      .signature = "sava{sv}"},
                     kNoAutoStart, body.take());
}

std::expected<std::size_t, std::string> message_size(std::string_view start) {
  const auto swapped = is_swapped(start[0]);
  if (!swapped || static_cast<std::uint8_t>(start[3]) != kProtocolVersion)
    return std::unexpected("the bus sent something that is not a message");
  Reader reader(start.substr(0, kMessageStartSize), *swapped);
  reader.seek(4);
  const std::size_t body = *reader.u32();
  reader.seek(12);
  const std::size_t fields = *reader.u32();
  if (body > kLargestMessage || fields > kLargestMessage) return std::unexpected("the bus sent too large a message");
  return body_start(fields) + body;
}

std::expected<IncomingMessage, std::string> parse_message(std::string_view message) {
  const auto broken = std::unexpected("the bus sent a broken message");
  if (message.size() < kMessageStartSize) return broken;
  const auto size = message_size(message);
  if (!size) return std::unexpected(size.error());
  if (*size != message.size()) return broken;

  Reader reader(message, *is_swapped(message[0]));
  IncomingMessage incoming{.type = static_cast<MessageType>(message[1])};
  reader.seek(12);
  const std::size_t fields = *reader.u32();
  std::string_view signature;
  while (reader.align(8) && reader.at() < kMessageStartSize + fields) {
    const auto field = reader.byte();
    const auto type = reader.signature();
    if (!field || !type) return broken;
    if (*type == "u") {
      const auto value = reader.u32();
      if (!value) return broken;
      if (*field == ReplySerial) incoming.reply_serial = *value;
    } else if (*type == "s" || *type == "o" || *type == "g") {
      const auto value = *type == "g" ? reader.signature() : reader.string();
      if (!value) return broken;
      if (*field == ErrorName) incoming.error_name = *value;
      if (*field == Signature) signature = *value;
    } else {
      return std::unexpected("the bus sent a header field of an unknown kind");
    }
  }
  if (signature.starts_with('s')) {
    reader.seek(body_start(fields));
    const auto text = reader.string();
    if (!text) return broken;
    incoming.text = *text;
  }
  return incoming;
}

}  // namespace tq_dictation_key
