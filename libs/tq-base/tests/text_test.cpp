#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"

namespace tq_base {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Unicode, CountsAndCutsInTheUnitThatItsNameSays) {
  const std::string_view text = "é🇩🇪e\u0301";
  EXPECT_EQ(count_chars(text), 5u);
  EXPECT_EQ(count_utf16_units(text), 7u);
  EXPECT_EQ(split_graphemes(text), (Pieces{"é", "🇩🇪", "e\u0301"}));
  EXPECT_EQ(first_chars(text, 1), "é");
  EXPECT_EQ(last_chars(text, 4), "🇩🇪e\u0301");
  EXPECT_EQ(first_chars(text, 99), text);
}

TEST(Unicode, KnowsWhiteSpaceAndCaseBeyondAscii) {
  EXPECT_EQ(trim("\u3000\v a b\u00a0\n"), "a b");
  EXPECT_EQ(split_whitespace(" né\u2003b  c"), (Pieces{"né", "b", "c"}));
  EXPECT_EQ(to_lowercase("ÉMILE ΟΔΟΣ"), "émile οδος");
  EXPECT_EQ(to_uppercase("straße"), "STRASSE");
  EXPECT_TRUE(is_alphanumeric(U'語') && is_alphanumeric(U'½') && !is_alphanumeric(U'—'));
}

TEST(Unicode, ReplacesIllFormedBytes) {
  EXPECT_TRUE(is_valid_utf8("é\uFFFD"));
  for (const auto* bytes : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "a\x80"}) EXPECT_FALSE(is_valid_utf8(bytes));
  EXPECT_EQ(to_utf8_lossy("a\xf0\x9f\x87z\xff"), "a\uFFFDz\uFFFD");
}

TEST(Strings, SplitAndReplaceKeepTheirEdges) {
  EXPECT_EQ(split(",a,", ','), (Pieces{"", "a", ""}));
  EXPECT_EQ(split_lines("a\r\n\nb\n"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(split_lines(""), Pieces{});
  EXPECT_EQ(replace_all("a&&b", "&", "&amp;"), "a&amp;&amp;b");
}

}  // namespace
}  // namespace tq_base
