#include "tq_base/wipe.hpp"

#include <openssl/crypto.h>

namespace tq_base {

void wipe(void* memory, std::size_t size_in_bytes) { OPENSSL_cleanse(memory, size_in_bytes); }

void wipe(std::string& text) {
  text.resize(text.capacity());
  wipe(text.data(), text.size());
  text.clear();
}

}  // namespace tq_base
