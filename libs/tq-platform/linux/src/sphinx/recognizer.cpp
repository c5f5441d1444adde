#include "sphinx/recognizer.hpp"

#include <condition_variable>
#include <map>
#include <thread>

#include "sphinx/decoder.hpp"
#include "sphinx/first_take.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/guarded.hpp"
#include "tq_base/wipe.hpp"

namespace tq_platform::sphinx {
namespace {

using Handler = std::function<void(RecognitionEvent)>;

RecognitionEvent failure(std::string description) { return {.error = {{.description = std::move(description)}}}; }

bool is_us_english(std::string_view locale) {
  const std::string name = tq_base::ascii::lowercased(locale);
  return name == "en" || name == "en-us" || name == "en_us";
}

RecognitionEvent outcome(std::optional<Transcription> heard) {
  if (!heard) return failure("the audio could not be decoded");
  if (heard->text.empty()) return {.error = {{.no_speech = true, .description = "no speech detected"}}};
  return {.result = std::move(heard)};
}

struct Model {
  /// Loading takes as long as decoding a short sentence, so one decoder is kept for the next task.
  std::unique_ptr<Decoder> decoder() {
    auto decoder = idle_decoder.replace(nullptr);
    return decoder ? std::move(decoder) : Decoder::load(folder);
  }

  /// Of a microphone that no live task has measured yet, the measure is taken.
  RecognitionEvent recognize(std::span<const float> samples, const std::stop_token& stop,
                             const std::optional<std::string>& microphone) {
    auto decoder = this->decoder();
    if (!decoder) return failure("the speech model could not be loaded");
    auto heard = decoder->transcribe(samples, stop);
    if (heard && microphone) measure(*microphone, *decoder);
    if (heard) idle_decoder.replace(std::move(decoder));
    return outcome(std::move(heard));
  }

  std::string sound_of(const std::string& microphone) {
    const auto sounds = microphones.lock();
    const auto found = sounds->find(microphone);
    return found == sounds->end() ? std::string() : found->second;
  }

  void measure(const std::string& microphone, const Decoder& decoder) {
    microphones.lock()->insert_or_assign(microphone, decoder.channel());
  }

  const std::filesystem::path folder;
  tq_base::Guarded<std::unique_ptr<Decoder>> idle_decoder;
  /// The cepstral mean of each microphone, from its last live task.
  tq_base::Guarded<std::map<std::string, std::string>> microphones;
};

class Task final : public RecognitionTask {
 public:
  /// A null model stands for a locale that has none. A live task names its microphone.
  Task(std::shared_ptr<Model> model, std::optional<std::string> microphone, Handler handler)
      : model_(std::move(model)),
        microphone_(std::move(microphone)),
        handler_(std::move(handler)),
        worker_(std::bind_front(&Task::run, this)) {}

  void append(std::span<const float> samples) override {
    const auto audio = audio_.lock();
    if (audio->ended) return;
    audio->samples.append_range(samples);
    arrived_.notify_one();
  }

  void end_audio() override {
    audio_.lock()->ended = true;
    arrived_.notify_one();
  }

  void cancel() override { worker_.request_stop(); }

 private:
  struct Audio {
    tq_base::WipedVector<float> samples;
    bool ended = false;
  };

  tq_base::WipedVector<float> await_audio(const std::stop_token& stop) {
    auto audio = audio_.lock();
    arrived_.wait(audio, stop, [&] { return audio->ended; });
    return std::move(audio->samples);
  }

  /// What came since the last call; empty once the audio has ended and all of it was taken.
  tq_base::WipedVector<float> await_more_audio(const std::stop_token& stop) {
    auto audio = audio_.lock();
    arrived_.wait(audio, stop, [&] { return audio->ended || !audio->samples.empty(); });
    return std::exchange(audio->samples, {});
  }

  void run(const std::stop_token& stop) {
    if (!model_) return conclude(stop, failure("only US English can be recognised"));
    const std::string sound = microphone_ ? model_->sound_of(*microphone_) : std::string();
    if (sound.empty() && microphone_) return hear_first_take(stop);
    if (sound.empty()) {
      const auto samples = await_audio(stop);
      if (stop.stop_requested()) return;
      return conclude(stop, model_->recognize(samples, stop, microphone_));
    }
    auto decoder = model_->decoder();
    if (!decoder || !decoder->start(sound)) return conclude(stop, failure("the speech model could not be loaded"));
    for (auto samples = await_more_audio(stop); !samples.empty(); samples = await_more_audio(stop)) {
      if (!decoder->hear(samples, stop)) return conclude(stop, failure("the audio could not be decoded"));
    }
    if (stop.stop_requested()) return;
    auto heard = decoder->finish();
    if (heard) {
      model_->measure(*microphone_, *decoder);
      model_->idle_decoder.replace(std::move(decoder));
    }
    conclude(stop, outcome(std::move(heard)));
  }

  void hear_first_take(const std::stop_token& stop) {
    FirstTake take([folder = model_->folder] { return Decoder::load(folder); }, model_->idle_decoder.replace(nullptr));
    auto heard = take.hear(std::bind_front(&Task::await_more_audio, this), stop);
    if (!heard.model_loaded) return conclude(stop, failure("the speech model could not be loaded"));
    if (stop.stop_requested()) return;
    if (heard.transcription) {
      model_->microphones.lock()->insert_or_assign(*microphone_, heard.channel);
      model_->idle_decoder.replace(take.keep());
    }
    conclude(stop, outcome(std::move(heard.transcription)));
  }

  void conclude(const std::stop_token& stop, RecognitionEvent event) {
    if (!stop.stop_requested()) handler_(std::move(event));
  }

  const std::shared_ptr<Model> model_;
  const std::optional<std::string> microphone_;
  const Handler handler_;
  tq_base::Guarded<Audio> audio_;
  std::condition_variable_any arrived_;
  std::jthread worker_;
};

class SphinxRecognizer final : public Recognizer {
 public:
  explicit SphinxRecognizer(std::filesystem::path folder) : model_(std::make_shared<Model>(std::move(folder))) {}

  RecognizerSupport support(std::string_view locale) override {
    const bool usable = is_us_english(locale) && Decoder::is_installed(model_->folder);
    return usable ? RecognizerSupport::OnDevice : RecognizerSupport::Unavailable;
  }

  std::unique_ptr<RecognitionTask> start(const RecognitionRequest& request, Handler handler) override {
    return std::make_unique<Task>(is_us_english(request.locale) ? model_ : nullptr,
                                  request.is_live ? std::optional(request.microphone) : std::nullopt,
                                  std::move(handler));
  }

 private:
  const std::shared_ptr<Model> model_;
};

}  // namespace

std::unique_ptr<Recognizer> make_recognizer(std::filesystem::path model_folder) {
  return std::make_unique<SphinxRecognizer>(std::move(model_folder));
}

}  // namespace tq_platform::sphinx
