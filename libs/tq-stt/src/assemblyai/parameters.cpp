#include "assemblyai/parameters.hpp"

#include <format>
#include <set>

#include "speech_input.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/cloud.hpp"

namespace tq_stt::assemblyai {
namespace {

namespace ascii = tq_base::ascii;
using tq_types::fail;
using tq_types::TqError;

constexpr std::string_view kFlagshipModel = "assemblyai-stt-3-7";
/// Covers the languages that detection may find and the flagship lacks.
constexpr std::string_view kFallbackModel = "universal-2";

bool is_model_name(std::string_view name) {
  const auto allowed = [](char c) { return ascii::is_alphanumeric(c) || c == '-' || c == '.' || c == '_'; };
  return name.size() <= 64 && std::ranges::all_of(name, allowed);
}

std::string english_code(std::string_view region) {
  if (region == "us") return "en_us";
  if (region == "gb" || region == "uk") return "en_uk";
  return region == "au" ? "en_au" : "en";
}

}  // namespace

tq_types::TqResult<std::vector<std::string>> parse_speech_models(std::string_view provider_id,
                                                                 std::string_view model_name) {
  std::vector<std::string> models;
  for (const auto piece : tq_base::split(model_name, ',')) {
    std::string model = ascii::lowercased(tq_base::trim(piece));
    if (!is_model_name(model)) {
      return fail(TqError::ProviderConfig,
                  std::format("BYOK STT provider '{}' has an invalid AssemblyAI model name", provider_id));
    }
    if (!model.empty() && !std::ranges::contains(models, model)) models.push_back(std::move(model));
  }
  if (models.empty()) {
    return fail(TqError::ProviderConfig,
                std::format("BYOK STT provider '{}' requires a non-empty model_name", provider_id));
  }
  return models;
}

std::optional<std::string> assemblyai_language_code(const std::optional<std::string>& language) {
  const std::string tag = ascii::lowercased(named_language(language).value_or(""));
  const std::size_t cut = tag.find_first_of("-_");
  const std::string primary = tag.substr(0, cut);
  if (primary.size() < 2 || primary.size() > 3 || !std::ranges::all_of(primary, ascii::is_lower<char>)) {
    return std::nullopt;
  }
  if (primary == "en") return english_code(cut == std::string::npos ? "" : tag.substr(cut + 1));
  return primary == "nb" ? "no" : primary;
}

std::vector<std::string> build_keyterms(const std::optional<std::string>& prompt, std::size_t cap) {
  std::vector<std::string> terms;
  if (!prompt) return terms;
  std::set<std::string> seen;
  for (const auto term : cloud::split_dictionary_terms(*prompt)) {
    if (terms.size() >= cap) break;
    if (tq_base::count_chars(term) > 100 || tq_base::split_whitespace(term).size() > 6) continue;
    if (seen.insert(ascii::lowercased(term)).second) terms.emplace_back(term);
  }
  return terms;
}

tq_base::Json transcript_request(std::string_view audio_url, std::vector<std::string> speech_models,
                                 const tq_types::SttAudioInput& input) {
  auto body = tq_base::Json::object(
      {{"audio_url", audio_url}, {"disfluencies", false}, {"format_text", true}, {"punctuate", true}});

  const bool has_flagship = std::ranges::contains(speech_models, kFlagshipModel);
  const auto keyterms = build_keyterms(input.prompt, has_flagship ? 1000 : 200);
  if (!keyterms.empty()) body.set("keyterms_prompt", tq_base::to_json(keyterms));

  if (const auto code = assemblyai_language_code(input.language)) {
    body.set("language_code", *code);
  } else {
    body.set("language_detection", true);
    if (has_flagship && speech_models.size() == 1) speech_models.emplace_back(kFallbackModel);
  }
  body.set("speech_models", tq_base::to_json(speech_models));
  return body.sorted();
}

}  // namespace tq_stt::assemblyai
