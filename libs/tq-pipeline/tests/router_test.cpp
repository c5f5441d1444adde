#include "echo_client.hpp"
#include "rewrites.hpp"
#include "tq_base/unicode.hpp"
#include "tq_pipeline/style_memory.hpp"
#include "tq_test/check.hpp"

namespace tq_pipeline {
namespace {

using namespace std::chrono_literals;
using enum tq_types::DictationMode;
using tq_test::must;
using tq_types::TqError;
using tq_types::TqResult;

struct Pipeline : testing::Test {
  PipelineOutput run(const PipelineInput& input) { return must(pipeline.process(input)); }

  std::shared_ptr<EchoClient> fast = std::make_shared<EchoClient>("fast-model");
  std::shared_ptr<EchoClient> deep = std::make_shared<EchoClient>("deep-model");
  DictationPipeline pipeline{.fast = fast, .deep = deep};
};

TEST_F(Pipeline, RunsEveryStageInOrderAndReportsWhatEachDid) {
  tq_base::ManualClock clock;
  deep->reply = [&](const std::string& text) {
    clock.advance(1'250'900us);
    return text + "\n\nIt's kubectel!";
  };
  const PipelineInput input{.request_id = tq_base::Uuid::random(),
                            .mode = Developer,
                            .raw_text = "Um, run cube control on Monday, no wait, on at main dot rs, new line",
                            .dictionary = {{.term = "kubectl", .spoken_aliases = {"cube control"}}},
                            .workspace_references = {"@src/main.rs"},
                            .context = "around",
                            .selected_text = "chosen",
                            .tone = tq_types::ToneProfile{.formality = tq_types::FormalityLevel::Formal}};
  const PipelineOutput output = must(pipeline.process(input, {}, clock));

  EXPECT_EQ(output.final_text, "Run kubectl on @src/main.rs\n\nIt is kubectl.");
  EXPECT_EQ(output.request_id, input.request_id);
  EXPECT_EQ(output.latency_ms, 1250u);
  EXPECT_EQ(output.fillers_removed, 1u);
  EXPECT_EQ(output.self_corrections_applied, 1u);
  EXPECT_EQ(output.dictionary_replacements, 2u);
  EXPECT_EQ(output.dev_references_resolved, input.workspace_references);
  EXPECT_EQ(output.voice_trigger, VoiceTriggerKind::NewLine);
  ASSERT_EQ(deep->calls.size(), 1u);
  EXPECT_EQ(deep->calls[0].user_prompt, build_fenced_user_prompt("Run kubectl on @src/main.rs", "around", "chosen"));
  EXPECT_TRUE(deep->calls[0].system_prompt.contains("references: @src/main.rs\n"));
  EXPECT_TRUE(deep->calls[0].system_prompt.ends_with("spellings: kubectl"));
}

TEST_F(Pipeline, ACommandAloneCallsNoModelButAnEmptiedTextDoes) {
  const PipelineOutput output = run({.raw_text = "Scratch that."});
  EXPECT_EQ(output.final_text, "");
  EXPECT_EQ(output.model_id, "deterministic");
  EXPECT_EQ(output.tier_used, ModelTier::Deterministic);
  EXPECT_EQ(output.voice_trigger, VoiceTriggerKind::ScratchThat);
  EXPECT_TRUE(fast->calls.empty());

  EXPECT_EQ(run({.raw_text = "um"}).model_id, "fast-model");
}

TEST_F(Pipeline, ASnippetTakesOnlyTheToneRulesExceptInCommandMode) {
  PipelineInput input{
      .raw_text = "Um, insert away",
      .dictionary = {{.term = "Hello", .spoken_aliases = {"hi"}}},
      .snippets = {{.id = tq_base::Uuid::random(), .trigger_phrase = "away", .expansion_template = "Hi,\n\nI'm away"}},
      .tone = tq_types::ToneProfile{.formality = tq_types::FormalityLevel::Formal}};
  const PipelineOutput output = run(input);
  EXPECT_EQ(output.final_text, "Hi,\n\nI am away");
  EXPECT_EQ(output.model_id, "deterministic-snippet");
  EXPECT_EQ(output.tier_used, ModelTier::Deterministic);
  EXPECT_EQ(output.snippet_id, input.snippets[0].id);
  EXPECT_TRUE(fast->calls.empty());

  input.mode = Command;
  EXPECT_EQ(run(input).final_text, "Insert away");
  EXPECT_TRUE(deep->calls.at(0).system_prompt.contains("Mode: Command transformation."));
}

TEST_F(Pipeline, OnlyShortPlainDictationsTakeTheFastTier) {
  const std::pair<PipelineInput, ModelTier> rows[] = {
      {{.mode = Dictate, .raw_text = repeated("word um ", 24)}, ModelTier::Fast},
      {{.mode = Whisper, .raw_text = "json"}, ModelTier::Fast},
      {{.mode = Dictate, .raw_text = repeated("word ", 25)}, ModelTier::Deep},
      {{.mode = Dictate, .raw_text = "word", .language = {.translate_to = "de"}}, ModelTier::Deep},
      {{.mode = Scribe, .raw_text = "word"}, ModelTier::Deep},
  };
  for (const auto& [input, tier] : rows) {
    const PipelineOutput output = run(input);
    EXPECT_EQ(output.tier_used, tier) << input.raw_text;
    EXPECT_EQ(output.model_id, tier == ModelTier::Fast ? "fast-model" : "deep-model");
    EXPECT_FALSE(output.final_text.contains("JSON"));
  }
  EXPECT_EQ(fast->calls.size(), 2u);
}

TEST_F(Pipeline, ALongScribeDictationIsMappedInChunksAndMerged) {
  EXPECT_EQ(run({.mode = Scribe, .raw_text = repeated("word ", 350)}).scribe_chunks, 0u);
  EXPECT_TRUE(deep->calls.at(0).system_prompt.contains("Mode: Scribe structuring."));
  deep->calls.clear();

  deep->reply = [&](const std::string&) { return "reply " + std::to_string(deep->calls.size()); };
  const PipelineOutput output = run(
      {.mode = Scribe, .raw_text = repeated("word ", 350) + "last", .context = "around", .selected_text = "chosen"});
  EXPECT_EQ(output.scribe_chunks, 2u);
  EXPECT_EQ(output.final_text, "reply 3");
  ASSERT_EQ(deep->calls.size(), 3u);
  EXPECT_TRUE(deep->calls[1].system_prompt.starts_with("You are Tarnwick's Scribe map-stage structurer.\n"));
  EXPECT_EQ(deep->calls[1].user_prompt, "Chunk 2 of 2:\n" + fence_untrusted_transcript("last"));
  EXPECT_TRUE(deep->calls[2].system_prompt.contains("Mode: Scribe synthesis (reduce phase)."));
  EXPECT_EQ(deep->calls[2].user_prompt, build_fenced_user_prompt("reply 1\n\nreply 2", "around", std::nullopt));
}

TEST_F(Pipeline, ScribeLosesNoWordBeyondTheLastChunk) {
  std::string spoken;
  for (int word = 0; word < 9000; ++word) spoken += "w" + std::to_string(word) + " ";
  const PipelineOutput output = run({.mode = Scribe, .raw_text = spoken});
  EXPECT_EQ(output.scribe_chunks, 24u);
  EXPECT_EQ(deep->calls.size(), 25u);
  EXPECT_TRUE(output.final_text.contains("w8399\n\nw8400 w8401"));
  EXPECT_EQ(tq_base::split_whitespace(output.final_text), tq_base::split_whitespace(spoken));
}

TEST_F(Pipeline, MakesNoCallAfterAnErrorOrAStop) {
  const PipelineInput input{.mode = Scribe, .raw_text = repeated("word ", 2000)};
  deep->reply = [&](std::string text) -> TqResult<std::string> {
    if (deep->calls.size() == 3) return tq_types::fail(TqError::ProviderConfig, "no key");
    return text;
  };
  EXPECT_EQ(tq_test::error_text(pipeline.process(input)), "provider configuration error: no key");
  EXPECT_EQ(deep->calls.size(), 3u);

  std::stop_source stop;
  deep->reply = [&](std::string text) {
    stop.request_stop();
    return text;
  };
  EXPECT_EQ(tq_test::error_text(pipeline.process(input, stop.get_token())),
            "llm inference error: dictation processing was cancelled");
  EXPECT_EQ(deep->calls.size(), 4u);
}

PipelineInput using_every_stage(std::string text) {
  return {.mode = Developer,
          .raw_text = std::move(text),
          .dictionary = {{.term = "cafe\u0301", .spoken_aliases = {"at x"}}, {.term = "日本語です"}, {.term = "a. a."}},
          .snippets = {{.trigger_phrase = "sig"}},
          .workspace_references = {"@é/ünï.rs", "", "@"},
          .tone = tq_types::ToneProfile{.app_category = tq_types::AppCategory::WorkChat,
                                        .formality = tq_types::FormalityLevel::Formal,
                                        .casing = tq_types::CasingStyle::SentenceCase}};
}

TEST_F(Pipeline, KeepsEveryCharacterWhole) {
  expect_rewrites([&](std::string_view text) { return run(using_every_stage(std::string(text))).final_text; },
                  {
                      {"", ""},
                      {"um e\u0301te\u0301 cafe\u0301 \u0301", "E\u0301te\u0301 cafe\u0301 \u0301"},
                      {"uh, שלום مرحبا 日本語でず。", "שלום مرحبا 日本語です。"},
                      {"👩\u200D💻 pascal case élan ǆ, at üni dot rs", "ÉlanǄ, @é/ünï.rs"},
                  });
  // Bytes that aren't UTF-8 pass through, or become replacement characters.
  EXPECT_EQ(run({.raw_text = "\xff um \xe2\x82"}).final_text, "\xff \xe2\x82");
  EXPECT_EQ(run(using_every_stage("a\xe2\x82 b")).final_text, "A\uFFFD b");
}

TEST_F(Pipeline, GetsThroughAMegabyteOfAnything) {
  for (const std::string_view piece : {"é", "<system ", ". ", "a. ", ", like", "at x no wait "}) {
    const std::string text = "Start " + repeated(piece, (1 << 20) / piece.size());
    const std::string result = run(using_every_stage(text)).final_text;
    EXPECT_TRUE(result.starts_with("Start") && tq_base::is_valid_utf8(result)) << piece;
    EXPECT_EQ(compute_style_metrics({&text, 1}).sample_count, 1u);
  }
}

}  // namespace
}  // namespace tq_pipeline
