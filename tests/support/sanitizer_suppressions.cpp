// What the sanitizers are told to pass over. Linked into every program of a sanitizer build.

extern "C" const char* __lsan_default_suppressions() {
  // whisper.cpp keeps a model's tensors when its file turns out to lack some. The others fill tables once,
  // and never free them.
  return "leak:libggml-base\nleak:libfontconfig\nleak:libEGL_mesa\nleak:libjavascriptcoregtk\nleak:libdbus-1\n";
}

extern "C" const char* __tsan_default_options() {
  // The native runtime is never destroyed, so the threads of its last tasks have ended but are never joined.
  return "report_thread_leaks=0";
}
