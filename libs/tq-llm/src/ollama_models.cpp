#include "ollama_models.hpp"

#include "tq_base/ascii.hpp"
#include "tq_base/unicode.hpp"

namespace tq_llm {
namespace {

std::string normalize_ollama_model_name(std::string_view name) {
  const std::string folded = tq_base::ascii::lowercased(tq_base::trim(name));
  return folded.contains(':') ? folded : folded + ":latest";
}

bool has_text(const std::optional<std::string>& text) { return text && !tq_base::is_blank(*text); }

}  // namespace

bool OllamaTagModel::answers_to(std::string_view model_name) const {
  const std::string wanted = normalize_ollama_model_name(model_name);
  return normalize_ollama_model_name(name) == wanted || (model && normalize_ollama_model_name(*model) == wanted);
}

bool OllamaTagModel::is_remote() const {
  return has_text(remote_host) || has_text(remote_model) || ollama_model_name_is_cloud(name);
}

bool ollama_model_name_is_cloud(std::string_view name) {
  const std::string normalized = normalize_ollama_model_name(name);
  return normalized.ends_with(":cloud") || normalized.ends_with("-cloud");
}

}  // namespace tq_llm
