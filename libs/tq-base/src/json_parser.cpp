#include <nlohmann/json.hpp>

#include <algorithm>
#include <format>
#include <limits>
#include <unordered_map>

#include "tq_base/json.hpp"
#include "tq_base/unicode.hpp"

namespace tq_base {
namespace {

constexpr std::size_t kMaxDepth = 128;
constexpr int kNumberOverflowId = 406;

/// Keeps a repeated key's first place and last value.
Json::Object without_repeats(Json::Object members) {
  Json::Object unique;
  // With no reallocation, the views below stay valid.
  unique.reserve(members.size());
  std::unordered_map<std::string_view, JsonMember*> by_key;
  for (JsonMember& member : members) {
    if (const auto seen = by_key.find(member.key); seen != by_key.end()) {
      seen->second->value = std::move(member.value);
      seen->second->repeated = true;
    } else {
      JsonMember& added = unique.emplace_back(std::move(member));
      by_key.emplace(added.key, &added);
    }
  }
  return unique;
}

JsonError error_at(std::string_view what, std::string_view text, std::size_t bytes_read) {
  const std::string_view read = text.substr(0, bytes_read);
  const std::size_t line_start = read.rfind('\n') + 1;
  return {std::format("{} at line {} column {}", what, std::ranges::count(read, '\n') + 1, read.size() - line_start)};
}

/// Builds a value from the parser's events.
class Builder {
 public:
  Builder(std::string_view text, std::size_t max_values) : text_(text), max_values_(max_values) {}

  JsonResult<Json> build() && {
    if (!nlohmann::ordered_json::sax_parse(text_, this)) return std::unexpected(std::move(error_));
    return std::move(root_);
  }

  bool null() { return add(Json()); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(std::int64_t value) { return add(value); }
  bool number_unsigned(std::uint64_t value) { return add(value); }
  bool number_float(double value, const std::string&) { return add(value); }
  bool string(std::string& text) { return add(std::move(text)); }
  bool binary(nlohmann::ordered_json::binary_t&) { return false; }

  bool start_array(std::size_t) { return open(); }
  bool end_array() { return add(Json::array(close().items)); }
  bool start_object(std::size_t) { return open(); }
  bool end_object() { return add(Json::object(without_repeats(close().members))); }
  bool key(std::string& name) {
    if (!count_value()) return false;
    open_.back().members.push_back({std::move(name)});
    return true;
  }

  // The parser's own message quotes the input, which may be a secret.
  bool parse_error(std::size_t bytes_read, const std::string&, const nlohmann::ordered_json::exception& fault) {
    const std::string_view what = fault.id == kNumberOverflowId ? "number out of range"
                                  : bytes_read > text_.size()   ? "unexpected end of input"
                                                                : "syntax error";
    error_ = error_at(what, text_, bytes_read);
    return false;
  }

 private:
  struct Container {
    Json::Array items;
    Json::Object members;
  };

  bool open() {
    if (open_.size() == kMaxDepth) {
      error_ = {"recursion limit exceeded"};
      return false;
    }
    open_.emplace_back();
    return true;
  }

  Container close() {
    Container closed = std::move(open_.back());
    open_.pop_back();
    return closed;
  }

  bool count_value() {
    if (values_ < max_values_) {
      ++values_;
      return true;
    }
    error_ = {.message = std::format("more than {} values", max_values_), .too_many_values = true};
    return false;
  }

  bool add(Json value) {
    if (!count_value()) return false;
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (open_.back().members.empty()) {
      open_.back().items.push_back(std::move(value));
    } else {
      open_.back().members.back().value = std::move(value);
    }
    return true;
  }

  std::string_view text_;
  std::size_t max_values_;
  std::size_t values_ = 0;
  std::vector<Container> open_;
  Json root_;
  JsonError error_;
};

}  // namespace

JsonResult<Json> Json::parse(std::string_view text) { return parse(text, std::numeric_limits<std::size_t>::max()); }

JsonResult<Json> Json::parse(std::string_view text, std::size_t max_values) {
  if (!is_valid_utf8(text)) return std::unexpected(JsonError{"invalid UTF-8"});
  // The parser would take a NUL for the end and accept whatever follows.
  if (const std::size_t nul = text.find('\0'); nul != text.npos) {
    return std::unexpected(error_at("syntax error", text, nul + 1));
  }
  return Builder(text, max_values).build();
}

}  // namespace tq_base
