#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tq_test {

/// Dictations whose written form matters, as a person says them.
inline constexpr std::string_view kDictationsWithWrittenForms[] = {
    "Let's meet at three thirty tomorrow afternoon.",
    "Please write to nora dot berg at example dot com before Friday.",
    "The ticket costs twelve dollars and fifty cents.",
    "Sales grew by fifteen percent last year.",
    "She said, \"Not yet,\" and left.",
    "Are you coming to the meeting on Monday?",
    "We need three things: milk, eggs, and bread.",
    "The average rose from two point five to three point one.",
    "Call me at five five five, one two three, four five six seven.",
    "It's the company's best year, and we're proud of it.",
    "Open the file at slash home slash notes slash plan dot text.",
    "The train leaves at nine fifteen a.m. from platform two.",
};

/// The written forms of a transcript, such as "3:30", "$12.50", "we're" or "\"Not": its words that hold more than
/// letters, each as its shape, with a run of letters as "a" and one of digits as "9" ("9:9", "$9.9", "a'a", "\"a"), so
/// that a form misheard in its letters or digits still counts as written. A sentence's comma or stop after a word is no
/// form of its own, nor are letters joined by hyphens ("Dutt-Burb"), which Whisper writes with them or without.
std::multiset<std::string> written_forms(std::string_view transcript);

/// The forms of `reference` that `heard` lacks. A form that `heard` writes with a space more or less beside it is
/// there: Whisper writes "9.15am" or "9.15 am" as the order of a sum tips it, which the number of threads changes. So
/// is one whose abbreviation, such as "a.m.", it writes without its stops or with them, and one that it writes inside a
/// longer form, as "example.com" in "nora@example.com".
std::multiset<std::string> written_forms_missing(std::string_view reference, std::string_view heard);

}  // namespace tq_test
