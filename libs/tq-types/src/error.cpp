#include "tq_types/error.hpp"

#include <array>
#include <format>

namespace tq_types {
namespace {

struct Wording {
  std::string_view name;
  std::string_view prefix;
};

constexpr auto kWordings = std::to_array<Wording>({
    {"ContextBlocked", "context blocked by security guard: "},
    {"AirGappedViolation", "network call rejected: Hollin Mode (local-only kill switch) is active"},
    {"ProviderConfig", "provider configuration error: "},
    {"Transcription", "transcription error: "},
    {"Inference", "llm inference error: "},
    {"OsBridge", "os bridge error: "},
    {"ModelValidation", "model validation error: "},
    {"Mcp", "mcp error: "},
    {"Storage", "storage error: "},
    {"Validation", "validation error: "},
});

/// A sentence written for the user, such as "Ollama at http://localhost:11434 is not answering. Is it running?", says
/// all there is to say; a prefix would only add our own vocabulary to it.
bool is_a_sentence_for_the_user(std::string_view message) {
  return !message.empty() && message.front() >= 'A' && message.front() <= 'Z' &&
         (message.ends_with('.') || message.ends_with('?'));
}

}  // namespace

std::string TqError::to_string() const {
  const std::string prefix(kWordings[std::to_underlying(kind)].prefix);
  if (kind == AirGappedViolation) return prefix;
  return kind == Inference && is_a_sentence_for_the_user(message) ? message : prefix + message;
}

std::string TqError::debug_text() const {
  const std::string_view name = kWordings[std::to_underlying(kind)].name;
  return kind == AirGappedViolation ? std::string(name) : std::format("{}({:?})", name, message);
}

}  // namespace tq_types
