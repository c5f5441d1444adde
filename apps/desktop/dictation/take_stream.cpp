#include "dictation/take_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <format>
#include <mutex>
#include <vector>

#include "dictation/joining.hpp"
#include "dictation/loudness.hpp"
#include "dictation/seams.hpp"
#include "tq_audio/samples.hpp"
#include "tq_base/clock.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

using namespace std::chrono_literals;

/// Whisper keeps less of a prompt than this, and the vocabulary stands before it.
constexpr std::size_t kSaidBeforeChars = 1000;
/// A seam that no run heard across goes only where the speech stops this long: the gap before a consonant is shorter.
constexpr std::size_t kBlindSeamPause = tq_types::kSpeechSampleRate / 4;
/// Quiet is measured in blocks of 20 ms.
constexpr std::size_t kQuietBlock = tq_types::kSpeechSampleRate / 50;
/// Where the hearings that made a seam ran on past it, a hearing from this far before it, without a prompt, says
/// whether a sentence ended there: Whisper's choice goes with where its hearing starts, and from further back it ran
/// sentences together, or ended one where the speaker only paused, as often as the hearings that made the seam.
constexpr std::size_t kSeamCheckLead = 16 * tq_types::kSpeechSampleRate / 10;
/// And hears this far after it, enough for the words that begin the next sentence.
constexpr std::size_t kSeamCheckAfter = 5 * tq_types::kSpeechSampleRate / 2;
/// A run hears the last settled stretch again before what follows it, where both together are no longer than this
/// many windows: Whisper's choice of where a sentence ends goes with how much it heard before, and from a sentence's
/// start, told the text before as its prompt, it ran the sentences after it together three times as often.
constexpr std::size_t kMostHeardWithTheLastStretch = 2;
/// While another stream's stopped run goes on, a pause looks this often whether it has ended.
constexpr auto kGivingWayLook = 50ms;

std::uint64_t ms_of(std::size_t samples) { return samples * 1000 / tq_types::kSpeechSampleRate; }

/// The settled text's end, from a word's start, which is also a character's. After a blind seam, without the stop
/// that Whisper put where the hearing before it ended.
std::string said_before(std::string_view settled_text, bool after_blind_seam) {
  if (after_blind_seam) settled_text = without_final_stop(settled_text);
  if (settled_text.size() <= kSaidBeforeChars) return std::string(settled_text);
  std::string_view end = settled_text.substr(settled_text.size() - kSaidBeforeChars);
  if (const auto space = end.find(' '); space != std::string_view::npos) end.remove_prefix(space + 1);
  return std::string(end);
}

std::optional<std::string> also(std::optional<std::string> cut_short, std::string more) {
  return cut_short ? std::format("{} {}", *cut_short, more) : std::move(more);
}

}  // namespace

struct TakeStream::Run {
  /// The take's samples that it hears.
  std::size_t from = 0, to = 0;
  /// It hears across a seam for the sentence's end there, and no stretch.
  bool checks_a_seam = false;
  /// It was told what was said before it, and heard from the settled point.
  bool is_prompted = false;
  /// The text of the last settled stretch, where it heard that stretch again first.
  std::optional<std::string> last_stretch_text;
  bool must_finish = false;
  bool is_stopped = false;
  std::stop_source stop;
  /// Set when it ends.
  std::optional<CommandResult<Transcript>> outcome;
};

struct TakeStream::State {
  /// What a run from the settled point heard, up to the take's sample `to`.
  struct Hearing {
    std::size_t to = 0;
    std::string text;
    /// Its sentence ends count for other hearings: it heard the last stretch's end as that settled.
    bool lends_sentence_ends = true;
  };
  /// Speech from just before a seam that the hearings which made it ran on past, and where the seam stands in the
  /// settled text.
  struct SeamCheck {
    tq_audio::Samples speech;
    std::size_t at = 0;
  };

  std::mutex mutex;
  std::condition_variable_any changed;
  /// Grows with every change, for a waiter to see that one came.
  std::uint64_t changes = 0;
  bool is_wanted = false;
  std::shared_ptr<Run> current;
  std::vector<std::shared_ptr<Run>> stopped;
  /// How many runs have yet to end, stopped or not.
  int running = 0;
  bool is_finishing = false;
  bool is_let_go = false;

  /// The take's samples from `settled` on.
  tq_audio::Samples unsettled;
  std::size_t settled = 0;
  std::string settled_text;
  std::string engine_id;
  std::optional<std::string> language;
  /// The longest last.
  std::vector<Hearing> hearings;
  /// What the run that settled the last seam heard after it, which it heard across.
  std::string after_seam;
  /// No run heard across the last seam.
  bool seam_is_blind = false;
  /// A run from the last seam, told what was said before it, left out what the hearing across the seam heard after
  /// it: the rest from there are heard without that prompt.
  bool hears_without_prompt = false;
  /// The last of the settled audio, for a hearing from before the seam.
  tq_audio::Samples settled_end;
  /// The last such seam, until a hearing from before it was had.
  std::optional<SeamCheck> seam_check;
  /// What a run hears again before the unsettled speech: the last settled stretch, and the text said before it.
  struct LastStretch {
    tq_audio::Samples speech;
    std::string text;
    std::string said_before;
  };
  /// The audio of the last settled stretch, and where its text begins in the settled text.
  tq_audio::Samples last_stretch;
  std::size_t last_stretch_at = 0;
  /// A run heard the last stretch otherwise than it settled: the rest from the seam are heard without it.
  bool hears_without_last_stretch = false;
  /// Samples that were never heard.
  std::size_t lost = 0;
  RoomLevel room;

  std::size_t end() const { return settled + unsettled.size(); }

  void note_change() {
    ++changes;
    changed.notify_all();
  }

  /// What is before `to` is settled, or lost.
  void move_settled_to(std::size_t to) {
    const std::size_t moved = to - settled;
    settled_end.append_range(std::span(unsettled).first(moved).last(std::min(moved, kSeamCheckLead)));
    if (settled_end.size() > kSeamCheckLead)
      settled_end.erase(settled_end.begin(), settled_end.end() - static_cast<std::ptrdiff_t>(kSeamCheckLead));
    last_stretch.assign(unsettled.begin(), unsettled.begin() + static_cast<std::ptrdiff_t>(moved));
    unsettled.erase(unsettled.begin(), unsettled.begin() + static_cast<std::ptrdiff_t>(moved));
    settled = to;
    hears_without_prompt = false;
    hears_without_last_stretch = false;
  }

  /// Where the text runs on at the seam just settled, the speech from just before it to `to`, or less, for a hearing
  /// of whether a sentence ended there: unless the engine writes no sentence's end, as `heard_to_the_seam` shows.
  void check_seam_unless_marked(std::size_t to, std::string_view heard_to_the_seam) {
    if (settled_end.empty() || heard_to_the_seam.find_first_of(".?!") == std::string_view::npos ||
        !runs_on(settled_text, after_seam)) {
      return;
    }
    SeamCheck check{.speech = settled_end, .at = settled_text.size()};
    const std::size_t after = std::min(to, settled + kSeamCheckAfter) - settled;
    check.speech.append_range(std::span(unsettled).first(after));
    seam_check = std::move(check);
  }

  /// A sentence's end that `heard`, a hearing across the seam that stands at `at` in the settled text, has there: the
  /// stop goes in, and what follows it begins with a capital.
  void take_sentence_end_heard_at(std::size_t at, std::string_view heard) {
    std::string_view before = std::string_view(settled_text).substr(0, at);
    const std::string_view settled_after = tq_base::trim(std::string_view(settled_text).substr(at));
    const std::string after = settled_after.empty() ? after_seam : std::format("{} {}", settled_after, after_seam);
    const auto stop = sentence_end_between(before, after, heard);
    if (!stop) return;
    tq_base::log::debug("tq_desktop::take_stream", "a sentence ended at the seam", {{"at", at}});
    // The stop takes the place of a comma there.
    before = tq_base::trim_end(before);
    if (before.ends_with(',')) before.remove_suffix(1);
    if (settled_after.empty()) {
      settled_text = std::string(before) + *stop;
      after_seam = with_capital(after_seam);
      for (Hearing& hearing : hearings) hearing.text = with_capital(hearing.text);
      return;
    }
    settled_text = std::format("{}{} {}", before, *stop, with_capital(settled_after));
  }

  void settle(std::size_t to, std::string_view text, bool leaves_a_blind_seam = false) {
    const std::string before =
        std::exchange(settled_text, joined_at_seam(settled_text, text, after_seam, seam_is_blind));
    last_stretch_at = stretch_start(before, settled_text);
    seam_is_blind = leaves_a_blind_seam;
    tq_base::log::debug(
        "tq_desktop::take_stream", "settled",
        {{"to_ms", ms_of(to)}, {"words", tq_base::split_whitespace(text).size()}, {"blind", leaves_a_blind_seam}});
    move_settled_to(to);
  }

  /// Where the text after `before` begins in `joined`, which the join may have changed from the end of `before`'s last
  /// word on.
  static std::size_t stretch_start(std::string_view before, std::string_view joined) {
    const auto differs = std::ranges::mismatch(before, joined).in2 - joined.begin();
    const auto same = static_cast<std::size_t>(differs);
    if (same == before.size()) return same;
    const auto space = joined.rfind(' ', same);
    return space == std::string_view::npos ? 0 : space + 1;
  }

  /// The last settled stretch for a run that hears `unsettled` samples after it to hear again first, unless it heard
  /// it otherwise before, or both together would be too long.
  std::optional<LastStretch> last_stretch_to_hear_again(std::size_t unsettled_samples, std::size_t window) const {
    if (hears_without_last_stretch || last_stretch.empty() ||
        last_stretch.size() + unsettled_samples > kMostHeardWithTheLastStretch * window) {
      return std::nullopt;
    }
    const std::string_view text(settled_text);
    return LastStretch{.speech = last_stretch,
                       .text = std::string(tq_base::trim(text.substr(last_stretch_at))),
                       .said_before = said_before(text.substr(0, last_stretch_at), false)};
  }

  /// What a hearing of the last settled stretch and of what followed it heard after the stretch; and whether it ended
  /// the stretch as it settled, a sentence's end or not. Where it ran on over a stop that settled, it put the sentence
  /// ends after it otherwise too, as in "the hill at the top. He sat down".
  struct HeardAfter {
    std::string text;
    bool ends_the_stretch_as_settled = true;
  };
  /// What `heard`, a hearing of the last settled stretch, whose text was `stretch`, and of what followed it, heard
  /// after the stretch: nothing where it heard the stretch otherwise. A sentence's end at the seam stays as settled,
  /// and one that it heard across the seam where the settled text runs on goes in, as a hearing's from before the seam
  /// does.
  std::optional<HeardAfter> take_last_stretch_hearing(std::string_view stretch, std::string_view heard) {
    const auto words = words_agreeing(stretch, heard);
    if (!words) {
      tq_base::log::debug("tq_desktop::take_stream", "a run heard the last stretch otherwise");
      return std::nullopt;
    }
    auto [first, rest] = split_after_words(heard, *words);
    if (ends_a_sentence(first) && !ends_a_sentence(settled_text))
      take_sentence_end_heard_at(settled_text.size(), heard);
    const bool ends_a_sentence_at_the_seam = ends_a_sentence(settled_text);
    return HeardAfter{.text = ends_a_sentence_at_the_seam ? with_capital(rest) : std::move(rest),
                      .ends_the_stretch_as_settled = ends_a_sentence(first) == ends_a_sentence_at_the_seam};
  }

  /// Until a run heard a window, the take is heard whole at each pause: a seam would cut what Whisper writes as one
  /// form across a pause, such as a phone number.
  bool may_settle(std::size_t window) const {
    return !settled_text.empty() || (!hearings.empty() && hearings.back().to - settled >= window);
  }

  /// What a run from the settled point heard up to the take's sample `to`, begun as the run that heard across the seam
  /// heard it, unless, `is_prompted` with the text before, it says that a sentence ended there after all, and with the
  /// sentence ends that another hearing had. Its own count for others where it `lends_sentence_ends`.
  void hear_from_seam(std::size_t to, std::string_view text, bool is_prompted, bool lends_sentence_ends) {
    if (is_prompted && ends_a_sentence_after_all(settled_text, text, after_seam)) {
      settled_text += '.';
      after_seam = with_capital(after_seam);
      for (Hearing& hearing : hearings) hearing.text = with_capital(hearing.text);
    }
    hearings.push_back({to, with_sentence_ends_heard(as_heard_across(text, after_seam)), lends_sentence_ends});
  }

  /// `text`, heard from the settled point, with the sentence ends that another hearing of the same speech had.
  std::string with_sentence_ends_heard(std::string text) const {
    text = with_sentence_ends_of(text, after_seam);
    for (const Hearing& hearing : hearings) {
      if (hearing.lends_sentence_ends) text = with_sentence_ends_of(text, hearing.text);
    }
    return text;
  }

  /// Settles up to where the latest hearing agrees with an earlier one that heard `shortest` or more past the settled
  /// point, with the latest's words: at the latest such place where the latest hearing ended a sentence, unless that
  /// leaves more than `most_left` unsettled, or else at the latest such place, where the earlier one heard
  /// `inside_a_sentence` or more, or the latest half as much again. Whether it settled.
  bool settle_where_hearings_agree(std::size_t shortest, std::size_t inside_a_sentence, std::size_t most_left) {
    if (hearings.empty()) return false;
    const Hearing latest = hearings.back();
    struct Place {
      Hearing earlier;
      std::size_t words = 0;
    };
    std::optional<Place> latest_place, sentence_end;
    for (auto earlier = hearings.rbegin() + 1; earlier != hearings.rend() && !sentence_end; ++earlier) {
      if (earlier->to - settled < shortest) break;
      const auto words = words_agreeing(earlier->text, latest.text);
      if (!words) continue;
      if (!latest_place) latest_place = Place{*earlier, *words};
      if (ends_a_sentence_after(latest.text, *words)) sentence_end = Place{*earlier, *words};
    }
    const bool leaves_little = sentence_end && latest.to - sentence_end->earlier.to <= most_left;
    const bool may_go_inside = latest_place && (latest_place->earlier.to - settled >= inside_a_sentence ||
                                                latest.to - settled >= inside_a_sentence * 3 / 2);
    const std::optional<Place> place = leaves_little || !may_go_inside ? sentence_end : latest_place;
    if (!place) return false;
    auto [agreed, rest] = split_after_words(latest.text, place->words);
    settle(place->earlier.to, agreed);
    // What the latest run heard after the seam is a hearing from there on.
    after_seam = rest;
    hearings = {{latest.to, std::move(rest)}};
    check_seam_unless_marked(latest.to, place->earlier.text);
    return true;
  }

  /// Whether the take's sample `at` stands in a pause of `kBlindSeamPause` or more, however softly the take is said.
  bool is_in_a_pause(std::size_t at) const {
    const float softest = room.softest_word_rms();
    const auto is_quiet_from = [&](std::size_t from) {
      return is_quiet(std::span(unsettled).subspan(from - settled, kQuietBlock), tq_types::kSpeechSampleRate, softest);
    };
    std::size_t quiet = 0;
    for (std::size_t from = at;
         quiet < kBlindSeamPause && from >= settled + kQuietBlock && is_quiet_from(from - kQuietBlock);
         from -= kQuietBlock) {
      quiet += kQuietBlock;
    }
    for (std::size_t from = at; quiet < kBlindSeamPause && from + kQuietBlock <= end() && is_quiet_from(from);
         from += kQuietBlock) {
      quiet += kQuietBlock;
    }
    return quiet >= kBlindSeamPause;
  }

  /// The latest hearing that ends in a pause, where a seam that no run heard across cuts no word.
  const Hearing* latest_ending_in_a_pause() const {
    for (auto hearing = hearings.rbegin(); hearing != hearings.rend(); ++hearing) {
      if (is_in_a_pause(hearing->to)) return &*hearing;
    }
    return nullptr;
  }

  /// Settles what the latest hearing that ends in a pause heard, up to its end.
  void settle_latest_hearing_in_a_pause() {
    const Hearing* found = latest_ending_in_a_pause();
    if (!found) return;
    const Hearing hearing = *found;
    settle(hearing.to, hearing.text, true);
    hearings.clear();
    after_seam.clear();
  }

  /// Where more than `most` is unsettled, the hearing after whose end the release hears the rest: the latest that ends
  /// in a pause. Whisper takes longer the more it hears beyond its shortest window.
  const Hearing* hearing_to_follow(std::size_t most) const {
    return end() - settled <= most ? nullptr : latest_ending_in_a_pause();
  }

  /// Nothing after the take's sample `from` that could be a word, however softly said.
  bool is_quiet_after(std::size_t from) const {
    return !holds_a_word(std::span(unsettled).subspan(from - settled), tq_types::kSpeechSampleRate,
                         room.softest_word_rms());
  }
};

TakeStream::TakeStream(Transcribe transcribe, GivingWay giving_way, TakeStreamSizes sizes)
    : transcribe_(std::move(transcribe)),
      giving_way_(std::move(giving_way)),
      sizes_(sizes),
      state_(std::make_shared<State>()),
      coordinator_(std::bind_front(&TakeStream::coordinate, this)) {}

TakeStream::~TakeStream() {
  cancel();
  coordinator_ = {};
}

void TakeStream::append(std::span<const float> speech) {
  const std::scoped_lock lock(state_->mutex);
  State& state = *state_;
  state.unsettled.append_range(speech);
  state.room.hear(speech);
  if (state.unsettled.size() <= sizes_.most_unsettled) return;
  // Far behind: the oldest goes unheard, and what was heard of it with it.
  const std::size_t dropped = state.unsettled.size() - sizes_.most_unsettled;
  state.lost += dropped;
  state.move_settled_to(state.settled + dropped);
  state.settled_end.clear();
  state.last_stretch.clear();
  state.seam_check.reset();
  state.hearings.clear();
  state.after_seam.clear();
}

void TakeStream::lost(std::size_t samples) {
  const std::scoped_lock lock(state_->mutex);
  state_->lost += samples;
}

void TakeStream::heard_pause() {
  const std::scoped_lock lock(state_->mutex);
  if (state_->is_finishing) return;
  state_->is_wanted = true;
  state_->note_change();
}

void TakeStream::coordinate(const std::stop_token& stop) {
  // Joined here, where no run is, so that none has to join itself.
  std::vector<std::pair<std::shared_ptr<Run>, std::jthread>> workers;
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  while (true) {
    if (state.current && state.current->outcome) {
      const auto ended = std::exchange(state.current, nullptr);
      if (ended->checks_a_seam) {
        // Only one that was stopped is had again.
        if (state.seam_check && state.seam_check->at == ended->from) {
          if (*ended->outcome) state.take_sentence_end_heard_at(state.seam_check->at, (*ended->outcome)->result.text);
          state.seam_check.reset();
        }
      } else if (*ended->outcome && ended->from == state.settled) {
        // A failed run leaves its stretch to the next; one that began before a loss heard what is gone.
        const Transcript& heard = **ended->outcome;
        if (state.engine_id.empty()) {
          state.engine_id = heard.engine_id;
          state.language = heard.result.detected_language;
        }
        std::optional<State::HeardAfter> text = State::HeardAfter{heard.result.text};
        if (ended->last_stretch_text) text = state.take_last_stretch_hearing(*ended->last_stretch_text, text->text);
        if (!text) {
          state.hears_without_last_stretch = true;
          state.is_wanted = true;
        } else if (ended->is_prompted && leaves_out_what_followed(text->text, state.after_seam)) {
          tq_base::log::debug("tq_desktop::take_stream", "a run left out what followed the seam",
                              {{"from_ms", ms_of(ended->from)}, {"to_ms", ms_of(ended->to)}});
          state.hears_without_prompt = true;
          state.is_wanted = true;
        } else {
          std::erase_if(state.hearings, [&](const auto& hearing) { return hearing.to >= ended->to; });
          state.hear_from_seam(ended->to, text->text, ended->is_prompted, text->ends_the_stretch_as_settled);
          try_settle(state);
        }
      }
    }
    std::erase_if(state.stopped, [](const auto& run) { return run->outcome.has_value(); });

    bool waits_for_others = false;
    if (state.is_wanted && !state.is_finishing) {
      if (state.current && !state.current->must_finish && giving_way_->load() == 0)
        stop_run(state, std::exchange(state.current, nullptr));
      // Another take's stopped runs end first, or each take would add one to them.
      waits_for_others = giving_way_->load() > static_cast<int>(state.stopped.size());
      if (!state.current && !waits_for_others) start_run(state, workers);
    }
    // A seam is heard again only while no stretch waits to be heard.
    if (!state.current && !state.is_wanted && !state.is_finishing && state.seam_check) {
      waits_for_others = giving_way_->load() > static_cast<int>(state.stopped.size());
      if (!waits_for_others) start_seam_check(state, workers);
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
    const auto has_changed = [&] { return state.changes != seen; };
    if (waits_for_others)
      state.changed.wait_for(lock, stop, kGivingWayLook, has_changed);
    else
      state.changed.wait(lock, stop, has_changed);
  }
}

void TakeStream::start_run(State& state, std::vector<std::pair<std::shared_ptr<Run>, std::jthread>>& workers) {
  state.is_wanted = false;
  auto run = std::make_shared<Run>();
  run->from = state.settled;
  run->to = state.end();
  if (run->to == run->from) return;
  run->must_finish = run->to - run->from >= sizes_.window;
  if (auto again = state.last_stretch_to_hear_again(state.unsettled.size(), sizes_.window)) {
    run->last_stretch_text = std::move(again->text);
    again->speech.append_range(state.unsettled);
    launch(state, workers, std::move(run), std::move(again->speech),
           state.hears_without_prompt ? "" : std::move(again->said_before));
    return;
  }
  std::string before = state.hears_without_prompt ? "" : said_before(state.settled_text, state.seam_is_blind);
  run->is_prompted = !before.empty();
  launch(state, workers, std::move(run), state.unsettled, std::move(before));
}

void TakeStream::start_seam_check(State& state, std::vector<std::pair<std::shared_ptr<Run>, std::jthread>>& workers) {
  auto run = std::make_shared<Run>();
  // Which seam it hears, for the log and for its end.
  run->from = run->to = state.seam_check->at;
  run->checks_a_seam = true;
  // Without a prompt: told the text before, Whisper goes on as that text does.
  launch(state, workers, std::move(run), state.seam_check->speech, "");
}

void TakeStream::launch(State& state, std::vector<std::pair<std::shared_ptr<Run>, std::jthread>>& workers,
                        std::shared_ptr<Run> run, tq_audio::Samples speech, std::string before) {
  ++state.running;
  state.current = run;
  workers.emplace_back(run, std::jthread([transcribe = transcribe_, speech = std::move(speech),
                                          before = std::move(before), run, state = state_, giving_way = giving_way_] {
                         const auto started = tq_base::system_clock().instant();
                         const Stretch stretch{.speech = speech, .said_before = before, .goes_on = !before.empty()};
                         auto outcome = transcribe(stretch, run->stop.get_token());
                         const std::scoped_lock ending(state->mutex);
                         tq_base::log::debug("tq_desktop::take_stream", "run ended",
                                             {{"from_ms", ms_of(run->from)},
                                              {"to_ms", ms_of(run->to)},
                                              {"checks_a_seam", run->checks_a_seam},
                                              {"must_finish", run->must_finish},
                                              {"stopped", run->is_stopped},
                                              {"heard", outcome.has_value()},
                                              {"took_ms", tq_base::system_clock().elapsed_ms_since(started)}});
                         run->outcome = std::move(outcome);
                         --state->running;
                         if (run->is_stopped) --*giving_way;
                         state->note_change();
                       }));
}

void TakeStream::stop_run(State& state, std::shared_ptr<Run> run) {
  if (!run || run->outcome) return;
  run->is_stopped = true;
  ++*giving_way_;
  run->stop.request_stop();
  state.stopped.push_back(std::move(run));
}

void TakeStream::try_settle(State& state) {
  if (state.hearings.empty() || !state.may_settle(sizes_.window)) return;
  // Too short a stretch would make a seam at every pause, each with less for Whisper to go on. Told a prompt that ends
  // inside a sentence, Whisper mostly runs the sentences after it together, so a seam goes inside one only where the
  // stretch grows long.
  state.settle_where_hearings_agree(sizes_.window / 4, sizes_.window, sizes_.window);
  // Where no two runs agreed for long, or where Whisper fell so far behind the speech that hearing each stretch twice
  // would leave it further behind at every run, until the oldest went unheard.
  if (state.end() - state.settled >= 3 * sizes_.window) state.settle_latest_hearing_in_a_pause();
}

CommandResult<TakeStream::Heard> TakeStream::finish() {
  State& state = *state_;
  const auto started = tq_base::system_clock().instant();
  std::unique_lock lock(state.mutex);
  state.is_finishing = true;
  state.is_wanted = false;
  state.note_change();
  // The coordinator keeps what a run that ended heard. Only a run that heard up to the quiet at the end is waited for:
  // the rest after the last seam costs one run, and waiting for any other run would add what is left of it.
  state.changed.wait(lock, [&] { return !state.current || !state.current->outcome; });
  if (state.current && !state.current->checks_a_seam && state.is_quiet_after(state.current->to))
    state.changed.wait(lock, [&] { return !state.current; });
  stop_run(state, std::exchange(state.current, nullptr));
  state.note_change();
  // A seam that the take left unheard again, as a machine too busy for it does, stays so: the release hears only its
  // own last seam again, which would add a hearing to a busy machine's release.
  state.seam_check.reset();
  // No later run comes to make the last seam longer, so it goes where two hearings agree, however short the stretch:
  // where a sentence ended, unless more than a window of the latest hearing follows it.
  if (state.may_settle(sizes_.window)) state.settle_where_hearings_agree(0, 0, sizes_.window);

  // No run comes after the release to hear a seam where the text runs on from just before it, so that hearing goes on
  // beside the tail's, and its sentence's end goes in before the tail joins the text.
  std::optional<State::SeamCheck> seam_check = std::exchange(state.seam_check, std::nullopt);
  std::optional<CommandResult<Transcript>> seam_heard;
  std::jthread seam_hearing;
  if (seam_check) {
    seam_hearing = std::jthread([&] { seam_heard = transcribe_({.speech = seam_check->speech, .goes_on = true}, {}); });
  }
  const auto take_in_seam_check = [&] {
    if (!seam_check) return;
    lock.unlock();
    seam_hearing.join();
    lock.lock();
    if (*seam_heard) state.take_sentence_end_heard_at(seam_check->at, (*seam_heard)->result.text);
    seam_check.reset();
  };

  Heard heard{.engine_id = state.engine_id, .language = state.language};
  if (state.lost > 0) {
    heard.cut_short = std::format("The speech engine fell behind, so {} s of the dictation were not heard.",
                                  (ms_of(state.lost) + 500) / 1000);
  }
  const bool is_heard_whole = !state.hearings.empty() && state.is_quiet_after(state.hearings.back().to);
  // Whisper may drop the last word before a seam that no run heard across, so only where the tail from the settled
  // point would be more than Whisper hears at once, which would cost it twice.
  const State::Hearing* followed = state.hearing_to_follow(4 * sizes_.window);
  const std::size_t from = followed ? followed->to : state.settled;
  tq_base::log::debug("tq_desktop::take_stream", "finished",
                      {{"settled_ms", ms_of(state.settled)},
                       {"tail_ms", ms_of(state.end() - from)},
                       {"whole", is_heard_whole},
                       {"waited_ms", tq_base::system_clock().elapsed_ms_since(started)}});
  if (is_heard_whole || state.is_quiet_after(state.settled)) {
    take_in_seam_check();
    heard.text = state.settled_text;
    if (is_heard_whole)
      heard.text = joined_at_seam(heard.text, state.hearings.back().text, state.after_seam, state.seam_is_blind);
    return heard;
  }

  // From the settled point, a word that the last seam cut is left out as the run that heard across it says; from a
  // hearing's end, that hearing's text comes first. The seam's hearing may yet change the case of what follows it.
  const bool follows_a_hearing = followed != nullptr;
  const std::size_t followed_to = from;
  const auto text_up_to_the_tail = [&] {
    if (!follows_a_hearing) return state.settled_text;
    // No run changes the hearings once the release began.
    const auto hearing = std::ranges::find(state.hearings, followed_to, &State::Hearing::to);
    if (hearing == state.hearings.end()) return state.settled_text;
    return joined_at_seam(state.settled_text, hearing->text, state.after_seam, state.seam_is_blind);
  };
  const bool last_seam_is_blind = state.seam_is_blind;
  const bool tail_seam_is_blind = follows_a_hearing || last_seam_is_blind;
  const tq_audio::Samples tail(state.unsettled.begin() + static_cast<std::ptrdiff_t>(from - state.settled),
                               state.unsettled.end());
  const bool hears_without_prompt = state.hears_without_prompt && !follows_a_hearing;
  const std::string before = hears_without_prompt ? "" : said_before(text_up_to_the_tail(), tail_seam_is_blind);
  const std::string heard_across_before = follows_a_hearing ? "" : state.after_seam;
  auto again = follows_a_hearing ? std::nullopt : state.last_stretch_to_hear_again(tail.size(), sizes_.window);
  lock.unlock();
  std::optional<CommandResult<Transcript>> rest;
  if (again) {
    again->speech.append_range(tail);
    const std::string_view told = hears_without_prompt ? "" : again->said_before;
    const Stretch stretch{.speech = again->speech, .said_before = told, .goes_on = !told.empty()};
    auto heard_again = transcribe_(stretch, {});
    lock.lock();
    take_in_seam_check();
    const auto after =
        heard_again ? state.take_last_stretch_hearing(again->text, heard_again->result.text) : std::nullopt;
    lock.unlock();
    if (after) {
      heard_again->result.text = std::move(after->text);
      rest = std::move(heard_again);
    }
  }
  if (!rest) {
    rest = transcribe_({.speech = tail, .said_before = before, .goes_on = !before.empty()}, {});
    if (*rest && !before.empty() && leaves_out_what_followed((*rest)->result.text, heard_across_before))
      rest = transcribe_({.speech = tail}, {});
  }
  lock.lock();
  take_in_seam_check();
  heard.text = text_up_to_the_tail();
  const std::string after_seam = state.after_seam;
  const std::string heard_across = follows_a_hearing ? "" : after_seam;
  if (!*rest) {
    // The words up to the last pause were heard.
    if (!follows_a_hearing && !state.hearings.empty())
      heard.text = joined_at_seam(heard.text, state.hearings.back().text, after_seam, last_seam_is_blind);
    if (tq_base::is_blank(heard.text)) return std::unexpected(rest->error());
    heard.is_missing_its_end = true;
    heard.cut_short = also(std::move(heard.cut_short),
                           std::format("The end of the dictation could not be transcribed, so it is missing: {}",
                                       rest->error().message()));
    return heard;
  }
  if (heard.engine_id.empty()) {
    heard.engine_id = (*rest)->engine_id;
    heard.language = (*rest)->result.detected_language;
  }
  std::string tail_text = as_heard_across((*rest)->result.text, heard_across);
  if (!follows_a_hearing) tail_text = state.with_sentence_ends_heard(std::move(tail_text));
  heard.text = joined_at_seam(heard.text, tail_text, heard_across, tail_seam_is_blind);
  return heard;
}

void TakeStream::cancel() {
  const std::scoped_lock lock(state_->mutex);
  state_->is_finishing = true;
  state_->is_wanted = false;
  stop_run(*state_, std::exchange(state_->current, nullptr));
  state_->note_change();
}

bool TakeStream::is_running() const {
  const std::scoped_lock lock(state_->mutex);
  // A run that ended is done once its hearing is taken in; one that a pause asked for, once it has run.
  return state_->running > 0 || state_->current || (!state_->is_finishing && (state_->is_wanted || state_->seam_check));
}

void TakeStream::let_go() {
  cancel();
  {
    const std::scoped_lock lock(state_->mutex);
    state_->is_let_go = true;
  }
  coordinator_ = {};
}

}  // namespace tq_desktop
