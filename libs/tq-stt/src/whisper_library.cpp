#include "whisper_library.hpp"

#include <ggml-backend.h>

#include <algorithm>
#include <format>
#include <mutex>

#include "speech_input.hpp"
#include "tq_base/files.hpp"
#include "tq_base/unicode.hpp"
#include "whisper_model_file.hpp"

namespace tq_stt::local {
namespace {

thread_local std::string complaint;

void keep_first_error(ggml_log_level level, const char* text, void*) noexcept {
  if (level == GGML_LOG_LEVEL_ERROR && text && complaint.empty()) complaint = text;
}

constexpr std::string_view kLoadFailed = "failed to load whisper model";

}  // namespace

std::unexpected<tq_types::TqError> whisper_failure(std::string_view phrase, std::string_view reason) {
  return tq_types::fail(tq_types::TqError::Transcription,
                        std::format("{}: {}", phrase, reason.empty() ? "no reason was given" : reason));
}

tq_types::TqResult<WhisperContext> load_whisper_model(const std::filesystem::path& path, bool use_gpu) {
  if (path.native().contains('\0')) return whisper_failure(kLoadFailed, "the path holds a NUL character");
  if (const auto checked = check_whisper_model_file(path); !checked)
    return whisper_failure(kLoadFailed, checked.error());
  WhisperContext context(whisper_init_from_file_with_params_no_state(path.c_str(), context_parameters(use_gpu)));
  if (!context) return whisper_failure(kLoadFailed, take_whisper_complaint());
  return context;
}

tq_types::TqResult<WhisperState> new_whisper_state(whisper_context& context) {
  WhisperState state(whisper_init_state(&context));
  if (!state) return whisper_failure("failed to create whisper state", take_whisper_complaint());
  return state;
}

void prepare_whisper_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    whisper_log_set(keep_first_error, nullptr);
    ggml_log_set(keep_first_error, nullptr);
    // Without a folder, ggml also runs whatever looks like a back end in the working directory.
    ggml_backend_load_all_from_path(TQ_GGML_BACKEND_DIR);
  });
  complaint.clear();
}

std::string take_whisper_complaint() { return tq_base::to_utf8_lossy(tq_base::trim(std::exchange(complaint, {}))); }

whisper_context_params context_parameters(bool use_gpu) {
  whisper_context_params parameters = whisper_context_default_params();
  parameters.use_gpu = use_gpu;
  // The attention of the encoder's whole window costs 40 % more without it, on the processor's back end.
  parameters.flash_attn = true;
  parameters.gpu_device = 0;
  parameters.dtw_token_timestamps = false;
  parameters.dtw_aheads_preset = WHISPER_AHEADS_NONE;
  parameters.dtw_n_top = -1;
  parameters.dtw_aheads = {};
  parameters.dtw_mem_size = 128 << 20;
  return parameters;
}

whisper_full_params run_parameters(const tq_types::SttAudioInput& input, bool model_is_multilingual) {
  whisper_full_params parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  parameters.greedy.best_of = 1;
  parameters.print_special = false;
  parameters.print_progress = false;
  parameters.print_realtime = false;
  parameters.print_timestamps = false;
  if (input.language && !is_auto(*input.language)) {
    parameters.language = input.language->c_str();
  } else if (model_is_multilingual) {
    // Not `detect_language`, which stops after detecting and gives no text.
    parameters.language = "auto";
  }
  if (input.prompt) parameters.initial_prompt = input.prompt->c_str();
  return parameters;
}

}  // namespace tq_stt::local
