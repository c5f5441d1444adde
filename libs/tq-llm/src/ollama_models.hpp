#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tq_base/json_record.hpp"

// An Ollama server on this machine also offers models that it only relays to a cloud.
namespace tq_llm {

struct OllamaTagModel {
  std::string name;
  std::optional<std::string> model;
  std::optional<std::uint64_t> size;
  std::optional<std::string> remote_host;
  std::optional<std::string> remote_model;

  bool answers_to(std::string_view model_name) const;
  bool is_remote() const;

  TQ_JSON_RECORD(OllamaTagModel, name, model, size, remote_host, remote_model)
};

struct OllamaTagsResponse {
  std::vector<OllamaTagModel> models;

  static constexpr std::string_view kJsonName = "OllamaTagsResponse";
  void json_fields(auto& fields) { fields.add("models", models, {.defaulted = true}); }
};

bool ollama_model_name_is_cloud(std::string_view name);

}  // namespace tq_llm
