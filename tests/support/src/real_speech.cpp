#include "tq_test/real_speech.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "tq_base/ascii.hpp"
#include "tq_base/files.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"

namespace tq_test {
namespace {

const std::filesystem::path kData = "/usr/share/pocketsphinx/test/data";

/// The samples of a 16-bit WAV file at 16 kHz.
std::vector<float> read_wav(const std::filesystem::path& path) {
  const std::string file = must(tq_base::read_file(path));
  const auto number = [&](std::size_t at) {
    std::uint32_t value = 0;
    if (at + 4 <= file.size()) std::memcpy(&value, &file[at], sizeof value);
    return value;
  };
  for (std::size_t chunk = 12; chunk + 8 <= file.size(); chunk += 8 + number(chunk + 4) + number(chunk + 4) % 2) {
    if (file.compare(chunk, 4, "data") != 0) continue;
    const std::size_t bytes = std::min<std::size_t>(number(chunk + 4), file.size() - chunk - 8);
    std::vector<float> samples(bytes / 2);
    for (std::size_t index = 0; index < samples.size(); ++index) {
      std::int16_t sample = 0;
      std::memcpy(&sample, &file[chunk + 8 + 2 * index], sizeof sample);
      samples[index] = static_cast<float>(sample) / 32768;
    }
    return samples;
  }
  abandon(path.string() + " holds no samples");
}

/// Lines such as "<s> ten of clubs </s> (001)".
void read_transcriptions(const std::filesystem::path& folder, std::string_view list, std::vector<Recording>& into) {
  for (const auto line : tq_base::split(must(tq_base::read_file(folder / list)), '\n')) {
    const std::size_t open = line.rfind('(');
    const std::size_t words = line.find("<s>");
    const std::size_t end = line.find("</s>");
    if (open == line.npos || words == line.npos || end == line.npos) continue;
    const std::string name(line.substr(open + 1, line.rfind(')') - open - 1));
    into.push_back({name, read_wav(folder / (name + ".wav")),
                    std::string(tq_base::trim(line.substr(words + 3, end - words - 3)))});
  }
}

std::vector<std::string> normalized_words(std::string_view text) {
  static constexpr std::string_view kNumbers[] = {"zero", "one",   "two",   "three", "four", "five",
                                                  "six",  "seven", "eight", "nine",  "ten"};
  std::string plain;
  for (const char c : text) {
    plain += tq_base::ascii::is_alphanumeric(c) || c == '\'' ? tq_base::ascii::to_lower(c) : ' ';
  }
  std::vector<std::string> words;
  for (const auto word : tq_base::split(plain, ' ')) {
    if (word.empty()) continue;
    int number = -1;
    if (word.size() <= 2 && std::ranges::all_of(word, [](char c) { return tq_base::ascii::is_digit(c); }))
      number = std::stoi(std::string(word));
    words.emplace_back(number >= 0 && number <= 10 ? kNumbers[number] : word);
  }
  return words;
}

}  // namespace

const std::vector<Recording>& real_recordings() {
  static const std::vector<Recording> recordings = [] {
    std::vector<Recording> all;
    read_transcriptions(kData / "librivox", "transcription", all);
    read_transcriptions(kData / "cards", "cards.transcription", all);
    return all;
  }();
  return recordings;
}

const Recording& real_recording(std::string_view name) {
  const auto found = std::ranges::find(real_recordings(), name, &Recording::name);
  if (found == real_recordings().end()) abandon(std::string("no recording ") + std::string(name));
  return *found;
}

std::size_t word_errors(std::string_view said, std::string_view heard) {
  const auto reference = normalized_words(said), hypothesis = normalized_words(heard);
  // Edit distance over words, one row at a time.
  std::vector<std::size_t> row(hypothesis.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= reference.size(); ++i) {
    std::size_t diagonal = std::exchange(row[0], i);
    for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
      const std::size_t substituted = diagonal + (reference[i - 1] != hypothesis[j - 1]);
      diagonal = std::exchange(row[j], std::min({row[j] + 1, row[j - 1] + 1, substituted}));
    }
  }
  return row.back();
}

std::size_t most_words_left_out_in_a_row(std::string_view said, std::string_view heard) {
  const auto reference = normalized_words(said), hypothesis = normalized_words(heard);
  const std::size_t columns = hypothesis.size() + 1;
  // The whole table of edit distances, to walk back one cheapest alignment.
  std::vector<std::size_t> cost((reference.size() + 1) * columns);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return cost[i * columns + j]; };
  for (std::size_t i = 0; i <= reference.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= hypothesis.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= reference.size(); ++i) {
    for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
      at(i, j) = std::min(
          {at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (reference[i - 1] != hypothesis[j - 1] ? 1 : 0)});
    }
  }
  std::size_t most = 0, run = 0;
  for (std::size_t i = reference.size(), j = hypothesis.size(); i > 0;) {
    if (j > 0 && at(i, j) == at(i - 1, j - 1) + (reference[i - 1] != hypothesis[j - 1] ? 1 : 0)) {
      run = 0;
      --i, --j;
    } else if (j > 0 && at(i, j) == at(i, j - 1) + 1) {
      --j;
    } else {
      most = std::max(most, ++run);
      --i;
    }
  }
  return most;
}

std::size_t word_count(std::string_view text) { return normalized_words(text).size(); }

}  // namespace tq_test
