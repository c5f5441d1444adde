#include <regex>

#include "testing/core_rig.hpp"

namespace tq_desktop {
namespace {

TEST(HubCommandLayer, NamesTheSameCommandsAndArgumentsAsTheDispatcher) {
  const std::string table =
      tq_test::must(tq_base::read_file(tq_test::checkout_path() / "apps/desktop/ui/src/api/commands.ts"));
  // Only the host and the test driver ask for the health.
  std::map<std::string, std::vector<std::string>> sent{{"get_health", {}}};
  const std::regex row(R"(\n  (\w+): (\[.*\]),)");
  for (std::sregex_iterator match(table.begin(), table.end(), row), end; match != end; ++match) {
    sent[match->str(1)] = tq_test::must(tq_base::from_json_text<std::vector<std::string>>(match->str(2)));
  }
  EXPECT_EQ(tq_base::to_json(sent).dump_pretty(),
            tq_base::to_json(CoreRig().core().dispatcher().signatures()).dump_pretty());
}

}  // namespace
}  // namespace tq_desktop
