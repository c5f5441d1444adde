#pragma once

#include <map>
#include <optional>
#include <vector>

#include "tq_base/guarded.hpp"
#include "tq_platform/permissions.hpp"

namespace tq_platform {

class ScriptedPermissions final : public Permissions {
 public:
  struct Script {
    bool accessibility_trusted = true;
    std::map<Permission, Authorization> status{{Permission::Microphone, Authorization::Authorized},
                                               {Permission::SpeechRecognition, Authorization::Authorized}};
    /// What the user says when asked. With none, the request stays open until it is stopped.
    std::optional<Authorization> answer = Authorization::Authorized;
  };

  struct Record {
    int accessibility_prompts = 0;
    std::vector<Permission> requests;
  };

  tq_base::Guarded<Script> script;
  tq_base::Guarded<Record> record;

  bool is_accessibility_trusted(bool prompt) override;
  Authorization status(Permission permission) override { return script.lock()->status[permission]; }
  Authorization request(Permission permission, std::stop_token stop) override;
};

}  // namespace tq_platform
