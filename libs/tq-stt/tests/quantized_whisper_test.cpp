#include "tq_stt/quantized_whisper.hpp"

#include <ggml.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <format>
#include <fstream>
#include <map>
#include <ranges>
#include <set>
#include <thread>

#include "tq_base/files.hpp"
#include "tq_base/owned.hpp"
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

/// Where each tensor of a model file is, read the way whisper.cpp reads them.
struct Tensor {
  std::string name;
  ggml_type type;
  std::vector<std::int32_t> extents;
  /// Where its extents begin, and where its values do.
  std::size_t extents_at, values_at, value_bytes;
};

std::vector<Tensor> tensors_of(const std::string& file) {
  struct {
    std::int32_t dimensions, name_bytes, type;
  } header;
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
  std::vector<Tensor> tensors;
  while (at < file.size()) {
    read(&header, sizeof header);
    Tensor tensor{.type = static_cast<ggml_type>(header.type), .extents_at = at};
    std::int64_t elements = 1;
    for (int dimension = 0; dimension < header.dimensions; ++dimension) {
      read(&length, 4);
      tensor.extents.push_back(length);
      elements *= length;
    }
    tensor.name = file.substr(at, header.name_bytes);
    at += header.name_bytes;
    tensor.values_at = at;
    tensor.value_bytes = elements / ggml_blck_size(tensor.type) * ggml_type_size(tensor.type);
    at += tensor.value_bytes;
    tensors.push_back(std::move(tensor));
  }
  return tensors;
}

/// Each tensor's name and type.
std::map<std::string, ggml_type> tensor_types(const std::string& file) {
  std::map<std::string, ggml_type> types;
  for (const Tensor& tensor : tensors_of(file)) types[tensor.name] = tensor.type;
  return types;
}

/// The model with `count` more matrices of half-precision zeros, 2 MB each, so that a copy of it takes a while.
std::string with_more_matrices(std::string model, int count) {
  constexpr std::int32_t kRows = 1024, kColumns = 1024, kHalfPrecision = 1;
  for (int index = 0; index < count; ++index) {
    const std::string name = std::format("extra.{}.weight", index);
    const std::int32_t header[] = {2, static_cast<std::int32_t>(name.size()), kHalfPrecision, kColumns, kRows};
    model.append(reinterpret_cast<const char*>(header), sizeof header);
    model += name;
    model.append(2UZ * kRows * kColumns, '\0');
  }
  return model;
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
    // A copy passes its check only with the weights that pay for the model here.
    if (!copies_pay_here() || weights_that_pay_here(model) == weights) must(check_quantized_copy(model, copy));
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

TEST_F(QuantizedWhisper, ADamagedModelIsRefusedWithAClearErrorAndNeverEndsTheProgram) {
  const auto tensors = tensors_of(original);
  const Tensor matrix = *std::ranges::find(tensors, "decoder.token_embedding.weight", &Tensor::name);
  // A matrix that holds no values, in a file that is otherwise whole: rows or columns of none.
  for (const std::size_t dimension : {0UZ, 1UZ}) {
    std::string damaged = original;
    damaged.erase(matrix.values_at, matrix.value_bytes);
    std::memset(&damaged[matrix.extents_at + dimension * sizeof(std::int32_t)], 0, sizeof(std::int32_t));
    const fs::path damaged_model = folder.write("damaged.bin", damaged);

    EXPECT_THAT(error_text(write_quantized_copy(damaged_model, copy, WhisperWeights::Q8_0)),
                HasSubstr("the file is damaged; download the model again"))
        << dimension;
    EXPECT_FALSE(fs::exists(copy));
    WhisperModelKeeper models(std::chrono::hours(1));
    EXPECT_THAT(error_text(models.lease(damaged_model, false)), HasSubstr("damaged")) << dimension;
    models.wait_for_copies();
  }
}

TEST_F(QuantizedWhisper, AStopEndsACopyBeforeItIsDoneAndLeavesNothingOfIt) {
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_THAT(error_text(write_quantized_copy(model, copy, WhisperWeights::Q8_0, {}, stopped.get_token())),
              HasSubstr("stopped"));
  EXPECT_EQ(std::ranges::distance(fs::directory_iterator(folder.path())), 1);

  // A keeper that goes away while it makes a copy, as when Quelvo quits, ends it rather than wait for it.
  if (!copies_pay_here()) GTEST_SKIP() << "quantized weights are no faster on this processor";
  const fs::path large = folder.write("large.bin", with_more_matrices(original, 64));
  const fs::path large_copy = quantized_copy_path(large);
  const fs::path partial = std::format("{}.{}.partial", large_copy.string(), getpid());
  auto models = std::make_unique<WhisperModelKeeper>(std::chrono::hours(1));
  models->make_quantized_copy(large);
  while (!fs::exists(partial) && !fs::exists(large_copy)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  ASSERT_FALSE(fs::exists(large_copy)) << "the copy was made before it could be stopped";
  models.reset();
  EXPECT_FALSE(fs::exists(large_copy));
  EXPECT_FALSE(fs::exists(partial));
}

TEST_F(QuantizedWhisper, AKeeperRemovesTheHalfMadeCopiesOfProgramsThatHaveEnded) {
  if (!copies_pay_here()) GTEST_SKIP() << "quantized weights are no faster on this processor";
  const pid_t running = fork();
  if (running == 0) {
    pause();
    _exit(0);
  }
  const tq_base::ScopeExit end_it([&] {
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
  });
  // No process has a number above the kernel's highest.
  const fs::path ended = std::format("{}.{}.partial", copy.string(), INT_MAX);
  const fs::path kept[] = {std::format("{}.{}.partial", copy.string(), running), copy.string() + ".1x.partial",
                           std::format("{}.{}.partial", quantized_copy_path(folder / "other.bin").string(), INT_MAX)};
  for (const fs::path& file : {ended, kept[0], kept[1], kept[2]}) folder.write(file.filename(), "half");

  WhisperModelKeeper models(std::chrono::hours(1));
  must(models.lease(model, false));
  models.wait_for_copies();
  EXPECT_FALSE(fs::exists(ended));
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST(QuantizedWeights, PayWhereTheProcessorMultipliesBytesInOneStepWithFourBitsForModelsFromSmallUp) {
  const std::vector<std::string> avx2 = {"SSE3", "AVX", "AVX2", "F16C", "FMA"}, neon = {"NEON", "ARM_FMA", "DOTPROD"};
  const struct {
    std::vector<std::string> features;
    int width;
    std::optional<WhisperWeights> weights;
  } cases[] = {
      {avx2, 384, WhisperWeights::Q8_0},
      {avx2, 512, WhisperWeights::Q8_0},
      {avx2, 768, WhisperWeights::Q4_0},
      {avx2, 1280, WhisperWeights::Q4_0},
      {{"AVX", "AVX512", "AVX512_VNNI"}, 512, WhisperWeights::Q8_0},
      {neon, 512, WhisperWeights::Q8_0},
      {neon, 768, WhisperWeights::Q4_0},
      {{"SSE3", "AVX", "F16C"}, 768, std::nullopt},
      {{"NEON", "FP16_VA"}, 512, std::nullopt},
      {{}, 768, std::nullopt},
  };
  for (const auto& [features, width, weights] : cases)
    EXPECT_EQ(weights_that_pay(features, width), weights) << features.size() << " features, width " << width;
}

// A copy made while other weights were chosen is made again, so that an update's faster weights reach the user.
TEST(QuantizedWeights, ACopyWithOtherWeightsThanPayHereFailsItsCheck) {
  if (!copies_pay_here()) GTEST_SKIP() << "quantized weights are no faster on this processor";
  tq_test::TempDir folder;
  const fs::path model = folder.write("model-768.bin", tq_test::weightless_whisper_model({.width = 768, .layers = 1}));
  const fs::path copy = quantized_copy_path(model);
  must(write_quantized_copy(model, copy, WhisperWeights::Q8_0));
  EXPECT_THAT(error_text(check_quantized_copy(model, copy)), HasSubstr("q8_0 weights where q4_0 pay"));
  must(write_quantized_copy(model, copy, WhisperWeights::Q4_0));
  must(check_quantized_copy(model, copy));
}

// The choice goes by the width written in the model's own header.
TEST(QuantizedWeights, HereGoByTheModelsWidth) {
  if (!copies_pay_here()) GTEST_SKIP() << "quantized weights are no faster on this processor";
  const tq_test::TempDir folder;
  const auto model_of = [&](int width) {
    return weights_that_pay_here(
        folder.write(std::format("model-{}.bin", width),
                     tq_test::weightless_whisper_model({.width = static_cast<std::uint32_t>(width), .layers = 1})));
  };
  EXPECT_EQ(model_of(512), WhisperWeights::Q8_0);
  EXPECT_EQ(model_of(768), WhisperWeights::Q4_0);
  EXPECT_EQ(weights_that_pay_here(folder.write("not-a-model.bin", "text")), std::nullopt);
}

TEST_F(QuantizedWhisper, AKeeperUsesTheModelUntilItsCopyIsMadeAndMakesADamagedCopyAgain) {
  if (!copies_pay_here()) GTEST_SKIP() << "quantized weights are no faster on this processor";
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
