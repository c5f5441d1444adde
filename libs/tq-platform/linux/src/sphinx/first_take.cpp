#include "sphinx/first_take.hpp"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <ranges>

#include "sphinx/mean_distance.hpp"

namespace tq_platform::sphinx {
namespace {

constexpr std::size_t sample_rate = 16000;

/// The first decoder starts this far into the take; a take shorter than that is decoded whole.
constexpr std::size_t first_start = 3 * sample_rate / 10;
/// Each measure reads the whole take so far, so they grow rarer as it grows longer.
constexpr std::size_t measure_every = sample_rate / 10, measure_growth = 20;
/// Pieces that a decoder hears at once while it catches up.
constexpr std::size_t largest_piece = sample_rate / 2;
/// A decoder this close behind the take, or behind only by the newest piece, has caught up.
constexpr std::size_t caught_up_within = sample_rate / 10;
/// Closer than this at the end, a decoder is waited for rather than passed over for one further along.
constexpr std::size_t about_to_catch_up = sample_rate / 5;
/// How far the take's mean must have moved from the newest decoder's, and how much longer the take must be than when
/// that one started, for another to start. Late in a take the mean hardly moves.
constexpr double restart_distance = 3;
constexpr double restart_growth = 1.15;
/// How near, over the take (see `mismatch`), the means that a decoder heard with must be to that of the whole take.
/// With this the real recordings' first takes were heard as well as decoded whole, and at 5.5 up to a word and a half
/// worse; decoded with one mean, a take lost a few tenths of a word on average from 4 on, and half a word from 7.
constexpr double near_enough = 4.5;
/// Seconds of work for each second of audio, decoded whole and while catching up.
constexpr double whole_cost = 0.15, catching_up_cost = 0.18;
/// On shared cores the release waits at most about this long, in seconds, for a decoder that heard the take with means
/// near enough: past it a decoder that has caught up gives the text, at the cost of a word or two. There the wait for
/// one that is catching up, or for the whole take, took seconds.
constexpr double longest_wait_on_shared_cores = 0.25;

/// Below this share of a core while it loads, a decoder shares its cores with other work.
constexpr double shared_cores_below = 0.9;

/// One core is left for the decoder that follows the take and the rest of the program. On cores that other work
/// shares, decoders that catch up together only slow each other down, and the one that follows the take with them.
std::size_t most_catching_up(double share_of_a_core) {
  if (share_of_a_core < shared_cores_below) return 1;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
  return static_cast<std::size_t>(std::clamp(cores - 1, 1, 3));
}

std::chrono::nanoseconds thread_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

/// One decoder on its own thread, from the take's first sample with the mean of its first `measured` samples.
class FirstTake::Runner {
 public:
  Runner(FirstTake& take, std::unique_ptr<Decoder> decoder, std::string channel, std::size_t measured,
         const std::stop_token& task_stop)
      : take_(take),
        decoder_(std::move(decoder)),
        channel_(std::move(channel)),
        measured_(measured),
        heard_with_({{0, channel_}}),
        result_(heard_.get_future()),
        thread_(std::bind_front(&Runner::run, this)),
        cancelled_(task_stop, StopThread{&thread_}) {}

  const std::string& channel() const { return channel_; }
  std::size_t measured() const { return measured_; }
  /// What it has yet to hear, it hears with `whole`.
  double mismatch(std::string_view whole, std::size_t take_samples) const {
    // The piece it hears now is heard with the mean it has.
    return sphinx::mismatch(heard_with_.copy(), whole, heard_samples_.load() + largest_piece, take_samples);
  }
  std::size_t heard_samples() const { return heard_samples_.load(); }

  void request_stop() { thread_.request_stop(); }
  /// What it heard once the take ended; nothing when it failed or was stopped.
  std::optional<Transcription> result() { return result_.get(); }
  /// Stops it, and hands its decoder back.
  std::unique_ptr<Decoder> stop() {
    thread_.request_stop();
    thread_.join();
    return std::move(decoder_);
  }

 private:
  struct StopThread {
    std::jthread* thread;
    void operator()() const { thread->request_stop(); }
  };

  void run(const std::stop_token& stop) {
    std::optional<Transcription> heard;
    if (decoder_->start(channel_)) heard = follow(stop);
    heard_.set_value(std::move(heard));
  }

  std::optional<Transcription> follow(const std::stop_token& stop) {
    std::size_t channel_measured = measured_;
    for (std::size_t at = 0;;) {
      tq_base::WipedVector<float> piece;
      std::string channel;
      bool last = false;
      {
        auto take = take_.take_.lock();
        take_.grew_.wait(take, stop, [&] { return take->ended || take->samples.size() > at; });
        if (stop.stop_requested()) return std::nullopt;
        const std::size_t length = std::min(take->samples.size() - at, largest_piece);
        piece.assign(take->samples.begin() + static_cast<std::ptrdiff_t>(at),
                     take->samples.begin() + static_cast<std::ptrdiff_t>(at + length));
        last = take->ended && at + length == take->samples.size();
        // The newest mean is the nearest to the whole take's, also for the samples its own was measured on.
        if (take->channel_measured > channel_measured) {
          channel = take->channel;
          channel_measured = take->channel_measured;
        }
      }
      if (!channel.empty()) {
        if (!decoder_->change_channel(channel)) return std::nullopt;
        heard_with_.lock()->emplace_back(at, channel);
      }
      if (!decoder_->hear(piece, stop)) return std::nullopt;
      at += piece.size();
      heard_samples_ = at;
      if (last) return decoder_->finish();
    }
  }

  FirstTake& take_;
  std::unique_ptr<Decoder> decoder_;
  const std::string channel_;
  const std::size_t measured_;
  std::atomic<std::size_t> heard_samples_ = 0;
  /// From which sample on it heard with which mean.
  tq_base::Guarded<std::vector<std::pair<std::size_t, std::string>>> heard_with_;
  std::promise<std::optional<Transcription>> heard_;
  std::future<std::optional<Transcription>> result_;
  std::jthread thread_;
  /// Goes before the thread, which it stops.
  std::stop_callback<StopThread> cancelled_;
};

FirstTake::FirstTake(LoadDecoder load, std::unique_ptr<Decoder> decoder)
    : load_(std::move(load)), meter_(std::move(decoder)), loader_(std::bind_front(&FirstTake::load_spares, this)) {}

void FirstTake::load_spares(const std::stop_token& stop) {
  // The first runner's comes first, and what it gets of a core while it loads tells whether other work shares them.
  const auto wall_started = std::chrono::steady_clock::now();
  const auto thread_started = thread_time();
  if (auto loaded = load_()) spares_.lock()->push_back(std::move(loaded));
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_started;
  const std::chrono::duration<double> used = thread_time() - thread_started;
  if (wall.count() > 0) share_of_a_core_ = std::min(1.0, used / wall);
  const std::size_t catching_up = most_catching_up(share_of_a_core_.load());
  most_catching_up_ = catching_up;
  // One follows the take, the others catch up.
  std::vector<std::jthread> loaders;
  for (std::size_t count = 0; count < catching_up && !stop.stop_requested(); ++count) {
    loaders.emplace_back([this] {
      if (auto loaded = load_()) spares_.lock()->push_back(std::move(loaded));
    });
  }
}

FirstTake::~FirstTake() {
  for (auto& runner : runners_) runner->request_stop();
  runners_.clear();
  loader_ = {};
}

FirstTake::Heard FirstTake::hear(const AwaitAudio& await_audio, const std::stop_token& stop) {
  if (!meter_) meter_ = load_();
  if (!meter_) return {.model_loaded = false};
  tq_base::WipedVector<float> samples;
  std::size_t measured = 0;
  for (auto piece = await_audio(stop); !piece.empty(); piece = await_audio(stop)) {
    samples.append_range(piece);
    append(piece);
    if (samples.size() < std::max({first_start, measured + measure_every, measured + measured / measure_growth}))
      continue;
    measured = samples.size();
    const std::string channel = meter_->channel_of(samples);
    if (channel.empty()) continue;
    publish(samples.size(), channel);
    // None has had the time to hear the piece that just came, which may be longer than a tenth.
    const std::size_t caught_up_at =
        samples.size() - std::min(samples.size(), std::max(piece.size(), caught_up_within));
    retire_overtaken(caught_up_at);
    start_runner(channel, samples.size(), caught_up_at, stop);
  }
  if (stop.stop_requested()) return {};
  Heard heard{.channel = meter_->channel_of(samples)};
  {
    // The one that finishes hears the rest with the mean of all of it.
    const auto take = take_.lock();
    take->ended = true;
    if (!heard.channel.empty()) {
      take->channel = heard.channel;
      take->channel_measured = samples.size();
    }
  }
  grew_.notify_all();
  heard.transcription = finish(heard.channel, samples, stop, heard.left_at_release);
  return heard;
}

std::unique_ptr<Decoder> FirstTake::keep() { return std::move(meter_); }

void FirstTake::append(std::span<const float> samples) {
  take_.lock()->samples.append_range(samples);
  grew_.notify_all();
}

void FirstTake::publish(std::size_t samples, const std::string& channel) {
  const auto take = take_.lock();
  take->channel = channel;
  take->channel_measured = samples;
}

void FirstTake::retire_overtaken(std::size_t caught_up_at) {
  const auto newest_caught_up = std::ranges::find_if(
      runners_ | std::views::reverse, [&](const auto& runner) { return runner->heard_samples() >= caught_up_at; });
  if (newest_caught_up == runners_.rend()) return;
  const auto overtaken = std::prev(newest_caught_up.base());
  for (auto runner = runners_.begin(); runner != overtaken; ++runner) spares_.lock()->push_back((*runner)->stop());
  runners_.erase(runners_.begin(), overtaken);
}

void FirstTake::start_runner(const std::string& channel, std::size_t samples, std::size_t caught_up_at,
                             const std::stop_token& stop) {
  if (!runners_.empty()) {
    const auto catching_up =
        std::ranges::count_if(runners_, [&](const auto& runner) { return runner->heard_samples() < caught_up_at; });
    if (static_cast<std::size_t>(catching_up) >= most_catching_up_.load()) return;
    if (mean_distance(channel, runners_.back()->channel()) < restart_distance) return;
    if (static_cast<double>(samples) < restart_growth * static_cast<double>(runners_.back()->measured())) return;
  }
  auto decoder = spare();
  if (!decoder) return;
  runners_.push_back(std::make_unique<Runner>(*this, std::move(decoder), channel, samples, stop));
}

std::optional<Transcription> FirstTake::finish(const std::string& channel, std::span<const float> samples,
                                               const std::stop_token& stop, std::size_t& left) {
  // The newest near one that is about to catch up, or else the near one that will be done soonest, if that is sooner
  // than decoding the whole take.
  Runner* chosen = nullptr;
  auto least_behind = static_cast<std::size_t>(static_cast<double>(samples.size()) * whole_cost / catching_up_cost);
  for (const auto& runner : runners_ | std::views::reverse) {
    if (runner->mismatch(channel, samples.size()) > near_enough) continue;
    const std::size_t behind = samples.size() - runner->heard_samples();
    if (behind <= about_to_catch_up) {
      chosen = runner.get();
      break;
    }
    if (behind < least_behind) {
      chosen = runner.get();
      least_behind = behind;
    }
  }
  if (share_of_a_core_.load() < shared_cores_below) chosen = no_later_than_bound(chosen, samples.size());
  for (const auto& runner : runners_) {
    if (runner.get() != chosen) runner->request_stop();
  }
  left = chosen ? samples.size() - chosen->heard_samples() : samples.size();
  if (chosen) {
    if (auto heard = chosen->result()) return heard;
    if (stop.stop_requested()) return std::nullopt;
    left = samples.size();
  }
  return meter_->transcribe(samples, stop);
}

FirstTake::Runner* FirstTake::no_later_than_bound(Runner* chosen, std::size_t take_samples) const {
  const auto work = [&](std::size_t samples, double cost) {
    return static_cast<double>(samples) / sample_rate * cost / share_of_a_core_.load();
  };
  const double wait =
      chosen ? work(take_samples - chosen->heard_samples(), catching_up_cost) : work(take_samples, whole_cost);
  if (wait <= longest_wait_on_shared_cores) return chosen;
  // The one least behind, if that is sooner by more than it takes to catch up.
  Runner* sooner = chosen;
  std::size_t least_behind = chosen ? take_samples - chosen->heard_samples() : take_samples;
  for (const auto& runner : runners_ | std::views::reverse) {
    const std::size_t behind = take_samples - runner->heard_samples();
    if (behind + about_to_catch_up < least_behind) {
      sooner = runner.get();
      least_behind = behind;
    }
  }
  return sooner;
}

std::unique_ptr<Decoder> FirstTake::spare() {
  auto spares = spares_.lock();
  if (spares->empty()) return nullptr;
  auto decoder = std::move(spares->back());
  spares->pop_back();
  return decoder;
}

}  // namespace tq_platform::sphinx
