#include "hud/render_state.hpp"

#include "json_text.hpp"

namespace tq_native {

std::optional<HudRenderState> HudRenderState::decode(std::string_view text) {
  const auto json = tq_base::Json::parse(text);
  if (!json) return std::nullopt;
  auto state = tq_base::from_json<HudRenderState>(without_nulls(*json));
  return state ? std::optional(std::move(*state)) : std::nullopt;
}

}  // namespace tq_native
