#include "tq_platform/linux/dialog_parent.hpp"

namespace tq_platform {

void DialogParent::set(std::string parent) {
  {
    const std::lock_guard lock(mutex_);
    parent_ = std::move(parent);
  }
  told_.notify_all();
}

std::string DialogParent::await(std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  told_.wait_for(lock, wait, [this] { return parent_.has_value(); });
  return parent_.value_or("");
}

}  // namespace tq_platform
