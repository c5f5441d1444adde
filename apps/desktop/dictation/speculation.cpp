#include "dictation/speculation.hpp"

#include <format>
#include <vector>

#include "dictation/take.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {

struct Speculation::Run {
  /// The speech samples that it hears, and where its pause ends in the take's own samples.
  std::size_t from = 0, to = 0, end = 0;
  bool is_window = false;
  bool is_stopped = false;
  std::stop_source stop;
  /// Set when it ends.
  std::optional<CommandResult<Transcript>> outcome;
};

struct Speculation::Wanted {
  Speech so_far;
  std::size_t end = 0;
};

struct Speculation::State {
  std::mutex mutex;
  std::condition_variable_any changed;
  /// Grows with every change, for a waiter to see that one came.
  std::uint64_t changes = 0;
  std::optional<Wanted> wanted;
  std::shared_ptr<Run> current;
  /// The latest run that ended without settling anything, while nothing newer was started.
  std::shared_ptr<Run> done;
  std::vector<std::shared_ptr<Run>> stopped;
  /// How many runs have yet to end, stopped or not.
  int running = 0;
  bool is_finishing = false;
  bool is_let_go = false;

  std::string settled_text;
  std::string engine_id;
  std::optional<std::string> language;
  /// The speech samples that the settled text covers.
  std::size_t settled = 0;
  /// A window failed or was heard by another engine: what was settled is no longer the take's start.
  bool has_gap = false;

  void note_change() {
    ++changes;
    changed.notify_all();
  }
};

namespace {

std::uint64_t ms_of(std::size_t samples) { return samples * 1000 / tq_types::kSpeechSampleRate; }

std::string joined(std::string_view first, std::string_view second) {
  if (first.empty() || second.empty()) return std::string(first.empty() ? second : first);
  return std::format("{} {}", first, second);
}

}  // namespace

Speculation::Speculation(Transcribe transcribe, GivingWay giving_way, std::size_t window_samples)
    : transcribe_(std::move(transcribe)),
      giving_way_(std::move(giving_way)),
      window_samples_(window_samples),
      state_(std::make_shared<State>()),
      coordinator_(std::bind_front(&Speculation::coordinate, this)) {}

Speculation::~Speculation() {
  cancel();
  coordinator_ = {};
}

void Speculation::heard_pause(Speech so_far, std::size_t end) {
  const std::scoped_lock lock(state_->mutex);
  if (state_->is_finishing) return;
  state_->wanted = Wanted{std::move(so_far), end};
  state_->note_change();
}

void Speculation::coordinate(const std::stop_token& stop) {
  // Joined here, where no run is, so that none has to join itself.
  std::vector<std::pair<std::shared_ptr<Run>, std::jthread>> workers;
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  while (true) {
    if (state.current && state.current->outcome) {
      const auto ended = std::exchange(state.current, nullptr);
      if (ended->is_window)
        settle(state, *ended);
      else
        state.done = ended;
    }
    std::erase_if(state.stopped, [](const auto& run) { return run->outcome.has_value(); });

    if (state.wanted && !state.is_finishing) {
      const bool can_stop_current =
          state.current && !state.current->is_window && giving_way_->load() == 0 && !state.has_gap;
      if (can_stop_current) stop_run(state, std::exchange(state.current, nullptr));
      if (!state.current && !state.has_gap) {
        auto run = std::make_shared<Run>();
        Wanted wanted = *std::exchange(state.wanted, std::nullopt);
        // What a finished run heard needs no second hearing once the take is long: the next run starts after it.
        if (wanted.so_far.samples.size() >= state.settled + window_samples_ && can_settle(state, state.done.get()))
          settle(state, *std::exchange(state.done, nullptr));
        run->from = state.settled;
        run->to = wanted.so_far.samples.size();
        run->end = wanted.end;
        if (run->to > run->from) {
          run->is_window = run->to - run->from >= window_samples_;
          Speech part{tq_audio::Samples(wanted.so_far.samples.begin() + static_cast<std::ptrdiff_t>(run->from),
                                        wanted.so_far.samples.end()),
                      (run->to - run->from) * 1000 / tq_types::kSpeechSampleRate};
          ++state.running;
          state.current = run;
          state.done.reset();
          workers.emplace_back(
              run, std::jthread([transcribe = transcribe_, part = std::move(part), before = state.settled_text, run,
                                 state = state_, giving_way = giving_way_] {
                const auto started = tq_base::system_clock().instant();
                auto outcome = transcribe(part, before, run->stop.get_token());
                tq_base::log::debug("tq_desktop::speculation", "run ended",
                                    {{"from_ms", ms_of(run->from)},
                                     {"to_ms", ms_of(run->to)},
                                     {"window", run->is_window},
                                     {"stopped", run->is_stopped},
                                     {"heard", outcome.has_value()},
                                     {"took_ms", tq_base::system_clock().elapsed_ms_since(started)}});
                const std::scoped_lock ending(state->mutex);
                run->outcome = std::move(outcome);
                --state->running;
                if (run->is_stopped) --*giving_way;
                state->note_change();
              }));
        }
      }
    }

    std::vector<std::jthread> ended;
    for (auto& [run, worker] : workers) {
      if (run->outcome) ended.push_back(std::move(worker));
    }
    std::erase_if(workers, [](const auto& worker) { return !worker.second.joinable(); });
    if (stop.stop_requested()) {
      for (auto& [run, worker] : workers) {
        // Stopped already; what goes on ends by itself.
        if (state.is_let_go) worker.detach();
      }
      lock.unlock();
      return;
    }
    // A release may be waiting for what was just reaped or settled.
    state.changed.notify_all();
    const std::uint64_t seen = state.changes;
    lock.unlock();
    ended.clear();
    lock.lock();
    state.changed.wait(lock, stop, [&] { return state.changes != seen; });
  }
}

void Speculation::stop_run(State& state, std::shared_ptr<Run> run) {
  if (!run || run->outcome) return;
  run->is_stopped = true;
  ++*giving_way_;
  run->stop.request_stop();
  state.stopped.push_back(std::move(run));
}

bool Speculation::can_settle(const State& state, const Run* run) const {
  return run && run->outcome && *run->outcome && run->from == state.settled &&
         run->to - run->from >= window_samples_ * 3 / 8 &&
         (state.settled == 0 || (*run->outcome)->engine_id == state.engine_id);
}

void Speculation::settle(State& state, Run& run) {
  if (!*run.outcome || (state.settled > 0 && (*run.outcome)->engine_id != state.engine_id)) {
    state.has_gap = true;
    return;
  }
  const Transcript& heard = **run.outcome;
  state.settled_text = joined(state.settled_text, tq_base::trim(heard.result.text));
  if (state.settled == 0) {
    state.engine_id = heard.engine_id;
    state.language = heard.result.detected_language;
  }
  state.settled = run.to;
}

std::optional<Speculation::Heard> Speculation::finish(const std::function<bool(std::size_t end)>& is_quiet_after) {
  State& state = *state_;
  const auto started = tq_base::system_clock().instant();
  std::unique_lock lock(state.mutex);
  state.is_finishing = true;
  state.wanted.reset();
  state.note_change();
  // The coordinator settles a window, or keeps a run that ended as done.
  const auto has_settled_its_window = [&] { return !state.current || !state.current->is_window; };
  state.changed.wait(lock, has_settled_its_window);
  if (state.current && is_quiet_after(state.current->end)) state.changed.wait(lock, [&] { return !state.current; });
  stop_run(state, std::exchange(state.current, nullptr));
  state.note_change();

  if (state.has_gap) {
    if (state.settled_text.empty()) return std::nullopt;
    // What was settled before the gap is still the take's start, should the rest never be heard.
    return Heard{.engine_id = state.engine_id, .language = state.language, .text_to_last_pause = state.settled_text};
  }
  Heard heard{
      .engine_id = state.engine_id, .text = state.settled_text, .language = state.language, .samples = state.settled};
  const auto done = std::exchange(state.done, nullptr);
  const bool done_follows = done && *done->outcome && done->from == state.settled &&
                            (state.settled == 0 || (*done->outcome)->engine_id == state.engine_id);
  heard.text_to_last_pause = heard.text;
  if (done_follows) {
    const Transcript& last = **done->outcome;
    heard.text_to_last_pause = joined(heard.text, tq_base::trim(last.result.text));
    if (state.settled == 0) {
      heard.engine_id = last.engine_id;
      heard.language = last.result.detected_language;
    }
  }
  if (done_follows && is_quiet_after(done->end)) {
    heard.text = heard.text_to_last_pause;
    heard.samples = done->to;
    heard.is_whole = true;
  }
  tq_base::log::debug("tq_desktop::speculation", "finished",
                      {{"heard_ms", ms_of(heard.samples)},
                       {"whole", heard.is_whole},
                       {"waited_ms", tq_base::system_clock().elapsed_ms_since(started)}});
  if (heard.samples == 0 && heard.text_to_last_pause.empty()) return std::nullopt;
  return heard;
}

void Speculation::cancel() {
  const std::scoped_lock lock(state_->mutex);
  state_->is_finishing = true;
  state_->wanted.reset();
  state_->done.reset();
  stop_run(*state_, std::exchange(state_->current, nullptr));
  state_->note_change();
}

bool Speculation::is_running() const {
  const std::scoped_lock lock(state_->mutex);
  return state_->running > 0;
}

void Speculation::let_go() {
  cancel();
  {
    const std::scoped_lock lock(state_->mutex);
    state_->is_let_go = true;
  }
  coordinator_ = {};
}

}  // namespace tq_desktop
