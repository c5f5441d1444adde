#pragma once

#include <string>

#include "tq_desktop_rig/compositor.hpp"
#include "tq_desktop_rig/programs.hpp"

namespace tq_desktop_rig {

/// The desktop portal's file dialog from KDE: a Qt 6 application on its Wayland back end, whose name field has the
/// focus. Qt opens its accessibility tree only once accessibility is switched on, which the back end does. Needs a
/// `SessionBus` and a `Compositor`.
class QtSaveDialog {
 public:
  QtSaveDialog();

  int pid() const { return portal_->pid(); }

  /// Saves with the Return key, and gives the name of the file that the dialog answers with.
  std::string save(Compositor& compositor);

 private:
  Process portal_, request_;
};

}  // namespace tq_desktop_rig
