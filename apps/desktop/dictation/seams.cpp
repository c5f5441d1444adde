#include "dictation/seams.hpp"

#include <algorithm>
#include <format>
#include <ranges>
#include <span>
#include <vector>

#include "dictation/joining.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

/// A word cut at a seam is heard as this many words at most.
constexpr std::size_t kMostCutWords = 2;
/// A run that ends at a pause may leave out this many words before it, a sentence that it heard begin but not end.
/// The run that heard across the pause has them, but they lie before the seam, so the run from it doesn't.
constexpr std::size_t kMostLackedWords = 6;
/// Whisper may repeat this many words of its prompt's end.
constexpr std::size_t kMostRepeatedWords = 8;
/// Agreement is looked for over this many of the earlier hearing's last words.
constexpr std::size_t kAgreeingWords = 3;
/// A hearing from a seam is held against the hearing across it only where that one heard this many words after it.
constexpr std::size_t kFollowingWordsCompared = 3;

/// A text's words as two hearings may differ in them, lower case and without their marks, and where each stands among
/// the text's pieces between spaces. A mark on its own is no word.
struct Words {
  std::vector<std::string_view> pieces;
  std::vector<std::string> plain;
  std::vector<std::size_t> piece_of;

  explicit Words(std::string_view text) : pieces(tq_base::split_whitespace(text)) {
    for (std::size_t index = 0; index < pieces.size(); ++index) {
      const std::string_view core = core_of(pieces[index]);
      if (core.empty()) continue;
      plain.push_back(tq_base::to_lowercase(core));
      piece_of.push_back(index);
    }
  }

  /// How many pieces hold the first `count` words.
  std::size_t pieces_through(std::size_t count) const { return count == 0 ? 0 : piece_of[count - 1] + 1; }
};

bool same_words(std::span<const std::string> first, std::span<const std::string> second) {
  return std::ranges::equal(first, second);
}

/// From where its first piece starts: what follows the first `count` pieces of `text`.
std::string_view after_pieces(std::string_view text, const std::vector<std::string_view>& pieces, std::size_t count) {
  if (count >= pieces.size()) return {};
  return text.substr(static_cast<std::size_t>(pieces[count].data() - text.data()));
}

/// Its ellipsis taken off, if it ends in one.
bool drop_ellipsis(std::string& text) {
  for (const std::string_view ellipsis : {"...", "\u2026"}) {
    if (!text.ends_with(ellipsis)) continue;
    text.resize(tq_base::trim_end(std::string_view(text).substr(0, text.size() - ellipsis.size())).size());
    return true;
  }
  return false;
}

bool is_all_capitals(std::string_view word) {
  const std::u32string chars = tq_base::decode_utf8(word);
  return chars.size() > 1 && std::ranges::none_of(chars, tq_base::is_lowercase);
}

/// Written with a capital in the middle of a sentence somewhere: a name, which keeps it.
bool is_named(std::string_view word, std::string_view before, std::string_view after) {
  for (const std::string_view text : {before, after}) {
    const auto pieces = tq_base::split_whitespace(text);
    for (std::size_t index = 1; index < pieces.size(); ++index) {
      if (core_of(pieces[index]) == word && !ends_a_sentence(pieces[index - 1])) return true;
    }
  }
  return false;
}

/// Its first letter in the case that `upper` says.
std::string with_first_letter(std::string_view text, bool upper) {
  const auto first = tq_base::first_char(text);
  const std::string_view letter = text.substr(0, first.size_in_bytes);
  return (upper ? tq_base::to_uppercase(letter) : tq_base::to_lowercase(letter)) +
         std::string(text.substr(first.size_in_bytes));
}

/// In the case that the sentence calls for, unless it is a name, "I" or an abbreviation.
std::string continuing(std::string_view after, std::string_view before, bool starts_a_sentence) {
  const std::string_view word = core_of(tq_base::split_whitespace(after).front());
  if (word.empty() || word.data() != after.data()) return std::string(after);
  const char32_t first = tq_base::first_char(word).value;
  if (starts_a_sentence) return tq_base::is_lowercase(first) ? with_first_letter(after, true) : std::string(after);
  if (!tq_base::is_uppercase(first) || is_first_person(word) || is_all_capitals(word) ||
      is_named(word, before, after)) {
    return std::string(after);
  }
  return with_first_letter(after, false);
}

bool begins_in_lower_case(std::string_view text) {
  const std::string_view word = core_of(tq_base::split_whitespace(text).front());
  return !word.empty() && word.data() == text.data() && tq_base::is_lowercase(tq_base::first_char(word).value);
}

/// Its marks after the letters and digits of the word that it holds.
std::string_view marks_after_core(std::string_view piece) {
  const std::string_view core = core_of(piece);
  return piece.substr(static_cast<std::size_t>(core.data() + core.size() - piece.data()));
}

/// For each of `first`'s words, the word of `second` that it stands for in their longest common run of words, if any.
std::vector<std::optional<std::size_t>> matched_words(const Words& first, const Words& second) {
  const std::size_t rows = first.plain.size(), columns = second.plain.size();
  // The longest common run of the words from each one's position on.
  std::vector<std::size_t> longest((rows + 1) * (columns + 1), 0);
  const auto at = [&](std::size_t row, std::size_t column) -> std::size_t& {
    return longest[row * (columns + 1) + column];
  };
  for (std::size_t row = rows; row-- > 0;) {
    for (std::size_t column = columns; column-- > 0;) {
      at(row, column) = first.plain[row] == second.plain[column] ? at(row + 1, column + 1) + 1
                                                                 : std::max(at(row + 1, column), at(row, column + 1));
    }
  }
  std::vector<std::optional<std::size_t>> matched(rows);
  for (std::size_t row = 0, column = 0; row < rows && column < columns;) {
    if (first.plain[row] == second.plain[column]) {
      matched[row++] = column++;
    } else if (at(row + 1, column) >= at(row, column + 1)) {
      ++row;
    } else {
      ++column;
    }
  }
  return matched;
}

/// The stop, ". ? !", with which `others` ends a sentence between `words`' word `word` and the next, which stand side
/// by side there with no mark between them, where `others` has them side by side too and begins the next with a
/// capital. An ellipsis is Whisper's mark of a pause, and a quote's end may stand otherwise in `words`.
std::optional<std::string_view> stop_between(const Words& words, const std::vector<std::optional<std::size_t>>& matched,
                                             const Words& others, std::size_t word) {
  const auto there = matched[word];
  if (!there || matched[word + 1] != *there + 1) return std::nullopt;
  const std::size_t piece = words.piece_of[word];
  // Whisper writes a comma where another hearing of the same pause ends a sentence.
  const std::string_view marks = marks_after_core(words.pieces[piece]);
  if (words.piece_of[word + 1] != piece + 1 || (!marks.empty() && marks != ",")) return std::nullopt;
  const std::string_view other_marks = marks_after_core(others.pieces[others.piece_of[*there]]);
  const bool is_a_stop = other_marks == "." || other_marks == "?" || other_marks == "!";
  if (others.piece_of[*there + 1] != others.piece_of[*there] + 1 || !is_a_stop) return std::nullopt;
  const std::string_view other_next = core_of(others.pieces[others.piece_of[*there + 1]]);
  if (!tq_base::is_uppercase(tq_base::first_char(other_next).value)) return std::nullopt;
  return other_marks;
}

/// Whether `words` ends a sentence after its word `word`, and `others` has that word and the next side by side with no
/// mark between them or a comma.
bool others_run_on_over_a_stop(const Words& words, const std::vector<std::optional<std::size_t>>& matched,
                               const Words& others, std::size_t word) {
  const std::size_t piece = words.piece_of[word];
  const std::string_view marks = marks_after_core(words.pieces[piece]);
  const bool is_a_stop = marks == "." || marks == "?" || marks == "!";
  const auto there = matched[word];
  if (!is_a_stop || words.piece_of[word + 1] != piece + 1 || !there || matched[word + 1] != *there + 1) return false;
  const std::string_view other_marks = marks_after_core(others.pieces[others.piece_of[*there]]);
  return others.piece_of[*there + 1] == others.piece_of[*there] + 1 && (other_marks.empty() || other_marks == ",");
}

/// Whether the stop that `others` has after `words`' word `word` is a sentence's end that `words` has a few words from
/// there, which `others` ran on over: Whisper heard the same end in another place, as in "the hill at the top. He".
bool is_a_moved_stop(const Words& words, const std::vector<std::optional<std::size_t>>& matched, const Words& others,
                     std::size_t word) {
  constexpr std::size_t kMostWordsMoved = 3;
  const std::size_t first = word > kMostWordsMoved ? word - kMostWordsMoved : 0;
  for (std::size_t near = first; near <= word + kMostWordsMoved && near + 1 < words.plain.size(); ++near) {
    if (near != word && others_run_on_over_a_stop(words, matched, others, near)) return true;
  }
  return false;
}

/// Its last `count` pieces between spaces, or its first.
std::string_view last_pieces(std::string_view text, std::size_t count) {
  const auto pieces = tq_base::split_whitespace(text);
  return pieces.size() <= count ? text : after_pieces(text, pieces, pieces.size() - count);
}
std::string_view first_pieces(std::string_view text, std::size_t count) {
  const auto pieces = tq_base::split_whitespace(text);
  if (pieces.size() <= count) return text;
  const std::string_view last = pieces[count - 1];
  return text.substr(0, static_cast<std::size_t>(last.data() + last.size() - text.data()));
}

}  // namespace

std::string with_sentence_ends_of(std::string_view text, std::string_view other) {
  const Words words(text), others(other);
  const auto matched = matched_words(words, others);
  std::string result;
  std::size_t copied = 0;
  for (std::size_t word = 0; word + 1 < words.plain.size(); ++word) {
    const auto stop = stop_between(words, matched, others, word);
    if (!stop || is_a_moved_stop(words, matched, others, word)) continue;
    const std::size_t piece = words.piece_of[word];
    const std::string_view this_piece = words.pieces[piece];
    const std::string_view this_core = core_of(this_piece);
    const auto end_of_core = static_cast<std::size_t>(this_core.data() + this_core.size() - text.data());
    const auto end_of_piece = static_cast<std::size_t>(this_piece.data() + this_piece.size() - text.data());
    const std::string_view next_core = core_of(words.pieces[piece + 1]);
    const auto start_of_next = static_cast<std::size_t>(next_core.data() - text.data());
    const std::size_t letter = tq_base::first_char(next_core).size_in_bytes;
    result += text.substr(copied, end_of_core - copied);
    result += *stop;
    result += text.substr(end_of_piece, start_of_next - end_of_piece);
    result += tq_base::to_uppercase(next_core.substr(0, letter));
    copied = start_of_next + letter;
  }
  result += text.substr(copied);
  return result;
}

bool runs_on(std::string_view before, std::string_view after) {
  before = tq_base::trim_end(before);
  after = tq_base::trim(after);
  if (before.ends_with(',')) before.remove_suffix(1);
  return !before.empty() && !after.empty() && tq_base::is_alphanumeric(tq_base::last_char(before).value) &&
         begins_in_lower_case(after);
}

std::optional<std::string> sentence_end_between(std::string_view before, std::string_view after,
                                                std::string_view other) {
  if (!runs_on(before, after)) return std::nullopt;
  // Enough words on each side to find where `other` has them.
  constexpr std::size_t kAround = 8;
  const std::string_view end = last_pieces(tq_base::trim(before), kAround);
  const std::string joined = std::format("{} {}", end, first_pieces(tq_base::trim(after), kAround));
  const Words words(joined), others(other);
  const std::size_t at = Words(end).plain.size();
  if (at == 0 || at >= words.plain.size()) return std::nullopt;
  const auto stop = stop_between(words, matched_words(words, others), others, at - 1);
  return stop.transform([](std::string_view mark) { return std::string(mark); });
}

std::optional<std::size_t> words_agreeing(std::string_view earlier, std::string_view later) {
  const Words said(earlier), heard(later);
  if (said.plain.empty()) return std::nullopt;
  const std::size_t count = said.plain.size();
  const std::size_t compared = std::min(kAgreeingWords, count);
  const auto end_of_said = std::span(said.plain).last(compared);
  // A hearing may merge or split a word or two that the other heard otherwise.
  const std::size_t slack = std::max<std::size_t>(2, count / 8);
  std::optional<std::size_t> best;
  const auto distance = [&](std::size_t at) { return at > count ? at - count : count - at; };
  // It must say more after them, or it did not hear past the end.
  for (std::size_t at = compared; at < heard.plain.size(); ++at) {
    if (distance(at) > slack || !same_words(std::span(heard.plain).subspan(at - compared, compared), end_of_said)) {
      continue;
    }
    if (!best || distance(at) < distance(*best)) best = at;
  }
  return best.transform([&](std::size_t at) { return heard.pieces_through(at); });
}

std::string as_heard_across(std::string_view text, std::string_view heard_across) {
  const Words heard(text), across(heard_across);
  // The fewest words changed first: words of `text` cut at the seam, words of `heard_across` that it lacks or heard
  // otherwise. Two words agree, or the last of a short hearing across.
  for (std::size_t changed = 0; changed <= kMostCutWords + kMostLackedWords; ++changed) {
    for (std::size_t cut = 0; cut <= std::min(changed, kMostCutWords); ++cut) {
      const std::size_t missed = changed - cut;
      if (missed > kMostLackedWords || missed >= across.plain.size()) continue;
      const std::size_t compared = std::min<std::size_t>(2, across.plain.size() - missed);
      if (cut + compared > heard.plain.size()) continue;
      if (!same_words(std::span(heard.plain).subspan(cut, compared), std::span(across.plain).subspan(missed, compared)))
        continue;
      const std::string_view first_agreeing = across.pieces[across.piece_of[missed]];
      const std::string_view lacked =
          tq_base::trim(heard_across.substr(0, first_agreeing.data() - heard_across.data()));
      std::string rest(tq_base::trim(after_pieces(text, heard.pieces, heard.pieces_through(cut))));
      const std::string_view word = core_of(first_agreeing);
      if (!rest.empty() && !word.empty() && core_of(tq_base::split_whitespace(rest).front()).data() == rest.data()) {
        rest = with_first_letter(rest, tq_base::is_uppercase(tq_base::first_char(word).value));
      }
      return lacked.empty() ? rest : std::format("{} {}", lacked, rest);
    }
  }
  return std::string(tq_base::trim(text));
}

bool leaves_out_what_followed(std::string_view text, std::string_view heard_across) {
  const Words heard(text), across(heard_across);
  if (across.plain.size() < kFollowingWordsCompared) return false;
  // Two words side by side in both, near the start of each: a hearing may add, lose or hear otherwise a few words
  // there.
  const std::size_t near_start = kMostCutWords + kMostLackedWords + 2;
  const auto starts = [&](const Words& words) {
    return std::span(words.plain).first(std::min(near_start, words.plain.size()));
  };
  const auto pairs_of = [](std::span<const std::string> words) { return words | std::views::adjacent<2>; };
  for (const auto& pair : pairs_of(starts(heard))) {
    if (std::ranges::contains(pairs_of(starts(across)), pair)) return false;
  }
  return true;
}

bool ends_a_sentence_after_all(std::string_view before, std::string_view text, std::string_view heard_across) {
  before = tq_base::trim_end(before);
  text = tq_base::trim(text);
  heard_across = tq_base::trim(heard_across);
  if (before.empty() || text.empty() || heard_across.empty()) return false;
  if (!tq_base::is_alphanumeric(tq_base::last_char(before).value)) return false;
  const std::string_view word = core_of(tq_base::split_whitespace(text).front());
  const std::string_view across = core_of(tq_base::split_whitespace(heard_across).front());
  if (word.empty() || word.data() != text.data() || across.data() != heard_across.data()) return false;
  return tq_base::is_uppercase(tq_base::first_char(word).value) &&
         tq_base::is_lowercase(tq_base::first_char(across).value) && !is_first_person(word) && !is_all_capitals(word) &&
         tq_base::to_lowercase(word) == across;
}

bool ends_a_sentence_after(std::string_view text, std::size_t count) {
  const auto pieces = tq_base::split_whitespace(text);
  if (count == 0 || count >= pieces.size()) return false;
  std::string_view marks = marks_after_core(pieces[count - 1]);
  // As in `"Not yet."`
  for (bool closes = true; closes;) {
    closes = false;
    for (const std::string_view closing : {"\"", "'", ")", "\u201d", "\u2019"}) {
      if (!marks.ends_with(closing)) continue;
      marks.remove_suffix(closing.size());
      closes = true;
    }
  }
  return marks == "." || marks == "?" || marks == "!";
}

std::string with_capital(std::string_view text) { return text.empty() ? std::string() : with_first_letter(text, true); }

WordSplit split_after_words(std::string_view text, std::size_t count) {
  const auto pieces = tq_base::split_whitespace(text);
  const std::string_view rest = after_pieces(text, pieces, count);
  const std::string_view first = count == 0 ? std::string_view() : text.substr(0, text.size() - rest.size());
  return {std::string(tq_base::trim(first)), std::string(tq_base::trim(rest))};
}

std::string_view without_final_stop(std::string_view text) {
  text = tq_base::trim_end(text);
  return text.ends_with('.') && !text.ends_with("..") ? tq_base::trim_end(text.substr(0, text.size() - 1)) : text;
}

std::string joined_at_seam(std::string_view before, std::string_view after, std::string_view heard_across, bool blind) {
  before = tq_base::trim(before);
  after = tq_base::trim(after);
  const Words said(before), heard(after), across(heard_across);
  std::string_view marks;
  std::string repeated_marks;
  for (std::size_t repeated = std::min({kMostRepeatedWords, said.plain.size(), heard.plain.size()}); repeated > 0;
       --repeated) {
    if (same_words(std::span(said.plain).last(repeated), std::span(heard.plain).first(repeated))) {
      // Said twice, as in "to the fishermen. The fishermen had": the hearing across the seam heard them after it.
      if (across.plain.size() >= repeated &&
          same_words(std::span(across.plain).first(repeated), std::span(heard.plain).first(repeated))) {
        break;
      }
      // The marks after the words said again stay.
      const std::string_view last = heard.pieces[heard.pieces_through(repeated) - 1];
      const std::string_view core = core_of(last);
      marks = last.substr(static_cast<std::size_t>(core.data() + core.size() - last.data()));
      after = tq_base::trim(after_pieces(after, heard.pieces, heard.pieces_through(repeated)));
      break;
    }
  }
  if (!marks.empty()) {
    repeated_marks = after.empty() ? std::string(marks) : std::format("{} {}", marks, after);
    after = repeated_marks;
  }
  if (before.empty() || after.empty()) return std::string(before.empty() ? after : before);

  std::string joined(before);
  const bool paused = drop_ellipsis(joined);
  if (blind && begins_in_lower_case(after)) joined = without_final_stop(joined);
  const Words rest_words(after);
  const std::size_t compared = std::min<std::size_t>(2, across.plain.size());
  const bool starts_as_heard_across =
      compared > 0 && rest_words.plain.size() >= compared &&
      std::ranges::equal(std::span(rest_words.pieces).first(rest_words.pieces_through(compared)),
                         std::span(across.pieces).first(across.pieces_through(compared)));
  const std::string rest =
      starts_as_heard_across ? std::string(after) : continuing(after, joined, !paused && ends_a_sentence(joined));
  const char32_t first = tq_base::first_char(rest).value;
  const bool sticks = std::u32string_view(U",.;:!?").contains(first);
  return joined + (sticks ? "" : " ") + rest;
}

}  // namespace tq_desktop
