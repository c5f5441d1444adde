// What the sanitizers find in libraries that are not ours. Linked into every program of a sanitizer build.

extern "C" const char* __lsan_default_suppressions() {
  // whisper.cpp keeps a model's tensors when its file turns out to lack some.
  return "leak:libggml-base\n";
}
