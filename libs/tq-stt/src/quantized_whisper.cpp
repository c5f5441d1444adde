#include "tq_stt/quantized_whisper.hpp"

#include <fcntl.h>
#include <ggml-backend.h>
#include <ggml.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <format>
#include <fstream>
#include <vector>

#include "tq_base/ascii.hpp"
#include "tq_base/bytes.hpp"
#include "tq_base/files.hpp"
#include "tq_base/json_record.hpp"
#include "tq_base/log.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/sha256.hpp"
#include "whisper_library.hpp"
#include "whisper_model_file.hpp"

namespace tq_stt::local {
namespace {

namespace fs = std::filesystem;
using tq_types::fail;
using tq_types::TqError;
using tq_types::TqResult;

/// What the copy was made from and what it was, so that a copy that changed, or whose model did, is never loaded.
struct CopyCheck {
  std::string weights;
  std::string source_sha256;
  std::uint64_t source_size = 0;
  std::int64_t source_changed_ns = 0;
  std::string copy_sha256;
  std::uint64_t copy_size = 0;

  bool operator==(const CopyCheck&) const = default;
  TQ_JSON_RECORD(CopyCheck, weights, source_sha256, source_size, source_changed_ns, copy_sha256, copy_size)
};

/// Kept as they are, as whisper.cpp's own quantizer keeps them: it reads them in single precision.
constexpr std::string_view kUnquantized[] = {"encoder.conv1.bias", "encoder.conv2.bias", "encoder.positional_embedding",
                                             "decoder.positional_embedding"};

std::string_view name_of(WhisperWeights weights) { return weights == WhisperWeights::Q8_0 ? "q8_0" : "q4_0"; }
ggml_type type_of(WhisperWeights weights) { return weights == WhisperWeights::Q8_0 ? GGML_TYPE_Q8_0 : GGML_TYPE_Q4_0; }
std::int32_t file_format_of(WhisperWeights weights) {
  const ggml_ftype format = weights == WhisperWeights::Q8_0 ? GGML_FTYPE_MOSTLY_Q8_0 : GGML_FTYPE_MOSTLY_Q4_0;
  return GGML_QNT_VERSION * GGML_QNT_VERSION_FACTOR + format;
}

std::unexpected<TqError> copy_failure(std::string_view reason) {
  return fail(TqError::ModelValidation, std::format("cannot make a quantized whisper model: {}", reason));
}

std::unexpected<TqError> io_failure(std::string_view what, const fs::path& path, std::error_code cause) {
  return fail(TqError::Storage, std::format("failed to {} '{}': {}", what, path.string(), cause.message()));
}

/// The source, read in order, with the digest of every byte.
class Source {
 public:
  static TqResult<Source> open(const fs::path& path) {
    std::error_code error;
    const std::uint64_t size = fs::file_size(path, error);
    if (error) return io_failure("read", path, error);
    std::ifstream file(path, std::ios::binary);
    if (!file) return io_failure("read", path, tq_base::last_os_error().error());
    return Source(std::move(file), size);
  }

  bool at_end() const { return left_ == 0; }

  TqResult<void> read(void* into, std::uint64_t bytes) {
    if (bytes > left_ || !file_.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes))) {
      return copy_failure("the model is cut short");
    }
    left_ -= bytes;
    digest_.update({static_cast<const char*>(into), bytes});
    return {};
  }

  template <class T>
  TqResult<T> read() {
    T value{};
    TQ_CHECK(read(&value, sizeof value));
    return value;
  }

  std::string digest() { return tq_base::to_hex(digest_.finish()); }

 private:
  Source(std::ifstream file, std::uint64_t size) : file_(std::move(file)), left_(size) {}

  std::ifstream file_;
  std::uint64_t left_;
  tq_base::Sha256 digest_;
};

/// The copy as it is written, with its digest.
class Copy {
 public:
  static TqResult<Copy> create(const fs::path& path) {
    auto file = tq_base::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file) return io_failure("create", path, file.error());
    return Copy(path, std::move(*file));
  }

  TqResult<void> write(const void* bytes, std::size_t size) {
    buffer_.append(static_cast<const char*>(bytes), size);
    return buffer_.size() < kBuffer ? TqResult<void>() : flush();
  }

  template <class T>
  TqResult<void> write(const T& value) {
    return write(&value, sizeof value);
  }

  /// Everything is on the disk once it returns.
  TqResult<CopyCheck> finish() {
    TQ_CHECK(flush());
    if (const auto synced = file_.sync(); !synced) return io_failure("write", path_, synced.error());
    return CopyCheck{.copy_sha256 = tq_base::to_hex(digest_.finish()), .copy_size = size_};
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 20;

  Copy(fs::path path, tq_base::FileDescriptor file) : path_(std::move(path)), file_(std::move(file)) {}

  TqResult<void> flush() {
    if (const auto written = file_.write_all(buffer_); !written) return io_failure("write", path_, written.error());
    digest_.update(buffer_);
    size_ += buffer_.size();
    buffer_.clear();
    return {};
  }

  fs::path path_;
  tq_base::FileDescriptor file_;
  std::string buffer_;
  tq_base::Sha256 digest_;
  std::uint64_t size_ = 0;
};

std::unexpected<TqError> stopped() { return copy_failure("it was stopped"); }

/// A tensor is read, converted and written a piece at a time, so that a stop is seen within a fraction of a second and
/// the memory stays small, whatever the size of the model.
constexpr std::uint64_t kBytesAtOnce = 4 << 20;

TqResult<void> copy_bytes(Source& source, Copy& copy, std::uint64_t bytes, const std::stop_token& stop = {}) {
  std::vector<char> piece(std::min(bytes, kBytesAtOnce));
  for (std::uint64_t left = bytes; left > 0;) {
    if (stop.stop_requested()) return stopped();
    const std::uint64_t size = std::min<std::uint64_t>(left, piece.size());
    TQ_CHECK(source.read(piece.data(), size));
    TQ_CHECK(copy.write(piece.data(), size));
    left -= size;
  }
  return {};
}

struct TensorHeader {
  std::int32_t dimensions, name_bytes, type;
};

bool quantizes(const TensorHeader& tensor, std::string_view name) {
  const bool full_precision = tensor.type == GGML_TYPE_F16 || tensor.type == GGML_TYPE_F32;
  return tensor.dimensions == 2 && full_precision && !std::ranges::contains(kUnquantized, name);
}

TqResult<void> copy_tensor(Source& source, Copy& copy, WhisperWeights weights, const std::stop_token& stop) {
  TQ_TRY(TensorHeader tensor, source.read<TensorHeader>());
  // The file's structure was checked before; a file that changed since is caught by its digest or here.
  if (tensor.dimensions < 1 || tensor.dimensions > GGML_MAX_DIMS || tensor.name_bytes < 0 || tensor.name_bytes > 4096 ||
      tensor.type < 0 || tensor.type >= GGML_TYPE_COUNT) {
    return copy_failure("the model changed while it was read");
  }
  std::array<std::int32_t, GGML_MAX_DIMS> extents{};
  std::int64_t elements = 1;
  for (int dimension = 0; dimension < tensor.dimensions; ++dimension) {
    TQ_TRY(extents[dimension], source.read<std::int32_t>());
    if (extents[dimension] < 1) return copy_failure("the model changed while it was read");
    elements *= extents[dimension];
  }
  std::string name(static_cast<std::size_t>(tensor.name_bytes), '\0');
  TQ_CHECK(source.read(name.data(), name.size()));
  const auto type = static_cast<ggml_type>(tensor.type);
  const auto bytes = static_cast<std::uint64_t>(elements) / ggml_blck_size(type) * ggml_type_size(type);

  const bool quantized = quantizes(tensor, name);
  const ggml_type target = type_of(weights);
  if (quantized && extents[0] % ggml_blck_size(target) != 0) {
    return copy_failure(std::format("the rows of {} do not divide into blocks of {}", name, ggml_blck_size(target)));
  }
  TensorHeader written = tensor;
  if (quantized) written.type = target;
  TQ_CHECK(copy.write(written));
  TQ_CHECK(copy.write(extents.data(), sizeof(std::int32_t) * static_cast<std::size_t>(tensor.dimensions)));
  TQ_CHECK(copy.write(name.data(), name.size()));
  if (!quantized) return copy_bytes(source, copy, bytes, stop);

  // Each row is quantized on its own, so rows at a time give the same blocks as the whole.
  const std::int64_t row_length = extents[0], rows = elements / row_length;
  const std::int64_t rows_at_once =
      std::clamp<std::int64_t>(kBytesAtOnce / sizeof(float) / static_cast<std::uint64_t>(row_length), 1, rows);
  std::vector<float> values(static_cast<std::size_t>(rows_at_once * row_length));
  std::vector<ggml_fp16_t> halves(type == GGML_TYPE_F16 ? values.size() : 0);
  std::vector<char> blocks(ggml_row_size(target, row_length) * static_cast<std::size_t>(rows_at_once));
  for (std::int64_t row = 0; row < rows; row += rows_at_once) {
    if (stop.stop_requested()) return stopped();
    const std::int64_t count = std::min(rows_at_once, rows - row);
    const std::int64_t values_now = count * row_length;
    if (type == GGML_TYPE_F16) {
      TQ_CHECK(source.read(halves.data(), sizeof(ggml_fp16_t) * static_cast<std::uint64_t>(values_now)));
      ggml_fp16_to_fp32_row(halves.data(), values.data(), values_now);
    } else {
      TQ_CHECK(source.read(values.data(), sizeof(float) * static_cast<std::uint64_t>(values_now)));
    }
    const std::size_t size = ggml_quantize_chunk(target, values.data(), blocks.data(), 0, count, row_length, nullptr);
    TQ_CHECK(copy.write(blocks.data(), size));
  }
  return {};
}

/// The header and everything up to the first tensor, with the format of the weights changed.
TqResult<void> copy_header(Source& source, Copy& copy, WhisperWeights weights) {
  TQ_TRY(const auto magic, source.read<std::uint32_t>());
  TQ_TRY(auto header, source.read<std::array<std::int32_t, 11>>());
  const std::int32_t format = header.back() % GGML_QNT_VERSION_FACTOR;
  if (magic != GGML_FILE_MAGIC) return copy_failure("the file is not a whisper model");
  if (format != GGML_FTYPE_ALL_F32 && format != GGML_FTYPE_MOSTLY_F16) {
    return copy_failure("the model is quantized already");
  }
  header.back() = file_format_of(weights);
  TQ_CHECK(copy.write(magic));
  TQ_CHECK(copy.write(header));

  TQ_TRY(const auto filters, source.read<std::array<std::int32_t, 2>>());
  TQ_CHECK(copy.write(filters));
  TQ_CHECK(copy_bytes(source, copy, sizeof(float) * static_cast<std::uint64_t>(filters[0]) * filters[1]));
  TQ_TRY(auto words, source.read<std::int32_t>());
  TQ_CHECK(copy.write(words));
  while (words-- > 0) {
    TQ_TRY(const auto length, source.read<std::uint32_t>());
    TQ_CHECK(copy.write(length));
    TQ_CHECK(copy_bytes(source, copy, length));
  }
  return {};
}

struct SourceStamp {
  std::uint64_t size;
  std::int64_t changed_ns;
};

TqResult<SourceStamp> stamp_of(const fs::path& path) {
  std::error_code error;
  SourceStamp stamp{fs::file_size(path, error), 0};
  if (!error) stamp.changed_ns = fs::last_write_time(path, error).time_since_epoch().count();
  if (error) return io_failure("inspect", path, error);
  return stamp;
}

TqResult<std::string> digest_of_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return io_failure("read", path, tq_base::last_os_error().error());
  tq_base::Sha256 digest;
  std::vector<char> piece(1 << 20);
  while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0) {
    digest.update({piece.data(), static_cast<std::size_t>(file.gcount())});
  }
  if (file.bad()) return io_failure("read", path, tq_base::last_os_error().error());
  return tq_base::to_hex(digest.finish());
}

}  // namespace

fs::path quantized_copy_path(const fs::path& model) { return model.string() + ".quantized"; }
fs::path copy_check_path(const fs::path& copy) { return copy.string() + ".check"; }

namespace {

constexpr std::string_view kPartial = ".partial";

/// `<destination>.<pid>.partial`: two programs may make the same copy at once, and each writes its own.
fs::path partial_path(const fs::path& destination, pid_t writer) {
  return std::format("{}.{}{}", destination.string(), writer, kPartial);
}

/// The writer of a partial copy of `destination` named `name`, if it is one.
std::optional<pid_t> writer_of(std::string_view name, std::string_view destination) {
  if (!name.starts_with(destination) || !name.ends_with(kPartial)) return std::nullopt;
  name.remove_prefix(destination.size());
  name.remove_suffix(kPartial.size());
  if (!name.starts_with('.')) return std::nullopt;
  name.remove_prefix(1);
  pid_t writer = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), writer);
  if (error != std::errc() || end != name.data() + name.size() || writer <= 0) return std::nullopt;
  return writer;
}

bool is_gone(pid_t process) { return kill(process, 0) != 0 && errno == ESRCH; }

}  // namespace

void remove_abandoned_copies(const fs::path& model) {
  const fs::path destination = quantized_copy_path(model);
  const std::string name = destination.filename().string();
  std::error_code error;
  for (fs::directory_iterator entry(model.parent_path().empty() ? "." : model.parent_path(), error), end;
       !error && entry != end; entry.increment(error)) {
    const auto writer = writer_of(entry->path().filename().string(), name);
    if (!writer || !is_gone(*writer)) continue;
    std::error_code not_removed;
    if (fs::remove(entry->path(), not_removed)) {
      tq_base::log::info("tq_stt::whisper", "removed a quantized copy that was left half made");
    }
  }
}

TqResult<void> write_quantized_copy(const fs::path& source_path, const fs::path& destination, WhisperWeights weights,
                                    std::optional<std::string_view> source_sha256, std::stop_token stop) {
  prepare_whisper_library();
  if (const auto checked = check_whisper_model_file(source_path); !checked) return copy_failure(checked.error());
  TQ_TRY(const SourceStamp stamp, stamp_of(source_path));
  TQ_TRY(Source source, Source::open(source_path));

  const fs::path partial = partial_path(destination, getpid());
  std::error_code ignored;
  const tq_base::ScopeExit remove_partial([&] { fs::remove(partial, ignored); });
  TQ_TRY(Copy copy, Copy::create(partial));
  TQ_CHECK(copy_header(source, copy, weights));
  while (!source.at_end()) TQ_CHECK(copy_tensor(source, copy, weights, stop));
  TQ_TRY(CopyCheck check, copy.finish());
  if (stop.stop_requested()) return stopped();

  check.weights = name_of(weights);
  check.source_sha256 = source.digest();
  if (source_sha256 && tq_base::ascii::lowercased(*source_sha256) != check.source_sha256) {
    return copy_failure("the model is not the file that was downloaded");
  }
  TQ_TRY(const SourceStamp after, stamp_of(source_path));
  if (after.size != stamp.size || after.changed_ns != stamp.changed_ns) {
    return copy_failure("the model changed while it was read");
  }
  check.source_size = stamp.size;
  check.source_changed_ns = stamp.changed_ns;

  // The copy first: a check beside a copy that it does not describe only makes the copy unused.
  std::error_code error;
  fs::rename(partial, destination, error);
  if (error) return io_failure("rename", partial, error);
  const fs::path check_path = copy_check_path(destination);
  if (const auto written = tq_base::replace_file(check_path, tq_base::to_json(check).dump_pretty(), 0644); !written) {
    return io_failure("write", check_path, written.error());
  }
  return {};
}

TqResult<void> check_quantized_copy(const fs::path& source, const fs::path& copy) {
  const auto unsound = [](std::string_view why) {
    return fail(TqError::ModelValidation, std::format("the quantized whisper model is not used: {}", why));
  };
  const auto text = tq_base::read_file(copy_check_path(copy));
  if (!text) return unsound(std::format("its check cannot be read: {}", text.error().message()));
  const auto check = tq_base::from_json_text<CopyCheck>(*text);
  if (!check) return unsound("its check is damaged");
  // A copy made before the choice of weights changed would keep the program on the slower ones.
  if (const auto wanted = weights_that_pay_here(source); wanted && check->weights != name_of(*wanted)) {
    return unsound(std::format("it holds {} weights where {} pay", check->weights, name_of(*wanted)));
  }

  TQ_TRY(const SourceStamp stamp, stamp_of(source));
  if (stamp.size != check->source_size || stamp.changed_ns != check->source_changed_ns) {
    return unsound("the model changed since the copy was made");
  }
  std::error_code error;
  if (fs::file_size(copy, error) != check->copy_size || error) return unsound("it is cut short or was changed");
  TQ_TRY(const std::string digest, digest_of_file(copy));
  if (digest != check->copy_sha256) return unsound("it was changed since it was made");
  return {};
}

std::optional<WhisperWeights> weights_that_pay(std::span<const std::string> cpu_features, int model_width) {
  // x86's and ARM's instructions that multiply bytes and sum them in one step. Without them ggml unpacks every block,
  // and the half-precision products are as fast.
  static constexpr std::string_view kIntegerDotProducts[] = {"AVX2",    "AVX_VNNI",    "AVX512",
                                                             "DOTPROD", "MATMUL_INT8", "SVE"};
  const bool has_them = std::ranges::any_of(
      cpu_features, [](const std::string& feature) { return std::ranges::contains(kIntegerDotProducts, feature); });
  if (!has_them) return std::nullopt;
  // ggml's CPU back end repacks 4-bit matrices into rows it multiplies eight at a time. For base Q4_0 gained little
  // more than Q8_0 and lost words: on the real takes it made 31 errors against f16's 27, base.en 40 against 20, and
  // base misheard more of a Spanish sentence. small's encoder took half of its Q8_0 time, and on 39 real takes of 429
  // words it made 19 errors against Q8_0's 17 and whisper-cli's 23 with f16.
  constexpr int kWidestForEightBits = 512;
  return model_width > kWidestForEightBits ? WhisperWeights::Q4_0 : WhisperWeights::Q8_0;
}

namespace {

std::span<const std::string> cpu_features_here() {
  static const std::vector<std::string> features = [] {
    prepare_whisper_library();
    std::vector<std::string> names;
    ggml_backend_reg_t cpu = ggml_backend_reg_by_name("CPU");
    const auto list = cpu ? reinterpret_cast<ggml_backend_get_features_t>(
                                ggml_backend_reg_get_proc_address(cpu, "ggml_backend_get_features"))
                          : nullptr;
    for (const ggml_backend_feature* feature = list ? list(cpu) : nullptr; feature && feature->name; ++feature) {
      if (feature->value && std::string_view(feature->value) == "1") names.emplace_back(feature->name);
    }
    return names;
  }();
  return features;
}

/// The encoder's width, from the file's header.
std::optional<int> model_width_of(const fs::path& model) {
  std::ifstream file(model, std::ios::binary);
  std::array<std::int32_t, 4> header{};
  if (!file.read(reinterpret_cast<char*>(header.data()), sizeof header)) return std::nullopt;
  if (static_cast<std::uint32_t>(header[0]) != GGML_FILE_MAGIC || header[3] < 1) return std::nullopt;
  return header[3];
}

}  // namespace

bool copies_pay_here() { return weights_that_pay(cpu_features_here(), 0).has_value(); }

std::optional<WhisperWeights> weights_that_pay_here(const fs::path& model) {
  const auto width = model_width_of(model);
  return width ? weights_that_pay(cpu_features_here(), *width) : std::nullopt;
}

}  // namespace tq_stt::local
