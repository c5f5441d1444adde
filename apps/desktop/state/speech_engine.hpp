#pragma once

#include <variant>

#include "state/app_state.hpp"
#include "tq_types/stt_provider.hpp"

// Which engine turns speech into text, for a dictation and for a meeting alike.
namespace tq_desktop {

/// Where the GPU back end is, whisper.cpp uses it.
inline constexpr bool kWhisperUsesGpu = true;

struct ResolvedSttBackend {
  struct EmbeddedWhisper {
    std::filesystem::path model_path;
  };
  /// A cloud connection that is gone or can't do speech. It fails rather than let another engine stand in unnoticed.
  struct UnusableCloud {
    std::string explanation;
  };
  struct PlatformRecognizer {};
  using WhisperProgram = tq_types::ProviderConfig::CliRunner;
  using WhisperServer = tq_types::ProviderConfig::LocalServer;
  using Cloud = tq_types::ProviderConfig::ByokCloud;

  /// As a dictation's record names it.
  std::string engine_id;
  /// As the user sees it.
  std::string label;
  std::variant<EmbeddedWhisper, WhisperProgram, WhisperServer, Cloud, UnusableCloud, PlatformRecognizer> engine;
  /// Why this engine stands in for the one that the user chose, for them to read beside what it heard.
  std::optional<std::string> stand_in_notice;

  /// Null when the engine is another.
  template <class Engine>
  const Engine* as() const {
    return std::get_if<Engine>(&engine);
  }
};

/// Whether an engine in this program runs the model once it is downloaded: of the catalog's, only Whisper models.
bool runs_here(const tq_types::ModelManifestEntry& model);

/// The selected cloud connection, server or program; else the selected or active whisper model, if it is installed;
/// else the platform's recogniser, with a notice when that stands in for a whisper model whose file is gone. Never a
/// cloud engine that was not selected.
ResolvedSttBackend resolve_stt_backend(const AppState& state);

/// Starts loading the engine's model, where it keeps one, so that it is ready when the speech is.
void prepare_stt_backend(AppState& state, const ResolvedSttBackend& backend);

/// The notice for an installed model whose file is not where it was put.
std::string missing_model_notice(std::string_view display_name);

/// The dictionary's most frequent terms. Nothing when it is empty or can't be read: a hint is not worth a failure.
std::optional<std::string> load_vocabulary_prompt(const AppState& state);

/// The language that the engines are told.
std::optional<std::string> language_hint(const tq_types::LanguageConfig& language);
/// The same for the platform's recogniser, which needs one: "en-US" unless another is named.
std::string recognizer_locale(const std::optional<std::string>& language_hint);

}  // namespace tq_desktop
