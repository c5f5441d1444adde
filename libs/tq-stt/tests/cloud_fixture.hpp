#pragma once

#include <gmock/gmock.h>

#include <atomic>

#include "tq_audio/codec.hpp"
#include "tq_base/guarded.hpp"
#include "tq_stt/assemblyai.hpp"
#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_stt {

/// The application's two hooks.
struct Hooks final : cloud::OutboundGate, cloud::SecretResolver {
  bool outbound_blocked() const override { return hollin_mode || closed.stop_requested(); }
  std::stop_token when_blocked() const override { return closed.get_token(); }

  tq_types::TqResult<tq_types::EphemeralSecret> resolve_secret(const tq_types::KeychainRef& ref) const override {
    EXPECT_EQ(ref, (tq_types::KeychainRef{"service", "account"}));
    ++keys_read;
    if (hollin_mode_comes_with_key) hollin_mode = true;
    if (!key) return tq_types::fail(tq_types::TqError::Storage, "no such key");
    return tq_types::EphemeralSecret(*key);
  }

  std::optional<std::string> key = "s3cr3t";
  bool hollin_mode_comes_with_key = false;
  mutable std::atomic<bool> hollin_mode = false;
  mutable int keys_read = 0;
  /// Hollin Mode switched on while a transcription is under way.
  std::stop_source closed;
};

/// A service on loopback, and all that an engine needs to reach it.
struct CloudFixture : testing::Test {
  using Handler = tq_test::LoopbackServer::Handler;
  using Outcome = tq_types::TqResult<tq_types::SttTranscriptionResult>;

  template <class Engine>
  Outcome transcribe_with(auto&... more) {
    TQ_TRY(auto engine, Engine::create(config, hooks, more...));
    return std::move(engine).with_outbound_gate(hooks).transcribe(input, stop.get_token());
  }

  void answer(Handler handler) { behaviour.replace(std::move(handler)); }
  void answer(const tq_test::WireReply& reply) {
    answer([reply](const tq_test::WireRequest&) { return reply; });
  }

  tq_test::WireRequest last_request() const { return server.requests().back(); }
  std::string wav() const { return tq_test::must(tq_audio::codec::encode_wav_16khz_mono_i16(samples)); }

  std::shared_ptr<Hooks> hooks = std::make_shared<Hooks>();
  std::vector<float> samples = std::vector(2560, 0.25f);
  tq_types::SttAudioInput input{samples};
  std::stop_source stop;
  tq_base::ManualClock clock;
  tq_base::Guarded<Handler> behaviour;
  tq_test::LoopbackServer server{Handler([this](const auto& request) { return behaviour.copy()(request); })};
  cloud::CloudSttConfig config{"mine", server.url("/v1"), "some-model", {"service", "account"}};
};

}  // namespace tq_stt
