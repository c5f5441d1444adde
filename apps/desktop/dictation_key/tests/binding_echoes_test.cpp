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

struct Arrival {
  BindingEchoes::Way way;
  DictationKey key;
  std::chrono::milliseconds at;
  bool counts;
};

void expect_counted(BindingEchoes& echoes, std::initializer_list<Arrival> arrivals) {
  for (const auto& [way, key, at, counts] : arrivals) {
    EXPECT_EQ(!echoes.is_echo(way, key, BindingEchoes::Clock::time_point{} + at), counts)
        << (way == BindingEchoes::Way::Told ? "told " : "brought ") << static_cast<int>(key) << " at " << at;
  }
}

using enum BindingEchoes::Way;

TEST(BindingEchoes, CountsEachKeyOnceWhicheverWayItComesFirst) {
  BindingEchoes echoes;
  echoes.hear_compositor_tell();
  expect_counted(echoes, {
                             // A double tap on a busy machine, as it reached us: the second press's process got through
                             // before the compositor's word of it, whose copy must not stop the latched dictation.
                             {Told, Press, 0ms, true},
                             {Told, Release, 1ms, true},
                             {Brought, Press, 8ms, false},
                             {Brought, Press, 9ms, true},
                             {Brought, Release, 10ms, false},
                             {Brought, Release, 15ms, true},
                             {Told, Press, 20ms, false},
                             {Told, Release, 21ms, false},
                             // Nothing is left over to swallow the next tap.
                             {Told, Press, 900ms, true},
                             {Brought, Press, 905ms, false},
                         });
}

TEST(BindingEchoes, ForgetsAnEchoThatNeverCame) {
  BindingEchoes echoes;
  echoes.hear_compositor_tell();
  const auto late = BindingEchoes::kEchoWait + 1ms;
  expect_counted(echoes, {
                             {Told, Toggle, 0ms, true},
                             {Brought, Toggle, late, true},
                             {Told, Toggle, 2 * late, true},
                         });
}

TEST(BindingEchoes, CountsEveryBroughtKeyWhereTheCompositorTellsNothing) {
  BindingEchoes echoes;
  expect_counted(echoes, {{Brought, Press, 0ms, true}, {Brought, Press, 1ms, true}, {Brought, Release, 2ms, true}});
}

}  // namespace
}  // namespace tq_dictation_key
