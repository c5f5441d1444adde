#pragma once

#include <string>

#include "tq_base/files.hpp"

namespace tq_e2e {

/// A loopback port for a program that can't be asked to choose its own, as the web view's inspector and its driver.
/// It lies below the range that the system hands out to connections and to port 0, and no other test on this machine
/// gets it for as long as this lives. A port that the system chose, closed and handed to the program can be given
/// again meanwhile, to another test's program or a connection's own end, which then drives another test's window.
class ClaimedPort {
 public:
  ClaimedPort();

  const std::string& number() const { return number_; }

 private:
  tq_base::FileDescriptor claim_;
  std::string number_;
};

}  // namespace tq_e2e
