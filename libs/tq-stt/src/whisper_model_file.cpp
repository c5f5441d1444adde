#include "whisper_model_file.hpp"

#include <ggml.h>

#include <cstdint>
#include <fstream>

#include "tq_base/files.hpp"

namespace tq_stt::local {
namespace {

template <class T>
using Checked = tq_base::Result<T, std::string>;

std::unexpected<std::string> foreign() { return std::unexpected<std::string>("the file is not a whisper model"); }
std::unexpected<std::string> damaged() {
  return std::unexpected<std::string>("the file is damaged; download the model again");
}
std::unexpected<std::string> truncated() {
  return std::unexpected<std::string>("the file is cut short; download the model again");
}

class Reader {
 public:
  Reader(std::ifstream file, std::uint64_t size) : file_(std::move(file)), left_(size) {}

  bool at_end() const { return left_ == 0; }

  template <class T>
  Checked<T> read() {
    T value{};
    if (left_ < sizeof value || !file_.read(reinterpret_cast<char*>(&value), sizeof value)) return truncated();
    left_ -= sizeof value;
    return value;
  }

  Checked<void> skip(std::uint64_t bytes) {
    if (left_ < bytes) return truncated();
    left_ -= bytes;
    // Seeking empties the buffer, which would cost a system call for each word of the vocabulary.
    const auto count = static_cast<std::streamsize>(bytes);
    bytes < 1024 ? file_.ignore(count) : file_.seekg(count, std::ios::cur);
    return {};
  }

 private:
  std::ifstream file_;
  std::uint64_t left_;
};

/// The encoder's or the decoder's.
struct Stack {
  std::uint32_t context, width, heads, layers;
};

struct Header {
  std::uint32_t vocabulary;
  Stack audio, text;
  std::uint32_t mel_bands, weight_format;
};

struct MelFilters {
  std::uint32_t bands, bins;
};

struct TensorHeader {
  std::uint32_t dimensions, name_bytes, type;
};

bool within(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return low <= value && value <= high; }

bool is_plausible(const Stack& stack) {
  return within(stack.context, 1, 8192) && within(stack.width, 1, 8192) && within(stack.layers, 1, 256) &&
         within(stack.heads, 1, stack.width) && stack.width % stack.heads == 0;
}

bool is_plausible(const Header& header) {
  // The smallest vocabulary that has room for the special tokens.
  constexpr std::uint32_t kEnglishVocabulary = 51'864;
  const std::uint32_t format = header.weight_format % GGML_QNT_VERSION_FACTOR;
  const bool known_format = within(format, GGML_FTYPE_ALL_F32, GGML_FTYPE_MOSTLY_Q4_1) ||
                            within(format, GGML_FTYPE_MOSTLY_Q8_0, GGML_FTYPE_MOSTLY_BF16);
  return within(header.vocabulary, kEnglishVocabulary, 1 << 20) && is_plausible(header.audio) &&
         is_plausible(header.text) && header.audio.width == header.text.width && within(header.mel_bands, 1, 1024) &&
         known_format;
}

Checked<void> skip_mel_filters(Reader& reader, const Header& header) {
  constexpr std::uint32_t kSpectrumBins = 201;
  TQ_TRY(const auto filters, reader.read<MelFilters>());
  if (filters.bands != header.mel_bands || filters.bins != kSpectrumBins) return foreign();
  return reader.skip(sizeof(float) * filters.bands * filters.bins);
}

Checked<void> skip_vocabulary(Reader& reader) {
  TQ_TRY(auto words, reader.read<std::uint32_t>());
  while (words-- > 0) {
    TQ_TRY(const auto length, reader.read<std::uint32_t>());
    TQ_CHECK(reader.skip(length));
  }
  return {};
}

Checked<void> skip_tensor(Reader& reader) {
  TQ_TRY(const auto tensor, reader.read<TensorHeader>());
  if (!within(tensor.dimensions, 1, GGML_MAX_DIMS) || tensor.type >= GGML_TYPE_COUNT) return foreign();
  const auto type = static_cast<ggml_type>(tensor.type);
  if (ggml_blck_size(type) == 0) return foreign();

  std::uint64_t elements = 1;
  for (std::uint32_t dimension = 0; dimension < tensor.dimensions; ++dimension) {
    TQ_TRY(const auto extent, reader.read<std::uint32_t>());
    // Every tensor of a model holds values: one with none is damage, which would divide by zero further on.
    if (extent == 0) return damaged();
    elements *= extent;
    if (elements > INT32_MAX) return foreign();
  }
  return reader.skip(tensor.name_bytes + elements / ggml_blck_size(type) * ggml_type_size(type));
}

}  // namespace

Checked<void> check_whisper_model_file(const std::filesystem::path& path) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(error.message());
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(tq_base::last_os_error().error().message());
  Reader reader(std::move(file), size);

  TQ_TRY(const auto magic, reader.read<std::uint32_t>());
  if (magic != GGML_FILE_MAGIC) return foreign();
  TQ_TRY(const auto header, reader.read<Header>());
  if (!is_plausible(header)) return foreign();
  TQ_CHECK(skip_mel_filters(reader, header));
  TQ_CHECK(skip_vocabulary(reader));
  while (!reader.at_end()) TQ_CHECK(skip_tensor(reader));
  return {};
}

}  // namespace tq_stt::local
