#include <unistd.h>

#include <atomic>
#include <format>

#include "speech_input.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"
#include "tq_stt/local.hpp"

namespace tq_stt::local {
namespace {

namespace fs = std::filesystem;
using tq_base::trim;
using tq_types::fail;
using tq_types::SttAudioInput;
using tq_types::SttTranscriptionResult;
using tq_types::TqError;
using tq_types::TqResult;

struct WhisperCliSegment {
  std::string text;
  TQ_JSON_RECORD(WhisperCliSegment, text)
};

struct WhisperCliResultMeta {
  std::optional<std::string> language;
  TQ_JSON_RECORD(WhisperCliResultMeta, language)
};

struct WhisperCliJsonOutput {
  std::vector<WhisperCliSegment> transcription;
  std::optional<std::string> text;
  std::optional<WhisperCliResultMeta> result;

  static constexpr std::string_view kJsonName = "WhisperCliJsonOutput";
  void json_fields(auto& fields) {
    fields.add("transcription", transcription, {.defaulted = true});
    fields.add("text", text);
    fields.add("result", result);
  }
};

/// The speech as a file that no other user can read or replace. It goes with all that the program wrote beside it.
struct TempWav {
  tq_base::TemporaryDirectory folder;
  fs::path path;

  static tq_base::IoResult<TempWav> write(std::string_view wav) {
    static std::atomic<std::uint64_t> sequence = 1;
    TQ_TRY(auto folder, tq_base::TemporaryDirectory::create("tq_whisper_"));
    fs::path path = folder.path() / std::format("tq_whisper_{}_{}.wav", ::getpid(), sequence++);
    TQ_CHECK(tq_base::write_file(path, wav));
    return TempWav{std::move(folder), std::move(path)};
  }
};

/// "60s", "1.5s" or "250ms".
std::string describe(std::chrono::milliseconds span) {
  if (span < std::chrono::seconds(1)) return std::format("{}ms", span.count());
  return std::format("{}s", std::chrono::duration<double>(span).count());
}

std::string describe(const tq_base::RunError& error, std::chrono::milliseconds timeout) {
  switch (error.kind) {
    case tq_base::RunError::Kind::TimedOut: return "whisper-cli timed out after " + describe(timeout);
    case tq_base::RunError::Kind::Cancelled: return "whisper-cli was cancelled";
    default: return "failed to spawn whisper-cli: " + error.cause.message();
  }
}

/// Gives the standard output of a clean run.
TqResult<std::string> run(const LocalCliWhisperConfig& config, std::vector<std::string> arguments,
                          std::stop_token stop) {
  constexpr auto kLongestLimit = std::chrono::floor<std::chrono::milliseconds>(std::chrono::nanoseconds::max() / 2);
  const auto limit = tq_base::WaitLimit::within(std::min(config.timeout, kLongestLimit), std::move(stop));
  const auto ran = tq_base::run_process({.program = config.binary_path,
                                         .arguments = std::move(arguments),
                                         .input = tq_base::Redirect::Discard,
                                         .users_program = true},
                                        {.limit = limit});
  if (!ran) return fail(TqError::Transcription, describe(ran.error(), config.timeout));
  if (ran->status.success()) return tq_base::to_utf8_lossy(ran->output);

  const std::string status = ran->status.code ? std::format("Some({})", *ran->status.code) : "None";
  return fail(TqError::Transcription,
              std::format("whisper-cli exited with status {}: {}", status, trim(tq_base::to_utf8_lossy(ran->errors))));
}

std::string extract_cli_text(const WhisperCliJsonOutput& output) {
  if (output.text) return std::string(trim(*output.text));
  std::vector<std::string_view> pieces;
  for (const WhisperCliSegment& segment : output.transcription) {
    if (!tq_base::is_blank(segment.text)) pieces.push_back(trim(segment.text));
  }
  return tq_base::join(pieces, " ");
}

/// "[00:00:00.000 --> 00:00:02.000]  words" gives "words"; any other line is itself.
std::string_view without_timestamps(std::string_view line) {
  line = trim(line);
  const std::size_t end = line.find(']');
  if (!line.starts_with("[") || end == line.npos || !line.substr(0, end).contains(" --> ")) return line;
  return trim(line.substr(end + 1));
}

/// The words of a console transcript, one segment to a line.
std::string console_text(std::string_view printed) {
  std::vector<std::string_view> pieces;
  for (const std::string_view line : tq_base::split_lines(printed)) {
    if (const std::string_view words = without_timestamps(line); !words.empty()) pieces.push_back(words);
  }
  return tq_base::join(pieces, " ");
}

/// The JSON file; else what was printed, as JSON or as the transcript itself.
TqResult<WhisperCliJsonOutput> read_output(const fs::path& json_file, std::string_view printed) {
  // The program writes the model's bytes, which need not be whole characters.
  const std::string written = tq_base::to_utf8_lossy(tq_base::read_file(json_file).value_or(""));
  for (const std::string_view text : {std::string_view(written), trim(printed)}) {
    if (auto output = tq_base::from_json_text<WhisperCliJsonOutput>(text)) return std::move(*output);
  }
  std::string text = console_text(printed);
  if (tq_base::is_blank(text)) return fail(TqError::Transcription, "whisper-cli produced empty output");
  return WhisperCliJsonOutput{.text = std::move(text)};
}

std::optional<std::string> language_of(const WhisperCliJsonOutput& output, const SttAudioInput& input) {
  if (output.result && output.result->language) return output.result->language;
  if (input.language && is_auto(*input.language)) return std::nullopt;
  return input.language;
}

}  // namespace

TqResult<LocalCliWhisperProvider> LocalCliWhisperProvider::create(LocalCliWhisperConfig config) {
  if (config.binary_path.empty()) return fail(TqError::ProviderConfig, "whisper-cli binary_path must not be empty");
  return LocalCliWhisperProvider(std::move(config));
}

std::vector<std::string> LocalCliWhisperProvider::build_argv(const fs::path& wav, const SttAudioInput& input) const {
  std::vector<std::string> argv;
  if (!config_.model_path.empty()) argv = {"-m", config_.model_path};
  // Without a language the program assumes English.
  const std::string language = named_language(input.language).value_or("auto");
  argv.insert(argv.end(), {"-f", wav.string(), "-oj", "--no-prints", "-l", language});
  if (const auto prompt = trimmed_text(input.prompt)) argv.insert(argv.end(), {"--prompt", *prompt});
  argv.append_range(config_.extra_args);
  return argv;
}

TqResult<SttTranscriptionResult> LocalCliWhisperProvider::transcribe(const SttAudioInput& input,
                                                                     std::stop_token stop) const {
  TQ_CHECK(ensure_has_samples(input));
  TQ_TRY(const std::string bytes, encode_wav(input));
  const auto wav = TempWav::write(bytes);
  if (!wav) return fail(TqError::Transcription, "failed writing temp WAV: " + wav.error().message());

  const auto start = tq_base::system_clock().instant();
  TQ_TRY(const std::string printed, run(config_, build_argv(wav->path, input), std::move(stop)));
  TQ_TRY(const auto output, read_output(wav->path.string() + ".json", printed));
  return SttTranscriptionResult{.text = extract_cli_text(output),
                                .detected_language = language_of(output, input),
                                .latency_ms = tq_base::system_clock().elapsed_ms_since(start)};
}

}  // namespace tq_stt::local
