#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tq_types/providers.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_security {
class HttpClient;
}

namespace tq_stt::local {
class WhisperModelKeeper;
}

/// The three ways to a whisper model of the user's own.
namespace tq_stt::local {

/// whisper.cpp in this process. With a keeper, the model stays loaded between calls; without one, each call loads it
/// anew. The encoder sees a window fitted to the take, and the whole window when the fitted one made it lose its way.
class EmbeddedWhisperProvider final : public tq_types::SttProvider {
 public:
  EmbeddedWhisperProvider(std::string engine_id, std::filesystem::path model_path, bool use_gpu,
                          std::shared_ptr<WhisperModelKeeper> models = {})
      : engine_id_(std::move(engine_id)),
        model_path_(std::move(model_path)),
        use_gpu_(use_gpu),
        models_(std::move(models)) {}

  tq_types::TqResult<tq_types::SttTranscriptionResult> transcribe(const tq_types::SttAudioInput& input,
                                                                  std::stop_token stop) const override;

 private:
  std::string engine_id_;
  std::filesystem::path model_path_;
  bool use_gpu_;
  std::shared_ptr<WhisperModelKeeper> models_;
};

struct LocalCliWhisperConfig {
  std::string engine_id;
  std::string binary_path;
  /// Empty leaves the choice to the program.
  std::string model_path;
  std::vector<std::string> extra_args;
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

/// The program whisper-cli. The speech lies in a private temporary folder while it runs.
class LocalCliWhisperProvider final : public tq_types::SttProvider {
 public:
  static tq_types::TqResult<LocalCliWhisperProvider> create(LocalCliWhisperConfig config);

  tq_types::TqResult<tq_types::SttTranscriptionResult> transcribe(const tq_types::SttAudioInput& input,
                                                                  std::stop_token stop) const override;

 private:
  explicit LocalCliWhisperProvider(LocalCliWhisperConfig config) : config_(std::move(config)) {}

  std::vector<std::string> build_argv(const std::filesystem::path& wav, const tq_types::SttAudioInput& input) const;

  LocalCliWhisperConfig config_;
};

struct LocalHttpWhisperConfig {
  std::string id;
  tq_base::Url endpoint;
  std::string model_name;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(5);
  std::chrono::milliseconds request_timeout = std::chrono::seconds(120);
  /// "/v1/audio/transcriptions" rather than whisper.cpp's own "/inference".
  bool openai_compatible = false;
  /// Hollin Mode: a server that is not on this machine is refused.
  bool air_gapped = false;

  /// The provider must be a local server.
  static tq_types::TqResult<LocalHttpWhisperConfig> from_provider_config(const tq_types::ProviderConfig& provider,
                                                                         bool air_gapped);
};

/// A whisper server.
class LocalHttpWhisperProvider final : public tq_types::SttProvider {
 public:
  static tq_types::TqResult<LocalHttpWhisperProvider> create(LocalHttpWhisperConfig config);

  tq_types::TqResult<tq_types::SttTranscriptionResult> transcribe(const tq_types::SttAudioInput& input,
                                                                  std::stop_token stop) const override;

 private:
  LocalHttpWhisperProvider(LocalHttpWhisperConfig config, std::shared_ptr<const tq_security::HttpClient> http)
      : config_(std::move(config)), http_(std::move(http)) {}

  LocalHttpWhisperConfig config_;
  std::shared_ptr<const tq_security::HttpClient> http_;
};

}  // namespace tq_stt::local
