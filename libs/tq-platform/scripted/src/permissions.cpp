#include "tq_platform/scripted/permissions.hpp"

#include <condition_variable>

namespace tq_platform {

bool ScriptedPermissions::is_accessibility_trusted(bool prompt) {
  if (prompt) ++record.lock()->accessibility_prompts;
  return script.lock()->accessibility_trusted;
}

Authorization ScriptedPermissions::request(Permission permission, std::stop_token stop) {
  record.lock()->requests.push_back(permission);
  auto now = script.lock();
  if (now->answer) return now->status[permission] = *now->answer;
  std::condition_variable_any().wait(now, stop, [] { return false; });
  return Authorization::NotDetermined;
}

}  // namespace tq_platform
