#include <dlfcn.h>
#include <sqlite3.h>

#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_storage/db.hpp"

namespace tq_storage {
namespace {

/// Gives SQLite's result code. The library stays loaded for the life of the process.
int register_vector_extension() {
  const auto file = tq_base::executable_path().parent_path().parent_path() / "lib/quelvo/vec0.so";
  void* const library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* const initialiser = library ? dlsym(library, "sqlite3_vec_init") : nullptr;
  if (!initialiser) {
    tq_base::log::error("tq_storage::db", "cannot load the vector extension", {{"reason", dlerror()}});
    return SQLITE_CANTOPEN;
  }
  return sqlite3_auto_extension(reinterpret_cast<void (*)()>(initialiser));
}

}  // namespace

TqResult<void> ensure_sqlite_vec_registered() {
  static const int status = register_vector_extension();
  if (status == SQLITE_OK) return {};
  return tq_types::fail(TqError::Storage,
                        "failed to register sqlite-vec auto extension (sqlite rc=" + std::to_string(status) + ")");
}

}  // namespace tq_storage
