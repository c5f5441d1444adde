#include "tq_e2e/installed_whisper.hpp"

#include "tq_base/files.hpp"
#include "tq_base/sha256.hpp"
#include "tq_e2e/program.hpp"
#include "tq_models/registry.hpp"
#include "tq_stt/quantized_whisper.hpp"
#include "tq_test/check.hpp"
#include "tq_test/trained_whisper_model.hpp"

namespace tq_e2e {

tq_base::Result<std::filesystem::path, std::string> install_trained_whisper_model(std::string_view repository,
                                                                                  std::string_view model_id,
                                                                                  std::string_view display_name) {
  const auto trained = tq_test::trained_whisper_model(repository);
  if (!trained) return std::unexpected(trained.error());
  auto registry = tq_test::must(tq_models::ModelRegistry::open(data_dir() / "models_registry"));
  const auto model = data_dir() / "models_registry/models" / model_id / trained->filename();
  std::filesystem::create_directories(model.parent_path());
  std::filesystem::copy_file(*trained, model, std::filesystem::copy_options::overwrite_existing);
  const std::string sha256 = tq_base::sha256_hex(tq_test::must(tq_base::read_file(model)));
  // What the program does once a download has passed its check.
  if (const auto weights = tq_stt::local::weights_that_pay_here(model)) {
    tq_test::must(
        tq_stt::local::write_quantized_copy(model, tq_stt::local::quantized_copy_path(model), *weights, sha256));
  }
  tq_test::must(registry.register_installed({.model_id = std::string(model_id),
                                             .display_name = std::string(display_name),
                                             .role = tq_types::ModelRole::Stt,
                                             .engine = tq_types::LocalEngineKind::WhisperCpp,
                                             .local_path = model.string(),
                                             .sha256 = sha256}));
  tq_test::must(registry.set_active_model(tq_types::ModelRole::Stt, model_id));
  return model;
}

}  // namespace tq_e2e
