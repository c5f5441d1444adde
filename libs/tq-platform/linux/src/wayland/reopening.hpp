#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "tq_base/guarded.hpp"
#include "tq_base/worker_pool.hpp"
#include "tq_platform/clipboard.hpp"
#include "wayland/connection.hpp"
#include "wayland/data_control.hpp"
#include "wayland/key_sender.hpp"

namespace tq_platform::wayland {

/// A piece that lives on a connection of its own. Once the compositor has ended that connection (a protocol error
/// anywhere on it ends everything there), the next use opens a new one and the piece anew on it. One new connection
/// is tried for each that ended, so that a compositor that ends every one costs one try. Safe from any thread.
template <class Piece>
class Reopening {
 public:
  using Opener = std::function<std::shared_ptr<Piece>(std::shared_ptr<Connection>)>;

  Reopening(std::shared_ptr<Connection> connection, std::shared_ptr<Piece> piece, Opener opener)
      : opener_(std::move(opener)), state_(State{std::move(connection), std::move(piece)}) {}

  struct Current {
    /// Null once a new connection gave none.
    std::shared_ptr<Piece> piece;
    /// How many times it was opened anew.
    std::uint64_t generation = 0;
    /// Its connection has ended, and a new one is still to be opened.
    bool ended = false;
  };

  /// Opens a new connection where the last one ended, which takes a while: not for the main thread. The old piece ends
  /// here too.
  Current current() {
    const std::lock_guard one_at_a_time(reopening_);
    if (const Current now = known(); !now.ended) return now;
    auto fresh = Connection::open();
    auto piece = fresh ? opener_(fresh) : nullptr;
    if (!piece) fresh = nullptr;
    std::shared_ptr<Piece> old;
    const auto now = state_.lock();
    old = std::exchange(now->piece, std::move(piece));
    now->connection = std::move(fresh);
    ++now->generation;
    return {now->piece, now->generation};
  }

  /// As it stands, without waiting for a new connection.
  Current known() const {
    const auto now = state_.lock();
    return {now->piece, now->generation, now->connection && now->connection->is_broken()};
  }

 private:
  struct State {
    std::shared_ptr<Connection> connection;
    std::shared_ptr<Piece> piece;
    std::uint64_t generation = 0;
  };

  const Opener opener_;
  std::mutex reopening_;
  tq_base::Guarded<State> state_;
};

/// The data-control clipboard, which moves to a new connection when its own ends. On the main thread it never waits for
/// that: it counts as a new connection would, a restore goes there once it is open, and a write fails meanwhile.
class ReopeningClipboard final : public Clipboard {
 public:
  ReopeningClipboard(std::shared_ptr<Connection> connection, std::shared_ptr<DataControlClipboard> clipboard,
                     std::shared_ptr<MainLoop> main_loop, const LinuxTimeLimits& limits);

  ClipboardContents save() override;
  void restore(ClipboardContents contents) override;
  bool set_text(std::string_view text) override;
  std::uint64_t change_count() override;
  /// As `DataControlClipboard::expect_paste`.
  void expect_paste();

 private:
  /// On the main thread as it stands, and a new connection is opened meanwhile where it ended.
  Reopening<DataControlClipboard>::Current now();

  const std::shared_ptr<MainLoop> main_loop_;
  Reopening<DataControlClipboard> reopening_;
  /// Opens the new connection for the main thread.
  tq_base::WorkerPool reopener_{1};
};

/// The virtual keyboard, which moves to a new connection when its own ends.
class ReopeningKeys final : public KeySender {
 public:
  ReopeningKeys(std::shared_ptr<Connection> connection, std::shared_ptr<KeySender> keys,
                std::chrono::milliseconds time_limit);

  bool send(std::span<const KeyMove> moves) override;
  bool type(std::u32string_view text) override;
  std::optional<std::string> why_unavailable() const override;

 private:
  mutable Reopening<KeySender> reopening_;
};

}  // namespace tq_platform::wayland
