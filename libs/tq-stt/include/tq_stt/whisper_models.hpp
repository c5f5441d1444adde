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

  /// Without a slot, the state is freed with the lease.
  WhisperLease(std::shared_ptr<Model> model, whisper_state* state, Slot* slot);
  WhisperLease(WhisperLease&&) noexcept;
  WhisperLease& operator=(WhisperLease&&) = delete;
  /// Hands the state back for the next call.
  ~WhisperLease();

  whisper_context& context() const;
  whisper_state& state() const { return *state_; }

 private:
  std::shared_ptr<Model> model_;
  whisper_state* state_;
  Slot* slot_;
};

/// The whisper model that the user dictates with, loaded once and kept while they go on dictating. It is freed after
/// `idle_limit` without a call, so that a program at rest holds no model. A file that changed is loaded again. Safe
/// from any thread; calls that overlap get states of their own.
class WhisperModelKeeper {
 public:
  explicit WhisperModelKeeper(std::chrono::milliseconds idle_limit = std::chrono::minutes(3));
  WhisperModelKeeper(const WhisperModelKeeper&) = delete;
  ~WhisperModelKeeper();

  /// Starts loading on a worker, so that a call soon after finds the model ready. Returns at once; a failure is left
  /// for that call to meet again.
  void preload(const std::filesystem::path& model_path, bool use_gpu);

  /// Waits for a load already under way. The error is whisper.cpp's, or what is wrong with the file.
  tq_types::TqResult<WhisperLease> lease(const std::filesystem::path& model_path, bool use_gpu);

  bool holds_a_model() const;

  /// A model loaded for one call alone, for a caller that keeps none.
  static tq_types::TqResult<WhisperLease> lease_once(const std::filesystem::path& model_path, bool use_gpu);

 private:
  void run(const std::stop_token& stop);

  const std::chrono::milliseconds idle_limit_;
  /// One load at a time, so that a call waits for the preload rather than load the model twice.
  std::mutex loading_;
  std::unique_ptr<WhisperLease::Slot> slot_;
  std::jthread worker_;
};

}  // namespace tq_stt::local
