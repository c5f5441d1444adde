#include "tq_stt/quantized_whisper.hpp"

#include <ggml.h>
#include <gmock/gmock.h>

#include <cstring>
#include <format>
#include <fstream>
#include <map>
#include <ranges>
#include <set>

#include "tq_base/files.hpp"
#include "tq_base/process.hpp"
#include "tq_base/sha256.hpp"
#include "tq_stt/local.hpp"
#include "tq_stt/whisper_models.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"
#include "tq_test/whisper_model.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tq_stt::local;
using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;

/// Each tensor's name and type, read the way whisper.cpp reads them.
std::map<std::string, ggml_type> tensor_types(const std::string& file) {
  struct {
    std::int32_t dimensions, name_bytes, type;
  } tensor;
  std::size_t at = 12 * 4;
  const auto read = [&](void* into, std::size_t bytes) {
    std::memcpy(into, file.data() + at, bytes);
    at += bytes;
  };
  std::int32_t bands, bins, words, length;
  read(&bands, 4);
  read(&bins, 4);
  at += 4UZ * bands * bins;
  read(&words, 4);
  while (words-- > 0) {
    read(&length, 4);
    at += length;
  }
  std::map<std::string, ggml_type> types;
  while (at < file.size()) {
    read(&tensor, sizeof tensor);
    std::int64_t elements = 1;
    for (int dimension = 0; dimension < tensor.dimensions; ++dimension) {
      read(&length, 4);
      elements *= length;
    }
    const std::string name = file.substr(at, tensor.name_bytes);
    at += tensor.name_bytes;
    const auto type = static_cast<ggml_type>(tensor.type);
    types[name] = type;
    at += elements / ggml_blck_size(type) * ggml_type_size(type);
  }
  return types;
}

struct QuantizedWhisper : testing::Test {
  /// Timestamps on, over more than one window, which the model needs to recite.
  std::string heard_from(const fs::path& model) const {
    const std::vector samples(33 * 16'000, 0.1f);
    return must(EmbeddedWhisperProvider("test", model, false).transcribe({samples, "auto"}, {})).text;
  }

  tq_test::TempDir folder;
  const std::string original = tq_test::reciting_whisper_model("Guten Morgen.");
  const fs::path model = folder.write("ggml-model.bin", original);
  const fs::path copy = quantized_copy_path(model);
};

TEST_F(QuantizedWhisper, QuantizesTheMatricesThatWhisperCppDoesAndSaysTheSame) {
  EXPECT_EQ(heard_from(model), "Guten Morgen. Guten Morgen.");
  for (const auto& [weights, type] :
       {std::pair(WhisperWeights::Q8_0, GGML_TYPE_Q8_0), {WhisperWeights::Q4_0, GGML_TYPE_Q4_0}}) {
    must(write_quantized_copy(model, copy, weights, tq_base::sha256_hex(original)));
    must(check_quantized_copy(model, copy));
    const auto types = tensor_types(must(tq_base::read_file(copy)));
    EXPECT_EQ(types, [&] {
      auto expected = tensor_types(original);
      for (auto& [name, kept] : expected) {
        const bool matrix = name.ends_with(".weight") && !name.contains("_ln.") && !name.contains("ln_post.") &&
                            !name.starts_with("decoder.ln.") && !name.contains("conv");
        if (matrix) kept = type;
      }
      return expected;
    }());
    EXPECT_EQ(types.at("encoder.conv1.weight"), GGML_TYPE_F16);
    EXPECT_EQ(types.at("encoder.conv1.bias"), GGML_TYPE_F32);
    EXPECT_EQ(types.at("decoder.token_embedding.weight"), type);
    EXPECT_EQ(heard_from(copy), "Guten Morgen. Guten Morgen.");
  }
  EXPECT_THAT(fs::directory_iterator(folder.path()) | std::views::transform([](auto& entry) {
                return entry.path().filename().string();
              }) | std::ranges::to<std::set>(),
              testing::ElementsAre("ggml-model.bin", "ggml-model.bin.quantized", "ggml-model.bin.quantized.check"));
}

TEST_F(QuantizedWhisper, MakesTheSameFileAsWhisperCppsOwnQuantizer) {
  for (const auto& [weights, name] : {std::pair(WhisperWeights::Q8_0, "q8_0"), {WhisperWeights::Q4_0, "q4_0"}}) {
    const fs::path theirs = folder / std::format("theirs-{}.bin", name);
    const auto ran = must(tq_base::run_process({"whisper-quantize", {model.string(), theirs.string(), name}}));
    ASSERT_TRUE(ran.status.success()) << ran.errors;
    must(write_quantized_copy(model, copy, weights));
    EXPECT_TRUE(must(tq_base::read_file(copy)) == must(tq_base::read_file(theirs))) << name;
  }
}

TEST_F(QuantizedWhisper, ACopyOrModelThatChangedSinceFailsTheCheck) {
  const std::string check_path = copy_check_path(copy);
  const auto remade = [&] {
    folder.write(model.filename().string(), original);
    must(write_quantized_copy(model, copy, WhisperWeights::Q8_0));
    return must(tq_base::read_file(copy));
  };
  const std::string good = remade();
  const struct {
    std::function<void()> change;
    std::string_view reason;
  } cases[] = {
      {[&] { folder.write(copy.filename().string(), good.substr(0, good.size() - 1)); }, "cut short"},
      {[&] { folder.write(copy.filename().string(), std::string(good).replace(good.size() / 2, 1, "\x7f")); },
       "changed since it was made"},
      {[&] { fs::remove(check_path); }, "its check cannot be read"},
      {[&] { folder.write(fs::path(check_path).filename().string(), "{\"weights\": 1}"); }, "damaged"},
      {[&] { folder.write(model.filename().string(), original + "x"); }, "the model changed"},
      {[&] { fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(1)); }, "the model changed"},
  };
  for (const auto& [change, reason] : cases) {
    remade();
    must(check_quantized_copy(model, copy));
    change();
    EXPECT_THAT(error_text(check_quantized_copy(model, copy)), HasSubstr(reason));
  }
}

TEST_F(QuantizedWhisper, RefusesASourceThatIsNotTheDownloadedFileOrNotOneToQuantize) {
  const std::string other_digest(64, 'a');
  EXPECT_THAT(error_text(write_quantized_copy(model, copy, WhisperWeights::Q8_0, other_digest)),
              HasSubstr("not the file that was downloaded"));
  EXPECT_THAT(error_text(write_quantized_copy(folder.write("cut.bin", original.substr(0, original.size() - 9)), copy,
                                              WhisperWeights::Q8_0)),
              HasSubstr("cut short"));
  EXPECT_FALSE(fs::exists(copy));
  must(write_quantized_copy(model, copy, WhisperWeights::Q8_0));
  EXPECT_THAT(error_text(write_quantized_copy(copy, folder / "again.bin", WhisperWeights::Q4_0)),
              HasSubstr("quantized already"));
  EXPECT_FALSE(fs::exists(folder / "again.bin"));
  // Nothing half written is left behind.
  EXPECT_EQ(std::ranges::distance(fs::directory_iterator(folder.path())), 4);
}

TEST(QuantizedWeights, PayWhereTheProcessorMultipliesBytesInOneStep) {
  const struct {
    std::vector<std::string> features;
    std::optional<WhisperWeights> weights;
  } cases[] = {
      {{"SSE3", "AVX", "AVX2", "F16C", "FMA"}, WhisperWeights::Q8_0},
      {{"AVX", "AVX512", "AVX512_VNNI"}, WhisperWeights::Q8_0},
      {{"NEON", "ARM_FMA", "DOTPROD"}, WhisperWeights::Q8_0},
      {{"SSE3", "AVX", "F16C"}, std::nullopt},
      {{"NEON", "FP16_VA"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [features, weights] : cases) EXPECT_EQ(weights_that_pay(features), weights) << features.size();
}

TEST_F(QuantizedWhisper, AKeeperUsesTheModelUntilItsCopyIsMadeAndMakesADamagedCopyAgain) {
  if (!weights_that_pay_here()) GTEST_SKIP() << "quantized weights are no faster on this processor";
  WhisperModelKeeper models(std::chrono::hours(1));
  EXPECT_EQ(must(models.lease(model, false)).file(), model);
  models.wait_for_copies();
  must(check_quantized_copy(model, copy));
  // The model kept loaded moves to the copy.
  EXPECT_TRUE(tq_test::eventually([&] { return must(models.lease(model, false)).file() == copy; }));

  const std::string good = must(tq_base::read_file(copy));
  folder.write(copy.filename().string(), good.substr(0, good.size() / 2));
  EXPECT_EQ(must(models.lease(model, false)).file(), model);
  models.wait_for_copies();
  EXPECT_EQ(must(models.lease(model, false)).file(), copy);

  // A model that cannot be quantized is used as it is.
  EXPECT_EQ(must(models.lease(copy, false)).file(), copy);
  models.wait_for_copies();
  EXPECT_EQ(must(models.lease(copy, false)).file(), copy);
  EXPECT_FALSE(fs::exists(quantized_copy_path(copy)));

  WhisperModelKeeper unquantized(std::chrono::hours(1), QuantizedCopies::Ignored);
  EXPECT_EQ(must(unquantized.lease(model, false)).file(), model);
}

}  // namespace
