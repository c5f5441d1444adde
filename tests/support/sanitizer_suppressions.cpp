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

extern "C" const char* __tsan_default_suppressions() {
  // GLib's family, WebKit and the font and image libraries are not instrumented and order their threads by futexes,
  // atomics and lock-free caches that the sanitizer can't see, so every allocation, free, copy and mapping that they
  // make looks like a race. called_from_lib passes over only the calls that they make themselves; our code's
  // accesses are still checked. GLib's pthread locks are released by tail calls that seem to come from the library
  // that called GLib, so GTK, GDK, GdkPixbuf, ATK, Pango and libsecret are passed over too, or a lock would look
  // released but never taken. Add none on a guess: passing one over can unbalance the locks of another.
  //
  // PulseAudio is named by function instead, since its mutexes are plain pthread ones that order our code too:
  // its packets and tag structures come from lock-free free lists, and a static mutex is made by an atomic swap.
  //
  // ggml's CPU back end shares its work among OpenMP threads, whose barriers the sanitizer can't see either; the
  // file is named for the processor. OpenSSL's random generator keeps its state by atomics of its own.
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "called_from_lib:libgmodule-2.0.so.0\n"
         "called_from_lib:libgtk-3.so.0\n"
         "called_from_lib:libgdk-3.so.0\n"
         "called_from_lib:libgdk_pixbuf-2.0.so.0\n"
         "called_from_lib:libatk-1.0.so.0\n"
         "called_from_lib:libpango-1.0.so.0\n"
         "called_from_lib:libpangocairo-1.0.so.0\n"
         "called_from_lib:libpangoft2-1.0.so.0\n"
         "called_from_lib:libsecret-1.so.0\n"
         "called_from_lib:libgiolibproxy.so\n"
         "called_from_lib:libwebkit2gtk-4.1.so.0\n"
         "called_from_lib:libjavascriptcoregtk-4.1.so.0\n"
         "called_from_lib:libglycin-2.so.0\n"
         "called_from_lib:libfontconfig.so.1\n"
         "called_from_lib:libfreetype.so.6\n"
         "race:pa_mutex_lock\n"
         "race:pa_packet_new_data\n"
         "race:pa_iochannel_read_with_ancil_data\n"
         "race:pa_tagstruct_puts\n"
         "race:pa_tagstruct_put_arbitrary\n"
         "race:libggml-cpu\n"
         "race:libcrypto.so.3\n";
}
