#include "tq_stt/whisper_models.hpp"

#include <functional>
#include <vector>

#include "whisper_library.hpp"

namespace tq_stt::local {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// What tells one model file from another, or from itself before it was downloaded again.
struct Identity {
  fs::path path;
  bool use_gpu = false;
  std::uintmax_t size = 0;
  fs::file_time_type modified;

  bool operator==(const Identity&) const = default;
};

tq_types::TqResult<Identity> identify(const fs::path& path, bool use_gpu) {
  std::error_code error;
  Identity identity{path, use_gpu, fs::file_size(path, error), {}};
  if (!error) identity.modified = fs::last_write_time(path, error);
  if (error) return whisper_failure("failed to load whisper model", error.message());
  return identity;
}

}  // namespace

struct WhisperLease::Model {
  Identity identity;
  WhisperContext context;
  /// Destroyed before the context that they belong to.
  tq_base::Guarded<std::vector<WhisperState>> idle_states;
};

struct WhisperLease::Slot {
  struct Held {
    std::shared_ptr<Model> model;
    int leases = 0;
    Clock::time_point last_used;
    std::optional<std::pair<fs::path, bool>> wanted;
    /// Grows with every change, for the worker to see that one came.
    std::uint64_t changes = 0;
  };

  void changed(auto&& change) {
    {
      auto locked = held.lock();
      change(*locked);
      ++locked->changes;
    }
    on_change.notify_all();
  }

  tq_base::Guarded<Held> held;
  std::condition_variable_any on_change;
};

namespace {

WhisperState take_idle_state(WhisperLease::Model& model) {
  auto idle = model.idle_states.lock();
  if (idle->empty()) return nullptr;
  WhisperState last = std::move(idle->back());
  idle->pop_back();
  return last;
}

}  // namespace

WhisperLease::WhisperLease(std::shared_ptr<Model> model, whisper_state* state, Slot* slot)
    : model_(std::move(model)), state_(state), slot_(slot) {}

WhisperLease::WhisperLease(WhisperLease&& other) noexcept
    : model_(std::move(other.model_)), state_(std::exchange(other.state_, nullptr)), slot_(other.slot_) {}

WhisperLease::~WhisperLease() {
  if (!state_) return;
  if (!slot_) {
    whisper_free_state(state_);
    return;
  }
  model_->idle_states.lock()->emplace_back(state_);
  slot_->changed([](Slot::Held& held) {
    --held.leases;
    held.last_used = Clock::now();
  });
}

whisper_context& WhisperLease::context() const { return *model_->context; }

WhisperModelKeeper::WhisperModelKeeper(std::chrono::milliseconds idle_limit)
    : idle_limit_(idle_limit),
      slot_(std::make_unique<WhisperLease::Slot>()),
      worker_(std::bind_front(&WhisperModelKeeper::run, this)) {}

WhisperModelKeeper::~WhisperModelKeeper() {
  worker_.request_stop();
  worker_.join();
}

void WhisperModelKeeper::preload(const fs::path& model_path, bool use_gpu) {
  slot_->changed([&](auto& held) { held.wanted.emplace(model_path, use_gpu); });
}

tq_types::TqResult<WhisperLease> WhisperModelKeeper::lease(const fs::path& model_path, bool use_gpu) {
  prepare_whisper_library();
  TQ_TRY(const Identity identity, identify(model_path, use_gpu));
  const std::scoped_lock one_load(loading_);
  std::shared_ptr<WhisperLease::Model> model, replaced;
  {
    auto held = slot_->held.lock();
    if (held->model && held->model->identity == identity) model = held->model;
    // Freed before the next is loaded, so that two never take the memory at once.
    else if (held->leases == 0)
      replaced = std::move(held->model);
  }
  replaced.reset();
  if (!model) {
    TQ_TRY(auto context, load_whisper_model(model_path, use_gpu));
    model = std::make_shared<WhisperLease::Model>(identity, std::move(context));
  }

  WhisperState state = take_idle_state(*model);
  if (!state) {
    TQ_TRY(state, new_whisper_state(*model->context));
  }
  slot_->changed([&](auto& held) {
    held.model = model;
    ++held.leases;
  });
  return WhisperLease(std::move(model), state.release(), slot_.get());
}

tq_types::TqResult<WhisperLease> WhisperModelKeeper::lease_once(const fs::path& model_path, bool use_gpu) {
  prepare_whisper_library();
  TQ_TRY(auto context, load_whisper_model(model_path, use_gpu));
  auto model = std::make_shared<WhisperLease::Model>(Identity{model_path, use_gpu}, std::move(context));
  TQ_TRY(auto state, new_whisper_state(*model->context));
  return WhisperLease(std::move(model), state.release(), nullptr);
}

bool WhisperModelKeeper::holds_a_model() const { return slot_->held.lock()->model != nullptr; }

void WhisperModelKeeper::run(const std::stop_token& stop) {
  auto held = slot_->held.lock();
  while (!stop.stop_requested()) {
    if (auto wanted = std::exchange(held->wanted, std::nullopt)) {
      held.unlock();
      // A failure is met again by the call that needs the model.
      (void)lease(wanted->first, wanted->second);
      held.lock();
      continue;
    }
    const std::uint64_t seen = held->changes;
    const auto came = [&] { return held->changes != seen; };
    if (!held->model || held->leases > 0) {
      slot_->on_change.wait(held, stop, came);
      continue;
    }
    const auto idle_until = held->last_used + idle_limit_;
    if (Clock::now() < idle_until) {
      slot_->on_change.wait_until(held, stop, idle_until, came);
      continue;
    }
    auto idle = std::move(held->model);
    held.unlock();
    idle.reset();
    held.lock();
  }
}

}  // namespace tq_stt::local
