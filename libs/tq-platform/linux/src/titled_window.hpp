#pragma once

#include "tq_platform/focus.hpp"

namespace tq_platform {

/// All that a display server knows of a window's contents is its title.
class TitledWindow final : public Element {
 public:
  explicit TitledWindow(std::optional<std::string> title) : title_(std::move(title)) {}

  std::optional<std::string> text(Attribute attribute) override {
    return attribute == Attribute::Title ? title_ : std::nullopt;
  }
  bool is_protected() override { return false; }
  std::unique_ptr<Element> parent() override { return nullptr; }
  std::optional<Utf16Range> selected_range() override { return std::nullopt; }
  TextWrite replace_selection(std::string_view) override { return TextWrite::NotWritten; }

 private:
  const std::optional<std::string> title_;
};

}  // namespace tq_platform
