#include "tq_models/registry.hpp"

#include <gmock/gmock.h>

#include "tq_base/strings.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tq_models;
using testing::HasSubstr;
using tq_base::replace_all;
using tq_test::error_text;
using tq_test::must;
using enum tq_types::ModelRole;

const std::string kDocument = R"({
  "schema_version": 7,
  "models": {
    "a": {
      "model_id": "a",
      "display_name": "Größe",
      "role": "stt",
      "engine": "whisper_cpp",
      "version": "1.0.0",
      "license_spdx": "MIT",
      "local_path": "/nowhere/a.bin",
      "sha256": "00",
      "size_bytes": 5,
      "installed_at": "2025-01-02T01:04:05.120Z"
    }
  },
  "active_by_role": {}
})";

struct Registry : testing::Test {
  ModelRegistry open() const { return must(ModelRegistry::open(root)); }
  void store(std::string_view text) const { folder.write(document, text); }

  fs::path install(ModelRegistry& registry, const std::string& id, tq_types::ModelRole role = Stt) const {
    const tq_types::ModelManifestEntry entry{.id = id, .role = role};
    const fs::path file = folder.write(registry.model_path_for_entry(entry), "model");
    must(registry.register_installed(InstalledModelRecord::from_manifest(entry, file, 5)));
    return file;
  }

  tq_test::TempDir folder;
  fs::path root = folder / "data/models_registry";
  fs::path document = root / "installed_models.json";
};

TEST_F(Registry, KeepsRecordsAndActiveModelsAcrossARestart) {
  auto registry = open();
  EXPECT_TRUE(fs::is_empty(root));
  install(registry, "b");
  install(registry, "a");
  install(registry, "vectors", Embedding);
  EXPECT_FALSE(registry.active_model(Stt));
  must(registry.set_active_model(Stt, "b"));

  const auto reopened = open();
  EXPECT_EQ(reopened.active_model_id(Stt), "b");
  EXPECT_EQ(*reopened.active_model(Stt), *registry.get("b"));
  EXPECT_THAT(reopened.list_by_role(Stt), testing::ElementsAre(reopened.get("a"), reopened.get("b")));
}

TEST_F(Registry, WritesBackWhatItReadInItsOwnForm) {
  store(
      replace_all(replace_all(kDocument, "01:04:05.120Z", "03:04:05.12+02:00"), R"("sha256")", R"("x": 1, "sha256")"));
  folder.write(document.string() + ".tmp", std::string(2000, 'x'));
  must(open().save());
  EXPECT_EQ(must(tq_base::read_file(document)), kDocument);
  EXPECT_FALSE(fs::exists(document.string() + ".tmp"));
}

TEST_F(Registry, RefusesADamagedDocument) {
  for (const std::string& text : {std::string(), kDocument.substr(0, 90), replace_all(kDocument, "installed_at", "at"),
                                  replace_all(kDocument, "stt", "tts"), replace_all(kDocument, ": 7", ": -7")}) {
    store(text);
    EXPECT_THAT(error_text(ModelRegistry::open(root)), HasSubstr("failed to parse '" + document.string() + "': "));
  }
}

TEST_F(Registry, ADocumentThatCannotBeReachedIsNotAnEmptyOne) {
  fs::create_directories(root);
  fs::create_symlink(document, document);
  EXPECT_EQ(error_text(ModelRegistry::open(root)),
            "storage error: failed to read '" + document.string() + "': Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(document));
}

TEST_F(Registry, ActivatesOnlyAnInstalledModelOfThatRole) {
  store(kDocument);
  auto registry = open();
  EXPECT_EQ(error_text(registry.set_active_model(Stt, "A")),
            "model validation error: cannot activate model 'A': model is not installed");
  EXPECT_EQ(error_text(registry.set_active_model(Embedding, "a")),
            "model validation error: cannot activate model 'a' for role 'embedding': installed model has role 'stt'");
  EXPECT_EQ(must(tq_base::read_file(document)), kDocument);
}

TEST_F(Registry, AFailedSaveKeepsTheOldDocumentAndTheChange) {
  store(kDocument);
  auto registry = open();
  fs::create_symlink("/dev/full", document.string() + ".tmp");
  EXPECT_THAT(error_text(registry.set_active_model(Stt, "a")), HasSubstr("failed to write temporary registry '"));
  EXPECT_EQ(registry.active_model_id(Stt), "a");
  EXPECT_FALSE(fs::is_symlink(document.string() + ".tmp"));

  EXPECT_EQ(error_text(registry.register_installed({.model_id = "b", .local_path = "/\xff"})),
            "storage error: failed to serialize model registry: path contains invalid UTF-8 characters");
  EXPECT_EQ(must(tq_base::read_file(document)), kDocument);
}

TEST_F(Registry, DeletingRemovesTheFilesTheRecordAndItsRole) {
  auto registry = open();
  const fs::path alone = install(registry, "alone"), shared = install(registry, "shared");
  folder.write(part_path_for(alone), "half");
  // Made from the model, and named after it.
  folder.write(alone.string() + ".quantized", "copy");
  folder.write(alone.string() + ".quantized.check", "{}");
  const fs::path neighbour = folder.write(shared.parent_path() / "notes.txt", "mine");
  const fs::path namesake = folder.write(shared.string() + "-notes.txt", "mine too");
  fs::remove(shared);
  must(registry.set_active_model(Stt, "alone"));

  EXPECT_EQ(must(must(registry.delete_model(registry.get("alone")->model_id))).local_path, alone);
  EXPECT_TRUE(must(registry.delete_model("shared")));
  EXPECT_FALSE(must(registry.delete_model("shared")));

  EXPECT_FALSE(fs::exists(alone.parent_path()));
  EXPECT_TRUE(fs::exists(neighbour));
  EXPECT_TRUE(fs::exists(namesake));
  EXPECT_EQ(open().active_model_id(Stt), std::nullopt);
  EXPECT_TRUE(open().list_by_role(Stt).empty());
}

TEST_F(Registry, DeletingLeavesFoldersThatAreNotTheModelsOwn) {
  auto registry = open();
  for (const fs::path& file : {root / "models/loose.bin", root / "models-old/a/a.bin"}) {
    must(registry.register_installed({.model_id = "a", .local_path = folder.write(file, "model")}));
    must(registry.delete_model("a"));
    EXPECT_TRUE(fs::is_empty(file.parent_path()));
  }
}

TEST_F(Registry, ModelPathsStayInsideTheModelsFolder) {
  const struct {
    const char *id, *url, *path;
  } cases[] = {
      {"whisper base", "https://host/a/ggml-base.bin?download=1", "whisper_base/ggml-base.bin"},
      {"../é/..hidden.", "https://host/model%20v2.bin", "___..hidden/model_20v2.bin"},
      {"...", "https://host/folder/", "model/model.bin"},
      {"a", "data:text/plain", "a/a.bin"},
  };
  for (const auto& [id, url, path] : cases) {
    EXPECT_EQ(open().model_path_for_entry({.id = id, .download_url = must(tq_base::Url::parse(url))}),
              root / "models" / path);
  }
}

}  // namespace
