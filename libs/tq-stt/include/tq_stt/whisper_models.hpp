#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "tq_base/guarded.hpp"
#include "tq_types/error.hpp"

struct whisper_context;
struct whisper_state;

namespace tq_stt::local {

/// A loaded model and a recognition state of its own, for one call.
class WhisperLease {
 public:
  struct Model;
  struct Slot;

  /// Without a slot, the state is freed with the lease. `window` is the one that the state last ran with.
  WhisperLease(std::shared_ptr<Model> model, whisper_state* state, Slot* slot, std::optional<int> window = {});
  WhisperLease(WhisperLease&&) noexcept;
  WhisperLease& operator=(WhisperLease&&) = delete;
  /// Hands the state back for the next call.
  ~WhisperLease();

  whisper_context& context() const;
  whisper_state& state() const { return *state_; }
  /// The encoder's window in frames that the state last ran with, as `ran_with` said; none for a new state.
  std::optional<int> window() const { return window_; }
  void ran_with(int window) { window_ = window; }
  /// Frees the state and makes a new one in its place, which holds nothing of earlier calls.
  tq_types::TqResult<void> renew_state();
  /// The file that was loaded: the model's own, or its quantized copy.
  const std::filesystem::path& file() const;

 private:
  std::shared_ptr<Model> model_;
  whisper_state* state_;
  Slot* slot_;
  std::optional<int> window_;
};

/// Whether a keeper loads the quantized copy of a model (`quantized_whisper.hpp`) and makes the copies that are
/// missing.
enum class QuantizedCopies { Used, Ignored };

/// The whisper model that the user dictates with, loaded once and kept while they go on dictating. It is freed after
/// `idle_limit` without a call, so that a program at rest holds no model. A file that changed is loaded again. Safe
/// from any thread; calls that overlap get states of their own, and one state is kept once they end.
///
/// Where it pays on this processor, the model's quantized copy is loaded in its place when the copy passes its check.
/// A copy that is missing or fails it is made on a worker, once, and meanwhile the model itself is loaded: nobody waits
/// for a copy. A model kept loaded moves to its copy once the copy is made.
class WhisperModelKeeper {
 public:
  explicit WhisperModelKeeper(std::chrono::milliseconds idle_limit = std::chrono::minutes(3),
                              QuantizedCopies copies = QuantizedCopies::Used);
  WhisperModelKeeper(const WhisperModelKeeper&) = delete;
  ~WhisperModelKeeper();

  /// Makes the copy of a model just downloaded, on the worker. `sha256` is the digest that the download was verified
  /// by, so that the copy is made from that file only; empty when there is none.
  void make_quantized_copy(const std::filesystem::path& model_path, std::string sha256 = {});
  /// Waits until no copy is wanted or being made.
  void wait_for_copies() const;

  /// Starts loading on a worker, so that a call soon after finds the model ready. Returns at once; a failure is left
  /// for that call to meet again.
  void preload(const std::filesystem::path& model_path, bool use_gpu);

  /// Waits for a load already under way. The error is whisper.cpp's, or what is wrong with the file.
  tq_types::TqResult<WhisperLease> lease(const std::filesystem::path& model_path, bool use_gpu);

  bool holds_a_model() const;

  /// A model loaded for one call alone, for a caller that keeps none. Its copy is loaded when it is sound, but none is
  /// made.
  static tq_types::TqResult<WhisperLease> lease_once(const std::filesystem::path& model_path, bool use_gpu);

 private:
  struct Copies;

  void run(const std::stop_token& stop);
  void make_copies(const std::stop_token& stop);
  /// The copy when it is sound; otherwise the model, and the copy is wanted.
  std::filesystem::path file_to_load(const std::filesystem::path& model_path);

  const std::chrono::milliseconds idle_limit_;
  const QuantizedCopies use_copies_;
  /// One load at a time, so that a call waits for the preload rather than load the model twice.
  std::mutex loading_;
  std::unique_ptr<WhisperLease::Slot> slot_;
  std::unique_ptr<Copies> copies_;
  std::jthread worker_;
  std::jthread copier_;
};

}  // namespace tq_stt::local
