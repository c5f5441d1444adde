#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "tq_security/http_client.hpp"
#include "tq_types/stt_provider.hpp"

namespace tq_stt::net {

struct FormField {
  std::string name;
  std::string value;
};

/// The fields, and then the file "audio.wav". Values go as they are.
std::string build_multipart_wav_body(std::string_view boundary, std::string_view wav,
                                     std::span<const FormField> fields);

struct WhisperUpload {
  tq_base::Url url;
  std::string_view provider_id;
  std::optional<std::string_view> api_key;
  /// A blank one is not sent.
  std::string_view model;
  std::string_view response_format;
  /// Sends the language "auto" when the input names none, for a server that would assume English.
  bool asks_for_detection = false;
  /// For a model that refuses one.
  bool leaves_out_prompt = false;
  /// Sent last, when there is one.
  std::optional<std::string_view> chunking_strategy;
  bool zero_data_retention = false;
};

/// The whole exchange with a service of the whisper kind.
tq_types::TqResult<tq_types::SttTranscriptionResult> post_whisper_multipart(const tq_security::HttpClient& http,
                                                                            const WhisperUpload& upload,
                                                                            const tq_types::SttAudioInput& input,
                                                                            std::stop_token stop);

}  // namespace tq_stt::net
