#pragma once

#include <gmock/gmock.h>

#include <cmath>

#include "testing/core_rig.hpp"
#include "testing/meeting_bridge.hpp"

namespace tq_desktop {

/// The simulated bridge, with a recogniser, a microphone switch and a paste that a test can set.
class StagedBridge final : public MeetingBridge {
  class StagedLive;

 public:
  tq_base::Guarded<std::function<std::string()>> hears{[] { return "um please send the report"; }};
  /// Where set, what is heard in the sound itself, in place of `hears`.
  tq_base::Guarded<std::function<std::string(std::span<const float>)>> hears_sound;
  std::atomic<bool> muted = false;
  std::atomic<bool> refuses_paste = false;
  /// As when a password prompt took the focus while the text was on its way.
  std::atomic<bool> loses_focus_to_prompt = false;
  std::atomic<bool> leaves_paste_unconfirmed = false;
  /// As an engine that was stopped: each transcription that ends from now on fails.
  std::atomic<bool> is_stopped = false;
  tq_base::Guarded<std::vector<std::string>> pasted;
  /// The length of the audio of each transcription.
  tq_base::Guarded<std::vector<std::size_t>> heard;

  /// What each live transcription was given, and how it ended.
  struct Live {
    std::vector<float> audio;
    bool finished = false;
    bool abandoned = false;
  };
  std::atomic<bool> hears_live = false;
  std::atomic<bool> fails_live = false;
  std::shared_ptr<tq_base::Guarded<std::vector<Live>>> lives = std::make_shared<tq_base::Guarded<std::vector<Live>>>();

  std::unique_ptr<tq_os_bridge::LiveTranscription> start_live_transcription(std::string_view, std::string_view,
                                                                            std::uint32_t) override;

  TqResult<std::string> transcribe_pcm16k(std::span<const float> samples, std::string_view, bool) override {
    heard.lock()->push_back(samples.size());
    if (const auto hear = hears_sound.copy()) return hear(samples);
    std::string text = hears.copy()();
    if (is_stopped) return fail(TqError::Transcription, "it was cancelled");
    return text;
  }
  bool is_mic_muted() override { return muted; }
  TqResult<tq_types::Insertion> paste_text(std::string_view text) override {
    if (refuses_paste) return fail(TqError::OsBridge, "no window takes it");
    if (loses_focus_to_prompt) return fail(TqError::ContextBlocked, std::string(tq_types::kFocusTakenBeforeThePaste));
    pasted.lock()->emplace_back(text);
    return leaves_paste_unconfirmed ? tq_types::Insertion::Unconfirmed : tq_types::Insertion::Confirmed;
  }
};

class StagedBridge::StagedLive final : public tq_os_bridge::LiveTranscription {
 public:
  StagedLive(StagedBridge& bridge, std::size_t index) : bridge_(bridge), index_(index) {}
  ~StagedLive() override {
    const auto lives = bridge_.lives->lock();
    lives->at(index_).abandoned = !lives->at(index_).finished;
  }

  void append(std::span<const float> samples) override {
    bridge_.lives->lock()->at(index_).audio.append_range(samples);
  }
  TqResult<std::string> finish() override {
    bridge_.lives->lock()->at(index_).finished = true;
    if (bridge_.fails_live) return fail(TqError::Transcription, "the recogniser stopped");
    return bridge_.hears.copy()();
  }

 private:
  StagedBridge& bridge_;
  const std::size_t index_;
};

inline std::unique_ptr<tq_os_bridge::LiveTranscription> StagedBridge::start_live_transcription(std::string_view,
                                                                                               std::string_view,
                                                                                               std::uint32_t) {
  if (!hears_live) return nullptr;
  const auto all = lives->lock();
  all->emplace_back();
  return std::make_unique<StagedLive>(*this, all->size() - 1);
}

class LiveTest : public testing::Test {
 protected:
  using Texts = std::vector<std::string>;

  void speak(double seconds, float loudness = 0.3f) {
    std::vector<float> block(480);
    for (std::size_t index = 0; index < block.size(); ++index) block[index] = loudness * std::sin(index * 0.13f);
    for (int fed = 0; fed < seconds * 100; ++fed)
      rig.audio->feed(tq_platform::ScriptedAudioCapture::Source::Microphone, block);
  }

  CommandAnswer dictate(std::string_view mode = "dictate") {
    TQ_CHECK(rig.call("start_live_dictation", Json::object({{"mode", mode}}).dump()));
    speak(1);
    return stop();
  }

  CommandAnswer stop() { return rig.call("stop_live_dictation", R"({"auto_paste": true})"); }

  Texts statuses() {
    Texts seen;
    for (const Json& event : rig.frontend.payloads(event::kDictationState))
      seen.emplace_back(*event["status"].as_string());
    return seen;
  }

  std::size_t open_microphones() {
    return rig.audio->running_streams(tq_platform::ScriptedAudioCapture::Source::Microphone);
  }

  const std::shared_ptr<StagedBridge> bridge = std::make_shared<StagedBridge>();
  CoreRig rig{{.bridge = bridge}};
};

}  // namespace tq_desktop
