#pragma once

#include <string_view>

/// The public API of each cloud service.
namespace tq_types::cloud {

inline constexpr std::string_view kOpenAiBase = "https://api.openai.com/v1";
inline constexpr std::string_view kAnthropicBase = "https://api.anthropic.com/v1";
inline constexpr std::string_view kGroqBase = "https://api.groq.com/openai/v1";
inline constexpr std::string_view kDeepgramBase = "https://api.deepgram.com/v1";
inline constexpr std::string_view kAssemblyAiBase = "https://api.assemblyai.com/v2";
inline constexpr std::string_view kOpenRouterBase = "https://openrouter.ai/api/v1";
inline constexpr std::string_view kGeminiBase = "https://generativelanguage.googleapis.com";

constexpr std::string_view host_of(std::string_view base) {
  base.remove_prefix(base.find("//") + 2);
  return base.substr(0, base.find('/'));
}

}  // namespace tq_types::cloud
