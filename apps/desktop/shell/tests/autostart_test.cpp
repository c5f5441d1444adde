#include "shell/autostart.hpp"

#include <gmock/gmock.h>

#include "tq_base/process.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_desktop {
namespace {

using tq_test::must;

TEST(XdgAutostart, WritesAnEntryThatStartsTheProgramWhateverItsPath) {
  const tq_test::TempDir dir;
  const tq_test::ScopedVariable config("XDG_CONFIG_HOME", dir.path().string());
  const auto started = dir / "started";
  XdgAutostart autostart(dir.write_script("my $apps \"here\"/Quelvo", "echo \"$@\" > " + started.string()));
  EXPECT_FALSE(must(autostart.set_enabled(false)));
  EXPECT_TRUE(must(autostart.set_enabled(true)));
  EXPECT_TRUE(must(autostart.is_enabled()));

  const auto launcher =
      must(tq_base::ChildProcess::spawn({"gio", {"launch", dir / "autostart/app.quelvo.desktop.desktop"}}));
  EXPECT_TRUE(tq_test::eventually([&] { return tq_base::read_file(started).value_or("") == "--autostart\n"; }));

  EXPECT_FALSE(must(autostart.set_enabled(false)));
  EXPECT_FALSE(must(autostart.is_enabled()));
}

TEST(XdgAutostart, NamesTheStepThatFailed) {
  const tq_test::TempDir dir;
  const tq_test::ScopedVariable config("XDG_CONFIG_HOME", dir.write("a file", "").string());
  EXPECT_THAT(tq_test::error_text(XdgAutostart("Quelvo").set_enabled(true)),
              testing::HasSubstr("failed to write autostart entry"));
}

}  // namespace
}  // namespace tq_desktop
