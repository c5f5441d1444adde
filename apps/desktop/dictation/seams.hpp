#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the stretches of one take meet. Whisper hears each stretch on its own: it ends it with a stop and starts the
// next with a capital, and may say again what its prompt ended with, though the speaker only paused.
namespace tq_desktop {

/// How many of `later`'s words say what `earlier` said, where `later` heard the same start and went on past `earlier`'s
/// end: its words from there on are what followed. Nothing unless `later` agrees with the last words of `earlier` at
/// about the same place and says more after them; so a word cut at `earlier`'s end, which `later` hears whole, never
/// agrees.
std::optional<std::size_t> words_agreeing(std::string_view earlier, std::string_view later);

/// Whether a sentence ended at a seam after all, where the hearing across it, `heard_across`, went on in lower case
/// after `before`, the settled text, which ends in a word: `text`, heard from the seam with `before` as its prompt,
/// begins with the same word, but with a capital. Told a prompt without a stop, Whisper writes a sentence that goes on
/// in lower case, so the capital is a new sentence's; hearing across the pause, it sometimes leaves out the stop.
bool ends_a_sentence_after_all(std::string_view before, std::string_view text, std::string_view heard_across);

/// `text` with the sentence ends that `other`, a hearing of the same speech, heard between two words that `text` runs
/// together: Whisper hears a sentence's end at a short pause only now and then, as its window and prompt tip it, but
/// seldom hears one where the speaker only paused. A stop counts only between two words that both hearings have side by
/// side, so the stop that ends a stretch never does, and only where `text` has no mark between them or a comma, which
/// Whisper writes now and then where another hearing of the same pause ends a sentence. Nor where `other` runs on over
/// a sentence's end that `text` has up to three words away: that is the same end, heard in another place.
std::string with_sentence_ends_of(std::string_view text, std::string_view other);

/// Whether `after` goes on from `before` as one sentence: `before` ends in a word without a mark after it, or with a
/// comma, and `after` begins with a word in lower case.
bool runs_on(std::string_view before, std::string_view after);

/// The mark, ". ? !", with which `other`, a hearing of the same speech, ends a sentence between the last word of
/// `before` and the first of `after`, which run on as one sentence; nothing where it runs on too, or has them
/// otherwise.
std::optional<std::string> sentence_end_between(std::string_view before, std::string_view after,
                                                std::string_view other);

/// Whether `text` goes on after its first `count` pieces between spaces, and the last of them ends a sentence: with a
/// stop, not with an ellipsis, Whisper's mark of a pause.
bool ends_a_sentence_after(std::string_view text, std::size_t count);

/// `text` beginning with a capital, where it begins with a letter.
std::string with_capital(std::string_view text);

/// `text` cut after its first `count` words, each part without the spaces at the cut.
struct WordSplit {
  std::string first, rest;
};
WordSplit split_after_words(std::string_view text, std::size_t count);

/// `text`, heard from a seam on, begun as `heard_across`, what a hearing across the seam heard after it, begins: that
/// hearing had the words at the seam whole and with what came before them. So the end of a word that the seam cut goes;
/// a word or two that `text` heard otherwise or lost at its start, and the words before the seam that the run which
/// ended there left out, are those of `heard_across`; and its first word takes their case. Unchanged where the two
/// agree on no two words near their starts.
std::string as_heard_across(std::string_view text, std::string_view heard_across);

/// Whether `text`, heard from a seam with what was said before as its prompt, left out what `heard_across`, a hearing
/// across the seam, heard just after it: no two words stand side by side near the starts of both, though the hearing
/// across heard three words or more there. Told a prompt, Whisper now and then leaves out the sentence that follows it.
bool leaves_out_what_followed(std::string_view text, std::string_view heard_across);

/// The text of a stretch and of the one after it, as one text. `before` is trusted where it ends, since it was heard
/// with what followed: a sentence goes on in lower case unless `before` ended it, except where `after` begins as
/// `heard_across`, a hearing that had both sides, begins, whose case stands. Words that `after` says again of
/// `before`'s end are dropped, and a trailing ellipsis, Whisper's mark of a pause, with them, unless `heard_across`
/// begins with them too: then they were said twice.
///
/// At a `blind` seam no hearing had both sides, and `after` was heard with a prompt that ended as `before` does but
/// without its stop, which Whisper puts wherever the speech it hears ends: whether `after` begins in lower case then
/// says whether the speaker only paused there, and the stop goes where it does.
std::string joined_at_seam(std::string_view before, std::string_view after, std::string_view heard_across = {},
                           bool blind = false);

/// `text` without the stop that ends it, if it ends in one: what a hearing after a blind seam is told was said.
std::string_view without_final_stop(std::string_view text);

}  // namespace tq_desktop
