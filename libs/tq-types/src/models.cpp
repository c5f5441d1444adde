#include "tq_types/models.hpp"

#include <format>

#include "tq_base/ascii.hpp"
#include "tq_base/overloaded.hpp"
#include "tq_base/sha256.hpp"
#include "tq_base/strings.hpp"
#include "tq_base/unicode.hpp"

namespace tq_types {
namespace {

using tq_base::Json;

constexpr std::array<std::string_view, 4> kVerdictNames{"optimal", "tight_fit", "insufficient_ram",
                                                        "insufficient_disk"};

/// Null for `Optimal`.
Json figures_of(const ModelFitStatus& status) {
  return std::visit(tq_base::Overloaded{[](const ModelFitStatus::Optimal&) { return Json(); },
                                        [](const auto& figures) { return tq_base::to_json(figures); }},
                    status.verdict);
}

template <class Figures>
tq_base::JsonStatus read_figures(const Json& json, ModelFitStatus& status) {
  TQ_TRY(status.verdict, tq_base::from_json<Figures>(json));
  return {};
}

}  // namespace

std::string ModelFitStatus::debug_text() const {
  const std::string name = tq_base::snake_to_upper_camel(kVerdictNames[verdict.index()]);
  const Json figures = figures_of(*this);
  std::vector<std::string> fields;
  for (const auto& figure : figures.members()) fields.push_back(std::format("{}: {}", figure.key, figure.value.dump()));
  return fields.empty() ? name : std::format("{} {{ {} }}", name, tq_base::join(fields, ", "));
}

bool verify_sha256_hex(std::string_view bytes, std::string_view expected) {
  return tq_base::ascii::equals_ignoring_case(tq_base::sha256_hex(bytes), tq_base::trim(expected));
}

}  // namespace tq_types

namespace tq_base {

using tq_types::ModelFitStatus;

Json JsonCodec<ModelFitStatus>::write(const ModelFitStatus& status) {
  const std::string name(tq_types::kVerdictNames[status.verdict.index()]);
  const Json figures = tq_types::figures_of(status);
  if (figures.is_null()) return name;
  return Json::object({{name, figures}});
}

JsonStatus JsonCodec<ModelFitStatus>::read(const Json& json, ModelFitStatus& status) {
  const JsonMember named = json.members().size() == 1 ? json.members().front() : JsonMember();
  TQ_TRY(const auto index, read_variant_index(named.key.empty() ? json : Json(named.key), tq_types::kVerdictNames));
  switch (index) {
    case 1: return tq_types::read_figures<ModelFitStatus::TightFit>(named.value, status);
    case 2: return tq_types::read_figures<ModelFitStatus::InsufficientRam>(named.value, status);
    case 3: return tq_types::read_figures<ModelFitStatus::InsufficientDisk>(named.value, status);
    default: status = {}; return {};
  }
}

}  // namespace tq_base
