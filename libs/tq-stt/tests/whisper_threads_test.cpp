#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <format>
#include <thread>

#include "openmp_settings.hpp"
#include "pinned_team.hpp"
#include "processor_share.hpp"
#include "scheduler_turns.hpp"
#include "step_threads.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/busy_cores.hpp"
#include "tq_test/check.hpp"
#include "tq_test/real_speech.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/trained_whisper_model.hpp"
#include "tq_test/whisper_model.hpp"
#include "whisper_library.hpp"

namespace {

using namespace tq_stt::local;
using tq_test::must;

TEST(WhisperThreads, AThreadACoreBesideOtherWorkEachKeptToItsCoreAndNoMoreThanTheCoresLeave) {
  const struct {
    int cores;
    double others_busy, others_runnable;
    WhisperThreads threads;
  } cases[] = {
      {1, 0, 0, {1, 1}},
      {1, 1, 3, {1, 1}},
      {0, 0, 0, {1, 1}},
      {4, 0, 0, {4, 4}},
      {4, 0.4, 1, {4, 4}},
      // A build's jobs, one to a core, or fewer.
      {4, 1, 1, {4, 4, true}},
      {4, 4, 4, {4, 4, true}},
      {4, 4, 4.4, {4, 4, true}},
      {15, 0, 0, {15, 15}},
      {15, 15, 15, {15, 15, true}},
      // More ready than cores: seven hearings of 15 threads each beside ours had them wait minutes.
      {4, 4, 6, {2, 2}},
      {15, 15, 105, {1, 1}},
      {15, 14, 20, {10, 10}},
  };
  for (const auto& [cores, others_busy, others_runnable, threads] : cases) {
    const auto chosen = whisper_threads_for(cores, others_busy, others_runnable);
    EXPECT_EQ(chosen, threads) << cores << " cores, " << others_busy << " busy, " << others_runnable
                               << " ready: " << chosen.encoder << ", " << chosen.decoder
                               << (chosen.pinned ? ", pinned" : "");
  }
}

// The first of this process: the load average would still say that the processors are free.
TEST(WhisperThreads, AFirstTakeIsMeasuredFromItsStart) {
  whisper_will_run();
  const tq_test::BusyCores busy;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Kept to cores, or fewer than the cores where the machine has more threads ready than cores.
  const auto threads = whisper_threads();
  EXPECT_TRUE(threads.pinned || threads.encoder < static_cast<int>(tq_test::BusyCores::allowed_cores().size()));
}

TEST(ProcessorShare, CountsTheAllowedProcessorsBusyTimeButNotIdleWaitingOrGuestTime) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  constexpr std::string_view kStat =
      "cpu  900 0 90 5000 10 0 9 1 0 0\n"
      "cpu0 100 1 10 900 5 2 3 4 50 6\n"
      "cpu1 200 0 20 800 5 0 0 0 0 0\n"
      "cpu11 7 0 0 0 0 0 0 0 0 0\n"
      "intr 123 4 5\n"
      "ctxt 999\n";
  const auto cpus = [](std::initializer_list<int> numbers) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : numbers) CPU_SET(cpu, &set);
    return set;
  };
  EXPECT_EQ(busy_seconds(kStat, cpus({0}), 100), 1.2);
  EXPECT_EQ(busy_seconds(kStat, cpus({0, 1}), 100), 3.4);
  // Not "cpu1" nor the sum of all.
  EXPECT_EQ(busy_seconds(kStat, cpus({11}), 100), 0.07);
  EXPECT_EQ(busy_seconds(kStat, cpus({0, 2}), 100), std::nullopt);
}

TEST(ProcessorShare, CountsTheMachinesThreadsReadyToRunBesideTheReader) {
  EXPECT_EQ(others_runnable("cpu  1 2 3 4 5 6 7 8 9 10\nctxt 999\nprocs_running 31\nprocs_blocked 2\n"), 30);
  EXPECT_EQ(others_runnable("procs_running 1\n"), 0);
  EXPECT_EQ(others_runnable("procs_running 0\n"), 0);
  EXPECT_EQ(others_runnable("ctxt 999\nprocs_blocked 31\n"), std::nullopt);
  EXPECT_EQ(others_runnable("procs_running many\n"), std::nullopt);
}

TEST(ProcessorShare, CountsAThreadReadyOnlyOnTheProcessorsGiven) {
  // A thread's stat line up to its processor, the 39th field, and two fields after it.
  const auto line = [](std::string_view name, char state, std::string_view processor) {
    std::string text = std::format("4242 ({}) {}", name, state);
    for (int field = 4; field < 39; ++field) text += " 0";
    return text + std::format(" {} 0 0\n", processor);
  };
  cpu_set_t first_four;
  CPU_ZERO(&first_four);
  for (int cpu = 0; cpu < 4; ++cpu) CPU_SET(cpu, &first_four);
  const struct {
    std::string stat;
    bool counted;
  } cases[] = {
      {line("sh", 'R', "3"), true},
      {line("sh", 'R', "4"), false},
      {line("sh", 'S', "0"), false},
      {line("sh", 'D', "0"), false},
      // A name that looks like the fields that follow it.
      {line("a) S 1 2 (b", 'R', "0"), true},
      {line("cc1plus", 'R', "x"), false},
      {"4242 (sh) R 1 2\n", false},
      {"", false},
  };
  for (const auto& [stat, counted] : cases) EXPECT_EQ(runnable_on(stat, first_four), counted) << stat;
}

TEST(ProcessorShare, SeesTheLoopsReadyOnTheProcessorsOfTheThreadThatAsks) {
  const auto cores = tq_test::BusyCores::allowed_cores();
  if (cores.size() < 2) GTEST_SKIP() << "one processor";
  const tq_test::BusyCores busy;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::jthread([&] {
    // Fewer processors than the machine has, so each thread is looked at.
    cpu_set_t half;
    CPU_ZERO(&half);
    for (std::size_t index = 0; index < cores.size() / 2; ++index) CPU_SET(cores[index], &half);
    ASSERT_EQ(sched_setaffinity(0, sizeof half, &half), 0);
    EXPECT_GE(must(read_others_runnable()), static_cast<int>(cores.size() / 2));
  }).join();
}

TEST(ProcessorShare, LeavesThisProcessOut) {
  const auto at = std::chrono::steady_clock::now();
  const ProcessorTimes before{.at = at, .busy_s = 10, .own_s = 1};
  EXPECT_DOUBLE_EQ(others_busy_processors(before, {at + std::chrono::seconds(2), 16, 3}), 2);
  // Our own threads ran on processors that we don't count: nothing is less than nothing.
  EXPECT_DOUBLE_EQ(others_busy_processors(before, {at + std::chrono::seconds(1), 10.5, 2}), 0);
  EXPECT_DOUBLE_EQ(others_busy_processors(before, before), 0);
}

TEST(ProcessorShare, SeesBusyLoopsOnTheAllowedProcessors) {
  const auto before = read_processor_times();
  ASSERT_TRUE(before);
  {
    const tq_test::BusyCores busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_GT(must(read_others_runnable()), 0);
  }
  const auto after = must(read_processor_times());
  // A loaded machine only adds to them.
  EXPECT_GE(others_busy_processors(*before, after), 0.6 * tq_test::BusyCores::allowed_cores().size());
}

/// The processors that each member of a team of `threads` led by this thread may run on, by member.
std::vector<cpu_set_t> team_affinities(int threads) {
  std::vector<cpu_set_t> affinities(static_cast<std::size_t>(threads));
  GOMP_parallel(
      [](void* data) {
        auto& seen = *static_cast<std::vector<cpu_set_t>*>(data);
        (void)sched_getaffinity(0, sizeof(cpu_set_t), &seen[static_cast<std::size_t>(omp_get_thread_num())]);
      },
      &affinities, static_cast<unsigned>(threads), 0);
  return affinities;
}

TEST(PinnedTeam, KeepsEachMemberOfTheTeamToAProcessorOfItsOwnAndLetsAllGoAfterwards) {
  std::jthread([] {
    const int processors = static_cast<int>(tq_test::BusyCores::allowed_cores().size());
    if (processors < 2) GTEST_SKIP() << "one processor";
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    for (int call = 0; call < 2; ++call) {
      {
        const PinnedTeam pinned(processors);
        cpu_set_t seen;
        CPU_ZERO(&seen);
        for (const auto& affinity : team_affinities(processors)) {
          EXPECT_EQ(CPU_COUNT(&affinity), 1);
          CPU_OR(&seen, &seen, &affinity);
        }
        EXPECT_TRUE(CPU_EQUAL(&seen, &allowed));
      }
      for (const auto& affinity : team_affinities(processors)) EXPECT_TRUE(CPU_EQUAL(&affinity, &allowed));
    }
  }).join();
}

/// On a thread of its own, whose niceness it raises, which can't be undone.
TEST(ShortSchedulerTurns, ShortensTheTurnsOfTheThreadAndOfThoseItStartsKeepsTheNicenessAndPutsTheTurnBack) {
  std::jthread([] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 3), 0);
    const auto before = ShortSchedulerTurns::current_ns();
    if (!before) GTEST_SKIP() << "the kernel tells no turn";
    std::optional<std::uint64_t> during, started;
    {
      const ShortSchedulerTurns turns;
      during = ShortSchedulerTurns::current_ns();
      std::jthread([&] { started = ShortSchedulerTurns::current_ns(); }).join();
    }
    EXPECT_LT(during, before);
    EXPECT_EQ(started, during);
    EXPECT_EQ(ShortSchedulerTurns::current_ns(), before);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 3);
  }).join();
}

/// A model that recites "One two three." whatever it hears, loaded, with a state and a second of sound for it.
struct RecitingWhisper {
  tq_test::TempDir folder;
  WhisperContext context = load(folder);
  WhisperState state = must(new_whisper_state(*context));
  std::vector<float> samples = std::vector(16'000, 0.1f);

  static WhisperContext load(const tq_test::TempDir& folder) {
    prepare_whisper_library();
    return must(
        load_whisper_model(folder.write("model.bin", tq_test::reciting_whisper_model("One two three.")), false));
  }
};

/// A whisper call with the decoder on fewer threads than the encoder: what the caller set up still runs, and all is
/// as it was afterwards, for each of two calls with the same parameters.
TEST(StepThreads, KeepsTheCallersCallbacksAndPutsAllBack) {
  const RecitingWhisper whisper;
  const auto& [folder, context, state, samples] = whisper;
  struct Seen {
    int encoders = 0, logits = 0;
  } seen;
  whisper_full_params parameters = run_parameters({samples, "en"}, false);
  parameters.encoder_begin_callback = [](whisper_context*, whisper_state*, void* seen) {
    ++static_cast<Seen*>(seen)->encoders;
    return true;
  };
  parameters.encoder_begin_callback_user_data = &seen;
  parameters.logits_filter_callback = [](whisper_context*, whisper_state*, const whisper_token_data*, int, float*,
                                         void* seen) { ++static_cast<Seen*>(seen)->logits; };
  parameters.logits_filter_callback_user_data = &seen;
  const whisper_full_params asked = parameters;
  const int most_threads = omp_get_max_threads();

  for (int call = 1; call <= 2; ++call) {
    {
      const StepThreads steps(parameters, {.encoder = 3, .decoder = 1});
      EXPECT_EQ(parameters.n_threads, 3);
      ASSERT_EQ(whisper_full_with_state(context.get(), state.get(), parameters, samples.data(),
                                        static_cast<int>(samples.size())),
                0);
    }
    EXPECT_EQ(whisper_full_get_segment_text_from_state(state.get(), 0), std::string(" One two three."));
    EXPECT_EQ(seen.encoders, call);
    EXPECT_GT(seen.logits, 3 * call - 1);
    EXPECT_EQ(parameters.encoder_begin_callback, asked.encoder_begin_callback);
    EXPECT_EQ(parameters.logits_filter_callback_user_data, &seen);
    EXPECT_EQ(omp_get_dynamic(), 0);
    EXPECT_EQ(omp_get_max_threads(), most_threads);
  }
}

/// Whether each member of the team keeps to one processor.
bool team_is_pinned(int threads) {
  return std::ranges::all_of(team_affinities(threads),
                             [](const cpu_set_t& affinity) { return CPU_COUNT(&affinity) == 1; });
}

/// whisper.cpp computes the spectrogram on threads of its own, which would all start on the first member's processor:
/// the team keeps to its processors from the encoder on, or from the start where the language is detected, since the
/// detection runs the encoder first. Afterwards all may run anywhere again.
TEST(StepThreads, KeepsEachThreadToAProcessorFromTheEncoderOnAndLetsAllGoAfterwards) {
  std::jthread([] {
    const int processors = static_cast<int>(tq_test::BusyCores::allowed_cores().size());
    if (processors < 2) GTEST_SKIP() << "one processor";
    const RecitingWhisper whisper;
    const auto& [folder, context, state, samples] = whisper;
    const WhisperThreads pinned{.encoder = processors, .decoder = processors, .pinned = true};
    {
      whisper_full_params parameters = run_parameters({samples, "auto"}, true);
      const StepThreads steps(parameters, pinned);
      EXPECT_TRUE(team_is_pinned(processors));
    }
    EXPECT_FALSE(team_is_pinned(processors));

    whisper_full_params parameters = run_parameters({samples, "en"}, false);
    struct Seen {
      int processors = 0;
      std::optional<bool> pinned_at_encoder;
    } seen{.processors = processors};
    parameters.encoder_begin_callback = [](whisper_context*, whisper_state*, void* seen) {
      auto& was = *static_cast<Seen*>(seen);
      was.pinned_at_encoder = team_is_pinned(was.processors);
      return true;
    };
    parameters.encoder_begin_callback_user_data = &seen;
    {
      const StepThreads steps(parameters, pinned);
      EXPECT_FALSE(team_is_pinned(processors));
      ASSERT_EQ(whisper_full_with_state(context.get(), state.get(), parameters, samples.data(),
                                        static_cast<int>(samples.size())),
                0);
    }
    EXPECT_EQ(seen.pinned_at_encoder, true);
    EXPECT_FALSE(team_is_pinned(processors));
  }).join();
}

/// The threads change beside busy loops, the words don't.
TEST(StepThreads, TheWordsOfARealModelAreTheSameBesideBusyCores) {
  const auto trained = tq_test::trained_whisper_model("openai/whisper-tiny.en");
  if (!trained) GTEST_SKIP() << trained.error();
  const EmbeddedWhisperProvider engine("whisper-tiny.en", *trained, false, std::make_shared<WhisperModelKeeper>());
  std::vector<std::pair<std::string, std::string>> heard;
  for (const auto& recording : tq_test::real_recordings()) {
    if (recording.seconds() > 3.5) continue;
    heard.emplace_back(must(engine.transcribe({recording.samples, "en"}, {})).text, "");
  }
  {
    const tq_test::BusyCores busy;
    // Long enough for the share to be measured, as while a take is spoken.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto threads = whisper_threads();
    ASSERT_TRUE(threads.pinned || threads.encoder < static_cast<int>(tq_test::BusyCores::allowed_cores().size()));
    std::size_t index = 0;
    for (const auto& recording : tq_test::real_recordings()) {
      if (recording.seconds() > 3.5) continue;
      heard[index++].second = must(engine.transcribe({recording.samples, "en"}, {})).text;
    }
  }
  for (const auto& [idle, busy] : heard) EXPECT_EQ(busy, idle);
}

}  // namespace
