#include "tq_storage/error.hpp"

namespace tq_storage {

std::string StorageError::to_string() const {
  switch (kind) {
    case Database: return "database error: " + message;
    case Serialization: return "serialization error: " + message;
    case NotInitialized: return "storage not initialized";
  }
  std::unreachable();
}

}  // namespace tq_storage
