#include "tq_platform/scripted/focus.hpp"

namespace tq_platform {
namespace {

/// The first of a chain of elements, each the child of the next.
class ChainElement final : public Element {
 public:
  static std::unique_ptr<Element> first_of(std::vector<ScriptedElement> chain, ScriptedFocus& focus) {
    return chain.empty() ? nullptr : std::make_unique<ChainElement>(std::move(chain), focus);
  }

  ChainElement(std::vector<ScriptedElement> chain, ScriptedFocus& focus) : chain_(std::move(chain)), focus_(focus) {}

  std::optional<std::string> text(Attribute attribute) override {
    focus_.record.lock()->attributes_read.push_back(attribute);
    const auto& texts = chain_.front().texts;
    return texts.contains(attribute) ? std::optional(texts.at(attribute)) : std::nullopt;
  }

  bool is_protected() override { return chain_.front().is_protected; }
  std::unique_ptr<Element> parent() override {
    auto ancestors = chain_;
    ancestors.erase(ancestors.begin());
    return first_of(std::move(ancestors), focus_);
  }
  std::optional<Utf16Range> selected_range() override { return chain_.front().selected_range; }

  TextWrite replace_selection(std::string_view text) override {
    const ScriptedElement& element = chain_.front();
    if (element.write == TextWrite::NotWritten) return TextWrite::NotWritten;
    focus_.record.lock()->inserted_texts.emplace_back(text);
    return element.write;
  }

 private:
  std::vector<ScriptedElement> chain_;
  ScriptedFocus& focus_;
};

}  // namespace

std::unique_ptr<Element> ScriptedFocus::focused_window(const Application&) {
  std::vector<ScriptedElement> chain;
  if (const auto now = script.lock(); now->window) chain.push_back(*now->window);
  return ChainElement::first_of(std::move(chain), *this);
}

std::unique_ptr<Element> ScriptedFocus::focused_element(const Application&) {
  return ChainElement::first_of(script.lock()->elements, *this);
}

}  // namespace tq_platform
