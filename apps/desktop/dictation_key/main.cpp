// quelvo-dictation --dictation press|release|toggle: what `Quelvo --dictation` does, without loading the application.
// The launcher hands these arguments here, so that a compositor's key binding reaches the running instance at once.

#include <cstdio>
#include <span>

#include "tq_dictation_key/dictation_key.hpp"

int main(int argc, char** argv) {
  const std::span arguments(argv, argc);
  const auto word = tq_dictation_key::dictation_request(arguments);
  return tq_dictation_key::send_dictation_key(word.value_or(""));
}
