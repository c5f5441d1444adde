#pragma once

#include <memory>
#include <string>

namespace tq_e2e {

/// The desktop's side of the tray, on the test's session bus. Its questions are about the icon that registered last,
/// and wait until there is one.
class TrayHost {
 public:
  TrayHost();
  ~TrayHost();

  /// Waits for an item with this label.
  void click(const std::string& label) const;
  bool is_checked(const std::string& label) const;
  std::string icon_file() const;
  /// Before the program starts again.
  void forget_icon();

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace tq_e2e
