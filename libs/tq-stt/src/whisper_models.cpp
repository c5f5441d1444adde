#include "tq_stt/whisper_models.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <format>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "tq_base/log.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "whisper_library.hpp"
#include "whisper_threads.hpp"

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

/// Sizes and times of change of the model and its copy, which tell whether either changed since the copy was checked.
std::string stamp_of(const fs::path& model, const fs::path& copy) {
  std::string stamp;
  for (const fs::path& file : {model, copy}) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    const auto changed = error ? fs::file_time_type() : fs::last_write_time(file, error);
    stamp += error ? "missing;" : std::format("{}@{};", size, changed.time_since_epoch().count());
  }
  return stamp;
}

fs::path sound_copy_or_model(const fs::path& model_path) {
  if (!copies_pay_here()) return model_path;
  const fs::path copy = quantized_copy_path(model_path);
  return check_quantized_copy(model_path, copy) ? copy : model_path;
}

}  // namespace

struct WhisperModelKeeper::Copies {
  struct Wanted {
    fs::path model;
    std::string sha256;
  };
  struct Queue {
    std::deque<Wanted> wanted;
    bool making = false;
    /// The stamps of the copies that passed their check.
    std::map<fs::path, std::string> sound;
    /// The stamps for which a copy was asked for. A copy that cannot be made is asked for again only once something
    /// changed.
    std::set<std::string> asked;
    /// The stamps of copies that whisper.cpp would not load.
    std::set<std::string> refused;
    /// The models beside which the half-made copies of programs that were killed have been looked for.
    std::set<fs::path> tidied;
  };

  /// Once for each model: a program killed while it made a copy leaves a copy's size of disk behind.
  void tidy(const fs::path& model) {
    if (state.lock()->tidied.insert(model).second) remove_abandoned_copies(model);
  }

  void want(Wanted wanted) {
    {
      auto queue = state.lock();
      if (std::ranges::contains(queue->wanted, wanted.model, &Wanted::model)) return;
      queue->wanted.push_back(std::move(wanted));
    }
    on_change.notify_all();
  }

  tq_base::Guarded<Queue> state;
  mutable std::condition_variable_any on_change;
};

struct WhisperLease::Model {
  fs::path source;
  Identity identity;
  WhisperContext context;
  /// Destroyed before the context that they belong to. One at most: calls overlap only while a stopped one goes on,
  /// and what they took is given back once they end.
  struct IdleState {
    WhisperState state;
    std::optional<int> window;
  };
  tq_base::Guarded<std::vector<IdleState>> idle_states;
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

WhisperLease::Model::IdleState take_idle_state(WhisperLease::Model& model) {
  auto idle = model.idle_states.lock();
  if (idle->empty()) return {};
  auto last = std::move(idle->back());
  idle->pop_back();
  return last;
}

}  // namespace

WhisperLease::WhisperLease(std::shared_ptr<Model> model, whisper_state* state, Slot* slot, std::optional<int> window)
    : model_(std::move(model)), state_(state), slot_(slot), window_(window) {}

WhisperLease::WhisperLease(WhisperLease&& other) noexcept
    : model_(std::move(other.model_)),
      state_(std::exchange(other.state_, nullptr)),
      slot_(other.slot_),
      window_(other.window_) {}

WhisperLease::~WhisperLease() {
  if (!state_) return;
  WhisperState state(state_);
  if (slot_) {
    auto idle = model_->idle_states.lock();
    if (idle->empty()) idle->push_back({std::move(state), window_});
  }
  if (state) {
    // A state is tens of megabytes, and the heap keeps what is freed unless it is told to give it back.
    state.reset();
    malloc_trim(0);
  }
  if (!slot_) return;
  slot_->changed([](Slot::Held& held) {
    --held.leases;
    held.last_used = Clock::now();
  });
}

whisper_context& WhisperLease::context() const { return *model_->context; }

tq_types::TqResult<void> WhisperLease::renew_state() {
  TQ_TRY(WhisperState renewed, new_whisper_state(*model_->context));
  WhisperState old(std::exchange(state_, renewed.release()));
  window_.reset();
  return {};
}

const fs::path& WhisperLease::file() const { return model_->identity.path; }

WhisperModelKeeper::WhisperModelKeeper(std::chrono::milliseconds idle_limit, QuantizedCopies copies)
    : idle_limit_(idle_limit),
      use_copies_(copies),
      slot_(std::make_unique<WhisperLease::Slot>()),
      copies_(std::make_unique<Copies>()),
      worker_(std::bind_front(&WhisperModelKeeper::run, this)),
      copier_(std::bind_front(&WhisperModelKeeper::make_copies, this)) {}

WhisperModelKeeper::~WhisperModelKeeper() {
  copier_.request_stop();
  worker_.request_stop();
  copier_.join();
  worker_.join();
}

void WhisperModelKeeper::make_quantized_copy(const fs::path& model_path, std::string sha256) {
  if (use_copies_ != QuantizedCopies::Used) return;
  copies_->tidy(model_path);
  copies_->want({model_path, std::move(sha256)});
}

void WhisperModelKeeper::wait_for_copies() const {
  auto queue = copies_->state.lock();
  copies_->on_change.wait(queue, [&] { return queue->wanted.empty() && !queue->making; });
}

fs::path WhisperModelKeeper::file_to_load(const fs::path& model_path) {
  if (use_copies_ == QuantizedCopies::Ignored || !copies_pay_here()) return model_path;
  copies_->tidy(model_path);
  const fs::path copy = quantized_copy_path(model_path);
  const std::string stamp = stamp_of(model_path, copy);
  {
    auto queue = copies_->state.lock();
    if (queue->refused.contains(stamp)) return model_path;
    if (queue->sound[copy] == stamp) return copy;
  }
  // Read whole, which the load that follows would do anyway.
  const auto checked = check_quantized_copy(model_path, copy);
  if (checked) {
    copies_->state.lock()->sound[copy] = stamp;
    return copy;
  }
  if (!copies_->state.lock()->asked.insert(stamp).second) return model_path;
  tq_base::log::info("tq_stt::whisper", "making the quantized copy", {{"reason", checked.error().message}});
  copies_->want({model_path, {}});
  return model_path;
}

void WhisperModelKeeper::make_copies(const std::stop_token& stop) {
  // It takes a core for a second or more, while the user may be dictating with the model itself.
  static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10));
  auto queue = copies_->state.lock();
  while (!stop.stop_requested()) {
    if (queue->wanted.empty()) {
      queue->making = false;
      copies_->on_change.notify_all();
      copies_->on_change.wait(queue, stop, [&] { return !queue->wanted.empty(); });
      continue;
    }
    const Copies::Wanted wanted = std::move(queue->wanted.front());
    queue->wanted.pop_front();
    queue->making = true;
    queue.unlock();

    const auto weights = weights_that_pay_here(wanted.model);
    std::optional<std::string_view> verified_digest;
    if (!wanted.sha256.empty()) verified_digest = wanted.sha256;
    tq_types::TqResult<void> made;
    if (weights)
      made = write_quantized_copy(wanted.model, quantized_copy_path(wanted.model), *weights, verified_digest, stop);
    if (!made && !stop.stop_requested())
      tq_base::log::warn("tq_stt::whisper", "the quantized copy was not made", {{"reason", made.error().message}});
    std::optional<bool> moves_to_copy;
    if (made && weights) {
      const auto held = slot_->held.lock();
      if (held->model && held->model->source == wanted.model) moves_to_copy = held->model->identity.use_gpu;
    }
    if (moves_to_copy) preload(wanted.model, *moves_to_copy);
    queue.lock();
  }
}

void WhisperModelKeeper::preload(const fs::path& model_path, bool use_gpu) {
  // A take begins: the threads of its first run are chosen by how busy the processors are while it is spoken.
  whisper_will_run();
  slot_->changed([&](auto& held) { held.wanted.emplace(model_path, use_gpu); });
}

tq_types::TqResult<WhisperLease> WhisperModelKeeper::lease(const fs::path& model_path, bool use_gpu) {
  prepare_whisper_library();
  const fs::path file = file_to_load(model_path);
  TQ_TRY(Identity identity, identify(file, use_gpu));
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
    auto context = load_whisper_model(file, use_gpu);
    if (!context && file != model_path) {
      // whisper.cpp refused a copy that passed its check: the model itself is always at hand.
      tq_base::log::warn("tq_stt::whisper", "the quantized copy did not load", {{"reason", context.error().message}});
      {
        auto queue = copies_->state.lock();
        queue->refused.insert(queue->sound[file]);
      }
      TQ_TRY(identity, identify(model_path, use_gpu));
      context = load_whisper_model(model_path, use_gpu);
    }
    if (!context) return std::unexpected(std::move(context).error());
    tq_base::log::info("tq_stt::whisper", "loaded the whisper model",
                       {{"weights", identity.path == model_path ? "downloaded" : "quantized"}});
    model = std::make_shared<WhisperLease::Model>(model_path, identity, std::move(*context));
  }

  auto [state, window] = take_idle_state(*model);
  if (!state) {
    TQ_TRY(state, new_whisper_state(*model->context));
  }
  slot_->changed([&](auto& held) {
    held.model = model;
    ++held.leases;
  });
  return WhisperLease(std::move(model), state.release(), slot_.get(), window);
}

tq_types::TqResult<WhisperLease> WhisperModelKeeper::lease_once(const fs::path& model_path, bool use_gpu) {
  prepare_whisper_library();
  const fs::path file = sound_copy_or_model(model_path);
  TQ_TRY(auto context, load_whisper_model(file, use_gpu));
  auto model = std::make_shared<WhisperLease::Model>(model_path, Identity{file, use_gpu}, std::move(context));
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
