#include "tq_models/fit.hpp"

namespace tq_models::fit {

using tq_types::HardwareSpecs;
using tq_types::ModelFitStatus;
using tq_types::ModelManifestEntry;

ModelFitStatus evaluate_model_fit(const ModelManifestEntry& entry, const HardwareSpecs& hardware) {
  const std::uint64_t disk = hardware.available_disk_mb;
  const std::uint64_t ram = hardware.available_ram_mb;
  if (disk < entry.disk_required_mb) return {ModelFitStatus::InsufficientDisk{disk, entry.disk_required_mb}};
  if (ram < entry.min_ram_mb) return {ModelFitStatus::InsufficientRam{ram, entry.min_ram_mb}};
  if (ram < entry.recommended_ram_mb) return {ModelFitStatus::TightFit{ram, entry.recommended_ram_mb}};
  return {ModelFitStatus::Optimal{}};
}

std::vector<ModelFitEvaluation> evaluate_catalog_fit(std::span<const ModelManifestEntry> entries,
                                                     const HardwareSpecs& hardware) {
  std::vector<ModelFitEvaluation> evaluations;
  for (const auto& entry : entries) evaluations.push_back({entry, evaluate_model_fit(entry, hardware)});
  return evaluations;
}

}  // namespace tq_models::fit
