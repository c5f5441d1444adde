#include "commands/dispatcher.hpp"

#include "tq_test/check.hpp"

namespace tq_desktop {
namespace {

TqResult<std::uint32_t> add_impl(int& calls, std::uint32_t first, std::optional<std::uint32_t> second) {
  ++calls;
  if (first == 13) return fail(TqError::Storage, "key sk-ant-0123456789abcdef was refused");
  return first + second.value_or(0);
}

TEST(Dispatcher, RunsACommandOnlyWhenAllItsArgumentsRead) {
  int calls = 0;
  Dispatcher dispatcher;
  dispatcher.with(calls).add("add", add_impl, "first", "second");
  const auto answer = [&](std::string_view name, std::string_view arguments) {
    const auto result = dispatcher.dispatch(name, tq_test::json(arguments));
    return result ? result->dump() : result.error().message();
  };

  EXPECT_EQ(answer("Add", "{}"), "Command Add not found");
  EXPECT_EQ(answer("add", "[1]"), "invalid args for command `add`: expected an object");
  EXPECT_EQ(answer("add", "{}"), "invalid args `first` for command `add`: missing field `first`");
  EXPECT_EQ(answer("add", R"({"first":1,"first":2})"),
            "invalid args `first` for command `add`: duplicate field `first`");
  EXPECT_EQ(answer("add", R"({"first":1,"second":true})"),
            "invalid args `second` for command `add`: invalid type: boolean `true`, expected u32");
  EXPECT_EQ(calls, 0);

  EXPECT_EQ(answer("add", R"({"second":2,"first":1,"other":0})"), "3");
  EXPECT_EQ(answer("add", R"({"first":1})"), "1");
  EXPECT_EQ(answer("add", R"({"first":13})"), "storage error: key [REDACTED_API_KEY] was refused");
}

}  // namespace
}  // namespace tq_desktop
