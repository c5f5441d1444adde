#include "tq_base/host_system.hpp"

#include <format>

#include "tq_base/process.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_base {
namespace {

namespace fs = std::filesystem;
using tq_test::must;

/// A host system whose bubblewrap writes down what it was given and then runs the program from the host's folders,
/// as the real one would with them bound in place.
class HostSystem {
 public:
  HostSystem() {
    host_.write_script("usr/bin/bwrap", R"(printf '%s\n' "$@" >"$0.given"
while [ "$1" != -- ]; do shift; done
host=${0%/usr/bin/bwrap} program=$2
shift 2
case $program in /usr/* | /etc/*) program=$host$program ;; esac
exec "$program" "$@")");
    host_.write("etc/.keep", "");
    for (const char* name : {"usr/bin/only-on-host", "usr/games/env"})
      host_.write_script(name, std::format(R"(echo "{} $PWD $GIVEN $*"; exit 3)", name));
  }

  const fs::path& path() const { return host_.path(); }
  std::string given() const { return read_file(host_ / "usr/bin/bwrap.given").value_or(""); }

 private:
  tq_test::TempDir host_;
  tq_test::ScopedVariable variable_{"QUELVO_HOST_SYSTEM", host_.path().string()};
};

TEST(HostSystem, AUsersProgramIsSoughtAndRunWithTheHostsFolders) {
  const HostSystem host;
  const tq_test::TempDir work;
  struct Case {
    const char* program;
    const char* found;
  };
  // The root has /usr/bin/env as well, and it must not win.
  for (const auto [program, found] : {Case{"only-on-host", "/usr/bin/only-on-host"}, Case{"env", "/usr/games/env"}}) {
    SCOPED_TRACE(program);
    const auto ran = must(run_process({.program = program,
                                       .arguments = {"a b"},
                                       .environment = {{"PATH", "/usr/bin:/usr/games"}, {"GIVEN", "given"}},
                                       .working_directory = work.path(),
                                       .users_program = true}));
    EXPECT_EQ(ran.output, std::format("{} {} given a b\n", found + 1, work.path().string()));
    EXPECT_EQ(ran.status.code, 3);
    const std::string host_folder = host.path().string();
    EXPECT_EQ(host.given(), std::format("--dev-bind\n/\n/\n--ro-bind\n{}/usr\n/usr\n--ro-bind\n{}/etc\n/etc\n"
                                        "--die-with-parent\n--\n{}\na b\n",
                                        host_folder, host_folder, found));
  }
}

TEST(HostSystem, OnlyAUsersProgramGoesThroughIt) {
  const HostSystem host;
  const auto ours = must(run_process({.program = "env", .environment = {{"PATH", "/usr/bin:/usr/games"}, {"A", "b"}}}));
  EXPECT_TRUE(ours.output.contains("A=b\n"));
  EXPECT_EQ(run_process({.program = "only-on-host", .environment = {{"PATH", "/usr/bin"}}}).error().kind,
            RunError::Kind::NotStarted);
  // A program that the host lacks is not started at all, as without it.
  EXPECT_EQ(run_process({.program = "/usr/bin/env", .users_program = true}).error().kind, RunError::Kind::NotStarted);
  EXPECT_EQ(host.given(), "");
}

TEST(HostSystem, WithoutOneAUsersProgramRunsInOurView) {
  const tq_test::ScopedVariable none("QUELVO_HOST_SYSTEM", std::nullopt);
  const auto ran = must(run_process({.program = "env", .environment = {{"A", "b"}}, .users_program = true}));
  EXPECT_TRUE(ran.output.contains("A=b\n"));
  EXPECT_EQ(from_users_view("/usr/bin/env"), "/usr/bin/env");
}

TEST(HostSystem, PathsOfTheUsersViewLeadIntoIt) {
  const HostSystem host;
  fs::create_directories(host.path() / "usr/lib/tool");
  fs::create_symlink("/usr/lib/tool", host.path() / "usr/lib/current");
  fs::create_symlink("../lib/current/run", host.path() / "usr/bin/tool");
  fs::create_symlink("loop", host.path() / "usr/bin/loop");
  const fs::path& top = host.path();
  struct Case {
    fs::path seen;
    fs::path here;
  };
  for (const auto& [seen, here] :
       {Case{"/usr/bin/only-on-host", top / "usr/bin/only-on-host"}, Case{"/usr/bin/tool", top / "usr/lib/tool/run"},
        Case{"/usr/bin/../lib/./tool", top / "usr/lib/tool"}, Case{"/etc/passwd", top / "etc/passwd"},
        Case{"/usr/bin/loop", top / "usr/bin/loop"}, Case{"/home/someone/bin/x", "/home/someone/bin/x"},
        Case{"relative/x", "relative/x"}}) {
    EXPECT_EQ(from_users_view(seen), here) << seen;
  }
}

}  // namespace
}  // namespace tq_base
