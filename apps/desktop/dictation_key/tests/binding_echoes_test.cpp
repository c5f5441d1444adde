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

TEST(BindingEchoes, PassesOverEachToldKeyOnceInItsOrderAndForgetsTheLate) {
  BindingEchoes echoes;
  const auto start = BindingEchoes::Clock::time_point{};
  // Released and pressed again before the release's process got through.
  echoes.expect(Release, start);
  echoes.expect(Press, start + 5ms);
  EXPECT_TRUE(echoes.is_echo(Press, start + 8ms));
  EXPECT_FALSE(echoes.is_echo(Press, start + 9ms));
  EXPECT_TRUE(echoes.is_echo(Release, start + 10ms));
  EXPECT_FALSE(echoes.is_echo(Release, start + 11ms));
  // A command that never reached us leaves no echo to swallow a later key of someone's.
  echoes.expect(Toggle, start);
  EXPECT_FALSE(echoes.is_echo(Toggle, start + BindingEchoes::kEchoWait + 1ms));
}

}  // namespace
}  // namespace tq_dictation_key
