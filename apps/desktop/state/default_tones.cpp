#include "state/default_tones.hpp"

#include "tq_storage/repos/personalization.hpp"

namespace tq_desktop {
namespace {

std::vector<tq_types::ToneProfile> default_tone_profiles() {
  using enum tq_types::AppCategory;
  using enum tq_types::FormalityLevel;
  return {
      {.name = "Slack / Work Chat",
       .app_category = WorkChat,
       .formality = Casual,
       .allow_emojis = true,
       .custom_instructions = "Keep it short and conversational."},
      {.name = "Executive Email",
       .app_category = Email,
       .formality = Formal,
       .custom_instructions = "Write complete, courteous sentences."},
      {.name = "IDE & Developer Mode",
       .app_category = CodeIde,
       .formality = Technical,
       .custom_instructions = "Keep identifiers, paths and commands exactly as they are."},
      {.name = "Docs & Notes",
       .app_category = DocsNotes,
       .formality = Neutral,
       .custom_instructions = "Write clear, well-punctuated prose."},
  };
}

}  // namespace

TqResult<void> seed_default_tone_profiles(tq_storage::Connection& db) {
  using tq_storage::ToneProfilesRepo;
  TQ_TRY(const auto stored, ToneProfilesRepo::list(db));
  if (!stored.empty()) return {};
  // All or none: a table with some of them would never get the rest.
  TQ_TRY(auto transaction, db.begin_immediate());
  for (auto& profile : default_tone_profiles()) {
    profile.id = tq_base::Uuid::random();
    TQ_CHECK(ToneProfilesRepo::upsert(db, profile));
  }
  return transaction.commit();
}

}  // namespace tq_desktop
