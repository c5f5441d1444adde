#include "tq_dictation_key/binding_echoes.hpp"

#include <gtest/gtest.h>

namespace tq_dictation_key {
namespace {

using enum DictationKey;
using namespace std::chrono_literals;

TEST(BindingEchoes, FindsTheKeyInABindingsCommand) {
  const struct {
    std::string_view command;
    std::optional<DictationKey> key;
  } cases[] = {
      {"exec '/home/me/.local/bin/Quelvo' --dictation press", Press},
      {"exec Quelvo --dictation release", Release},
      // As the Personalization page writes the lines.
      {"exec \"/opt/quelvo/bin/Quelvo --dictation press\"", Press},
      {"exec \"'/home/a b/it'\\''s/start-quelvo' --dictation release\"", Release},
      {"exec \"Quelvo --dictation toggle\"; workspace 2", std::nullopt},
      {"exec Quelvo --dictation toggle; workspace 2", std::nullopt},
      {"exec Quelvo --dictation", std::nullopt},
      {"exec Quelvo --dictation hold", std::nullopt},
      {"exec firefox", std::nullopt},
      {"workspace 2", std::nullopt},
  };
  for (const auto& [command, key] : cases) EXPECT_EQ(key_of_binding_command(command), key) << command;
}

using enum BindingEchoes::Way;
using enum BindingEchoes::Verdict;
using Clock = BindingEchoes::Clock;

struct Arrival {
  BindingEchoes::Way way;
  DictationKey key;
  std::chrono::milliseconds at;
  BindingEchoes::Verdict verdict;
};

void expect_verdicts(BindingEchoes& echoes, std::initializer_list<Arrival> arrivals) {
  for (const auto& [way, key, at, verdict] : arrivals) {
    EXPECT_EQ(echoes.arrive(way, {.key = key}, Clock::time_point{} + at), verdict)
        << (way == Told ? "told " : "brought ") << static_cast<int>(key) << " at " << at;
    EXPECT_TRUE(echoes.overdue(Clock::time_point{} + at).empty()) << at;
  }
}

TEST(BindingEchoes, CountsEachKeyOnceInTheCompositorsOrderWhicheverCopyComesFirst) {
  BindingEchoes echoes;
  echoes.hear_compositor_tell();
  expect_verdicts(echoes, {
                              // A double tap on a busy machine, as it reached us: the second press's process got
                              // through before the first release's, and both before the compositor's word of them.
                              {Told, Press, 0ms, Counts},
                              {Brought, Press, 1ms, Echo},
                              {Brought, Press, 3ms, Waits},
                              {Brought, Release, 3ms, Waits},
                              {Told, Release, 9ms, Counts},
                              {Told, Press, 9ms, Counts},
                              {Told, Release, 10ms, Counts},
                              {Brought, Release, 14ms, Echo},
                              // Nothing is left over to swallow the next tap.
                              {Told, Press, 900ms, Counts},
                              {Brought, Press, 905ms, Echo},
                          });
}

TEST(BindingEchoes, ABroughtKeyThatTheCompositorNeverToldOfCountsAfterItsWait) {
  BindingEchoes echoes;
  echoes.hear_compositor_tell();
  EXPECT_EQ(echoes.arrive(Brought, {.key = Toggle, .sender_started = 7}, Clock::time_point{}), Waits);
  EXPECT_TRUE(echoes.overdue(Clock::time_point{} + BindingEchoes::kToldWait - 1ms).empty());
  const auto due = echoes.overdue(Clock::time_point{} + BindingEchoes::kToldWait);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due.front().sender_started, 7u);
  EXPECT_TRUE(echoes.overdue(Clock::time_point{} + 2 * BindingEchoes::kToldWait).empty());
  // Told after all, it had already counted.
  EXPECT_EQ(echoes.arrive(Told, {.key = Toggle}, Clock::time_point{} + 2 * BindingEchoes::kToldWait), Echo);
}

TEST(BindingEchoes, ForgetsAnEchoThatNeverCame) {
  BindingEchoes echoes;
  echoes.hear_compositor_tell();
  const auto late = BindingEchoes::kEchoWait + 1ms;
  expect_verdicts(echoes, {{Told, Toggle, 0ms, Counts}, {Told, Toggle, late, Counts}});
}

TEST(BindingEchoes, CountsEveryBroughtKeyWhereTheCompositorTellsNothing) {
  BindingEchoes echoes;
  expect_verdicts(echoes,
                  {{Brought, Press, 0ms, Counts}, {Brought, Press, 1ms, Counts}, {Brought, Release, 2ms, Counts}});
}

}  // namespace
}  // namespace tq_dictation_key
