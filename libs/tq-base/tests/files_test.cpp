#include "tq_base/files.hpp"

#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_base {
namespace {

namespace fs = std::filesystem;
using tq_test::must;

TEST(ReplaceFile, LeavesTheNewBytesOrTheOldAndNothingBeside) {
  const tq_test::TempDir dir;
  const auto file = dir.write("file", "old", 0644);
  must(replace_file(file, "new"));
  EXPECT_EQ(must(read_file(file)), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const auto kept = dir.write("folder/kept", "kept");
  EXPECT_FALSE(replace_file(dir / "folder", "new"));
  EXPECT_EQ(must(read_file(kept)), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
}

TEST(TemporaryDirectory, IsPrivateAndGoesWithItsContents) {
  fs::path path;
  {
    const auto directory = must(TemporaryDirectory::create("test-"));
    path = directory.path();
    must(write_file(path / "file", "x"));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
  }
  EXPECT_EQ(read_file(path / "file").error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tq_base
