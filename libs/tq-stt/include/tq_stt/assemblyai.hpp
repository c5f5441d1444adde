#pragma once

#include "tq_base/clock.hpp"
#include "tq_stt/cloud.hpp"

namespace tq_stt::assemblyai {

/// Uploads the speech, creates a job and polls it, all within 180 s. With `zero_data_retention`, the job is then
/// deleted in the background, however the call ended.
class AssemblyAiStt final : public cloud::CloudEngine<AssemblyAiStt> {
 public:
  /// The model name is a list, separated by commas. `clock` paces the polling, and must outlive the engine.
  static tq_types::TqResult<AssemblyAiStt> create(cloud::CloudSttConfig config,
                                                  std::shared_ptr<const cloud::SecretResolver> resolver,
                                                  tq_base::Clock& clock = tq_base::system_clock());

  tq_types::TqResult<tq_types::SttTranscriptionResult> transcribe(const tq_types::SttAudioInput& input,
                                                                  std::stop_token stop) const override;

 private:
  tq_base::Clock* clock_ = nullptr;
};

/// Returns once the deletes begun so far have ended; each takes at most 10 s. For an orderly shut-down.
void wait_for_remote_cleanups();

}  // namespace tq_stt::assemblyai
