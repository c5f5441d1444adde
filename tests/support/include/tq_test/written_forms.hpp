#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tq_test {

/// The written forms of a transcript, such as "3:30", "$12.50", "we're" or "\"Not": its words that hold more than
/// letters, each as its shape, with a run of letters as "a" and one of digits as "9" ("9:9", "$9.9", "a'a", "\"a"), so
/// that a form misheard in its letters or digits still counts as written. A sentence's comma or stop after a word is no
/// form of its own.
std::multiset<std::string> written_forms(std::string_view transcript);

/// The forms of `reference` that `heard` lacks. A form that `heard` writes with a space more or less beside it is
/// there: Whisper writes "9.15am" or "9.15 am" as the order of a sum tips it, which the number of threads changes.
std::multiset<std::string> written_forms_missing(std::string_view reference, std::string_view heard);

}  // namespace tq_test
