#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "sphinx/decoder.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/wipe.hpp"

namespace tq_platform::sphinx {

/// A live take of a microphone whose sound is not known yet. Decoded at its end with the cepstral mean of all of it, a
/// take is heard best, but the user waits for a fifth of its length. So while it is spoken, decoders start from its
/// first sample, each with the mean of what was heard until then and then with each newer one, catch up and go on
/// live, the newest caught-up one replacing the older ones. At the end the decoder whose means were, over the take,
/// near that of the whole take and that has least left to hear finishes with that mean, or, where none is near, the
/// take is decoded whole after all. On cores that other work shares, where catching up is slow, one decoder at a time
/// catches up, and where waiting for the near one or for the whole take would take long, the one least behind finishes.
class FirstTake {
 public:
  /// What came since the last call; empty once the take has ended or when it was stopped.
  using AwaitAudio = std::function<tq_base::WipedVector<float>(const std::stop_token&)>;
  using LoadDecoder = std::function<std::unique_ptr<Decoder>()>;

  struct Heard {
    /// Nothing when it failed or was stopped.
    std::optional<Transcription> transcription;
    /// The cepstral mean of the whole take, for the microphone's later takes.
    std::string channel;
    bool model_loaded = true;
    /// How much of the take the decoder that gave the text had yet to hear at the release: all of it when the take was
    /// decoded whole.
    std::size_t left_at_release = 0;
  };

  /// Starts loading the decoders at once, so that none is loaded late in the take: fewer where other work shares the
  /// cores. `decoder` may be null.
  FirstTake(LoadDecoder load, std::unique_ptr<Decoder> decoder);
  FirstTake(const FirstTake&) = delete;
  /// Stops the decoders that still run, and waits for them and for the loading.
  ~FirstTake();

  Heard hear(const AwaitAudio& await_audio, const std::stop_token& stop);

  /// An idle decoder to keep for the next task, after `hear`.
  std::unique_ptr<Decoder> keep();

 private:
  class Runner;

  /// What the runners decode from: the take so far, and its newest mean with the samples it was measured on.
  struct Take {
    tq_base::WipedVector<float> samples;
    bool ended = false;
    std::string channel;
    std::size_t channel_measured = 0;
  };

  void append(std::span<const float> samples);
  void publish(std::size_t samples, const std::string& channel);
  /// A decoder that has heard `caught_up_at` samples has caught up.
  void retire_overtaken(std::size_t caught_up_at);
  void start_runner(const std::string& channel, std::size_t samples, std::size_t caught_up_at,
                    const std::stop_token& stop);
  std::optional<Transcription> finish(const std::string& channel, std::span<const float> samples,
                                      const std::stop_token& stop, std::size_t& left);
  /// `chosen`, or where waiting for it would take too long, one that will be done sooner. Null stands for the whole
  /// take.
  Runner* no_later_than_bound(Runner* chosen, std::size_t take_samples) const;
  std::unique_ptr<Decoder> spare();
  void load_spares(const std::stop_token& stop);

  const LoadDecoder load_;
  /// Measures the take's mean, and decodes the take whole where no runner will do.
  std::unique_ptr<Decoder> meter_;
  /// One until the first spare has loaded.
  std::atomic<std::size_t> most_catching_up_ = 1;
  /// What the first spare got of a core while it loaded.
  std::atomic<double> share_of_a_core_ = 1;
  tq_base::Guarded<std::vector<std::unique_ptr<Decoder>>> spares_;
  tq_base::Guarded<Take> take_;
  std::condition_variable_any grew_;
  /// Oldest first. Only the thread of `hear` touches the list.
  std::vector<std::unique_ptr<Runner>> runners_;
  std::jthread loader_;
};

}  // namespace tq_platform::sphinx
