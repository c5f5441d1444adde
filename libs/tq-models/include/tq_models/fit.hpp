#pragma once

#include <span>
#include <vector>

#include "tq_types/models.hpp"

namespace tq_models::fit {

struct ModelFitEvaluation {
  tq_types::ModelManifestEntry manifest;
  tq_types::ModelFitStatus fit_status;
};

/// The disk is judged before the memory. A figure equal to the requirement passes.
tq_types::ModelFitStatus evaluate_model_fit(const tq_types::ModelManifestEntry& entry,
                                            const tq_types::HardwareSpecs& hardware);

std::vector<ModelFitEvaluation> evaluate_catalog_fit(std::span<const tq_types::ModelManifestEntry> entries,
                                                     const tq_types::HardwareSpecs& hardware);

}  // namespace tq_models::fit
