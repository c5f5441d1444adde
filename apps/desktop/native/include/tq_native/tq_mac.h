#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The native module. Every function may be called from any thread. With no platform back end installed, each gives its
// failure value.
//
// String arguments are borrowed UTF-8. Every string that is returned, or stored through `error`, is the caller's to
// release with `tq_mac_free_string`. `error` may be NULL; otherwise it is first set to NULL.
#ifdef __cplusplus
extern "C" {
#endif

/// Whether a platform back end is installed.
bool tq_mac_init(void);
void tq_mac_free_string(char* text);

/// A `MacPermissionsSnapshot` as JSON. A prompt is not waited for.
char* tq_mac_check_permissions(bool prompt);
bool tq_mac_accessibility_trusted(bool prompt);
/// Asks for the microphone and for speech recognition where undecided. NULL on the main thread, or after 20 s.
char* tq_mac_stt_request_auth(void);
/// Gives the snapshot after at most 60 s, answered or not. NULL on the main thread.
char* tq_mac_meeting_request_permissions(bool request_microphone, bool request_speech);

/// Whether a screen reader runs. Waits for the main thread with no limit.
bool tq_mac_voiceover_enabled(void);
bool tq_mac_reduce_motion(void);
/// Has the screen reader speak a status: "recording", "processing", "inserted", "cut_short", "clipboard", "ready",
/// "cancelled" or "error". Returns at once.
void tq_mac_announce_status(const char* status_key);
/// Takes a `HudRenderState` as JSON; false when it is none. Does not wait for the main thread.
bool tq_mac_hud_update(const char* state_json);

/// A `FocusedContextSnapshot` as JSON. The limits count graphemes, at most 250 each.
char* tq_mac_get_context(size_t max_before, size_t max_after, bool include_selection);
/// 0 inserted or typed, 1 pasted, 2 handed to a field that did not confirm it in time (nothing else was tried), -1 no
/// text, -2 refused by the security guard, -3 not trusted or failed, -4 refused because the focus moved, just before
/// the paste keys, to where the guard refuses (nothing was sent, and the clipboard was put back), -5 the focused window
/// takes no paste keys (the clipboard was not touched).
int32_t tq_mac_inject_text(const char* text, bool allow_clipboard_fallback);
/// False when the main thread has not done it within 2 s; it then still happens.
bool tq_mac_copy_to_clipboard(const char* text);
/// The clipboard's plain text; NULL when it holds none, on the main thread, or when the main thread has not read it
/// within 2 s.
char* tq_mac_clipboard_text(void);

bool tq_mac_duck_audio(float level);
bool tq_mac_restore_audio(void);
bool tq_mac_is_mic_muted(void);
/// An undecided microphone permission is asked for first, for at most 15 s; on the main thread that gives false.
bool tq_mac_unmute_mic(void);

/// A NULL or empty locale means "en-US", here and below.
bool tq_mac_stt_on_device_available(const char* locale);
/// A `NativeSttResponse` as JSON, or NULL and an error. Refuses the main thread; takes at most 30 s.
char* tq_mac_stt_transcribe_pcm16k(const float* samples, size_t count, const char* locale, bool require_on_device,
                                   char** error);
/// A `NativeMeetingChunkResponse` as JSON, or NULL and an error. Refuses the main thread; takes at most 60 s.
char* tq_mac_stt_transcribe_meeting_chunk(const float* samples, size_t count, const char* locale, char** error);

/// A dictation recognised while it is spoken into the microphone named, from audio of `sample_rate`: its number, or 0
/// and an error.
int64_t tq_mac_stt_live_start(const char* locale, const char* microphone, double sample_rate, char** error);
/// False when the recognition is unknown or over.
bool tq_mac_stt_live_append(int64_t recognition, const float* samples, size_t count);
/// Ends its audio, then as `tq_mac_stt_transcribe_pcm16k`. The recognition is over either way.
char* tq_mac_stt_live_finish(int64_t recognition, char** error);
/// Returns at once, and the recognition is over.
void tq_mac_stt_live_cancel(int64_t recognition);

/// Mode 0 is the microphone, 1 system audio, 2 both. Gives 0 started, -1 bad mode, -2 already running, -3 microphone
/// denied, -4 microphone failed, -5 system audio failed, -9 any other failure.
int32_t tq_mac_meeting_capture_start(int32_t mode, char** error);
/// Drains the oldest 16 kHz samples of track 0 (microphone) or 1 (system audio). Gives their count, or -1.
int64_t tq_mac_meeting_capture_read(int32_t track, float* out, size_t max_samples, uint64_t* out_start_index);
/// A `MeetingCaptureHealth` as JSON.
char* tq_mac_meeting_capture_status(void);
void tq_mac_meeting_capture_stop(bool discard_buffered);

/// Runs on the main thread and must return quickly. `event` is "pressed", "released" or "cancelled". The texts are
/// valid only during the call.
typedef void (*tq_mac_hotkey_callback)(const char* event, const char* mode, const char* trigger);

/// Replaces the hotkey. NULL means "hold_to_talk" and "dictate". Gives 0 listening; -1 bad arguments, and the old
/// hotkey stays; -2 not trusted; -3 the keyboard can't be watched for that key, or the main thread took over 2 s.
int32_t tq_mac_hotkey_register(const char* shortcut, const char* trigger, const char* mode, bool prompt,
                               tq_mac_hotkey_callback callback);
/// Does not wait for the main thread.
void tq_mac_hotkey_unregister(void);

#ifdef __cplusplus
}
#endif
