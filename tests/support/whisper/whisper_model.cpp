#include "tq_test/whisper_model.hpp"

#include <cstring>
#include <format>
#include <functional>
#include <map>
#include <numeric>
#include <span>
#include <vector>

#include "tq_base/strings.hpp"

namespace tq_test {
namespace {

using Numbers = std::vector<std::uint32_t>;

constexpr std::uint32_t kMagic = 0x67676d6c;
constexpr std::uint32_t kAudioContext = 1500, kTextContext = 448;
constexpr std::uint32_t kMelBands = 80, kSpectrumBins = 201;
constexpr std::uint32_t kSinglePrecision = 0, kHalfPrecision = 1;

// The library makes up the special tokens that follow the words, and tells a multilingual model by their number.
constexpr std::uint32_t kFirstWord = 256, kWords = 50'257, kVocabulary = 51'865;
constexpr std::uint32_t kEndOfText = 50'257, kStart = 50'258, kGerman = 50'261, kTranscribe = 50'359;
constexpr std::uint32_t kTimeZero = 50'364, kTimeOneSecond = kTimeZero + 50;

void append(std::string& file, const Numbers& numbers) {
  file.append(reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(std::uint32_t));
}

std::string word_for(std::uint32_t token, std::span<const std::string_view> words) {
  // Every byte is a word, so that any prompt can be spelt.
  if (token < kFirstWord) return {static_cast<char>(token)};
  return token - kFirstWord < words.size() ? std::format(" {}", words[token - kFirstWord]) : std::format(" w{}", token);
}

std::string all_but_the_weights(WhisperModelShape shape, std::span<const std::string_view> words) {
  const std::uint32_t heads = shape.width / 64;
  std::string file;
  append(file, {kMagic, shape.multilingual ? kVocabulary : kVocabulary - 1});
  append(file, {kAudioContext, shape.width, heads, shape.layers});
  append(file, {kTextContext, shape.width, heads, shape.layers});
  append(file, {kMelBands, kHalfPrecision});

  append(file, {kMelBands, kSpectrumBins});
  file.append(sizeof(float) * kMelBands * kSpectrumBins, '\0');

  append(file, {kWords});
  for (std::uint32_t token = 0; token < kWords; ++token) {
    const std::string word = word_for(token, words);
    append(file, {static_cast<std::uint32_t>(word.size())});
    file += word;
  }
  return file;
}

/// The tensors of a model with one layer. Every weight is 0 unless it is given by its place.
class Weights {
 public:
  static constexpr std::uint32_t kWidth = WhisperModelShape().width;
  using Values = std::map<std::size_t, float>;

  explicit Weights(std::string& file) : file_(file) {}

  template <class Number>
  void add(const std::string& name, const Numbers& extents, const Values& values = {}) {
    append(file_, {static_cast<std::uint32_t>(extents.size()), static_cast<std::uint32_t>(name.size()),
                   sizeof(Number) == sizeof(float) ? kSinglePrecision : kHalfPrecision});
    append(file_, extents);
    file_ += name;
    const std::size_t start = file_.size();
    file_.append(std::reduce(extents.begin(), extents.end(), sizeof(Number), std::multiplies()), '\0');
    for (const auto& [place, value] : values) {
      const auto number = static_cast<Number>(value);
      std::memcpy(&file_[start + place * sizeof number], &number, sizeof number);
    }
  }

  void add_norm(const std::string& name) {
    Values ones;
    for (std::size_t place = 0; place < kWidth; ++place) ones[place] = 1;
    add<float>(name + ".weight", {kWidth}, ones);
    add<float>(name + ".bias", {kWidth});
  }

  void add_linear(const std::string& name, std::uint32_t inputs, std::uint32_t outputs, const Values& values = {}) {
    add<_Float16>(name + ".weight", {inputs, outputs}, values);
    if (!name.ends_with(".key")) add<float>(name + ".bias", {outputs});
  }

  void add_attention(const std::string& name) {
    add_norm(name + "_ln");
    for (const char* part : {".query", ".key", ".value", ".out"}) add_linear(name + part, kWidth, kWidth);
  }

  void add_layer(const std::string& name, const Values& widening = {}, const Values& narrowing = {}) {
    add_attention(name + ".attn");
    add_norm(name + ".mlp_ln");
    add_linear(name + ".mlp.0", kWidth, 4 * kWidth, widening);
    add_linear(name + ".mlp.2", 4 * kWidth, kWidth, narrowing);
  }

  void add_deaf_encoder() {
    add<float>("encoder.positional_embedding", {kWidth, kAudioContext});
    add<_Float16>("encoder.conv1.weight", {3, kMelBands, kWidth});
    add<float>("encoder.conv1.bias", {1, kWidth});
    add<_Float16>("encoder.conv2.weight", {3, kWidth, kWidth});
    add<float>("encoder.conv2.bias", {1, kWidth});
    add_layer("encoder.blocks.0");
    add_norm("encoder.ln_post");
  }

  /// The n-th token lies on the n-th axis, and the layer turns each axis into the next: each token predicts the next.
  void add_reciting_decoder(const Numbers& tokens) {
    Values embedding{{kStart * kWidth, 4}, {kGerman * kWidth + 1, 1}}, widening, narrowing;
    for (std::size_t axis = 0; axis < tokens.size(); ++axis) {
      embedding[tokens[axis] * kWidth + axis] = 4;
      widening[axis * kWidth + axis] = 1;
      narrowing[(axis + 1) * 4 * kWidth + axis] = 4;
    }
    add<float>("decoder.positional_embedding", {kWidth, kTextContext});
    add<_Float16>("decoder.token_embedding.weight", {kWidth, kVocabulary}, embedding);
    add_layer("decoder.blocks.0", widening, narrowing);
    add_attention("decoder.blocks.0.cross_attn");
    add_norm("decoder.ln");
  }

 private:
  std::string& file_;
};

}  // namespace

std::string weightless_whisper_model(WhisperModelShape shape) { return all_but_the_weights(shape, {}); }

std::string reciting_whisper_model(std::string_view sentence) {
  const auto words = tq_base::split(sentence, ' ');
  Numbers tokens{kTranscribe, kTimeZero};
  for (std::uint32_t index = 0; index < words.size(); ++index) tokens.push_back(kFirstWord + index);
  tokens.insert(tokens.end(), {kTimeOneSecond, kEndOfText});

  std::string file = all_but_the_weights({}, words);
  Weights weights(file);
  weights.add_deaf_encoder();
  weights.add_reciting_decoder(tokens);
  return file;
}

}  // namespace tq_test
