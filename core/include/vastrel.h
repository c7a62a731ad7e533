/* The C interface of the VastrelNative composition core.
 *
 * Strings passed in are NUL-terminated UTF-8; NULL means "absent" where a parameter says so.
 * Strings returned are NUL-terminated UTF-8 allocated with malloc; release each with vastrel_free.
 * A session handle is opaque; one that is NULL, unknown or already destroyed is ignored.
 * Every string a callback returns must be allocated with malloc: the core frees it.
 * Every string the core passes to a callback is freed when the callback returns.
 *
 * Sessions and threads: each session serves one call at a time. Calls on one handle from
 * several threads are safe; a call waits while another thread's call on the same handle
 * runs. A call into a session from inside one of its own callbacks (on the thread the
 * session is serving) is ignored and returns NULL. Different sessions share the
 * process-wide learning stores, so a host drives all its sessions from one thread (or
 * serialises calls across sessions itself). The learn callback runs on a worker thread
 * of the core; the other callbacks run on the thread of the call that needs them. */
#ifndef VASTREL_H
#define VASTREL_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VASTREL_EXPORT __attribute__((visibility("default")))
#else
#define VASTREL_EXPORT
#endif

/* Converts a hiragana reading into clause lines ("reading\ttext" joined by "\n") whose
 * readings joined equal the reading; context may be NULL. Returns NULL for no conversion. */
typedef char* (*vastrel_convert_callback)(const char* kana, const char* context);
/* Candidate texts for a reading, one per line, or NULL. */
typedef char* (*vastrel_candidates_callback)(const char* reading);
/* Non-zero when the lower-case word is a correctly spelt English word. A session keeps the
 * answers (and what it decided from them) until vastrel_init is called again: a host whose
 * word list changed calls it again, with the same pointers, to have words asked afresh. */
typedef int (*vastrel_is_word_callback)(const char* word);
/* Confirmed conversions as clause lines; context may be NULL. Called on a worker thread. */
typedef void (*vastrel_learn_callback)(const char* context, const char* clauses);
/* Adds a word (kind 0 word with reading, 1 English, 2 Japanese); 1 registered, 2 already present. */
typedef int (*vastrel_register_auto_word_callback)(int kind, const char* reading, const char* word);

/* Callback registration; each pointer may be NULL. All return 1. */
VASTREL_EXPORT int vastrel_init(vastrel_convert_callback convert, vastrel_candidates_callback candidates,
                                vastrel_is_word_callback is_word);
VASTREL_EXPORT int vastrel_init_learning(vastrel_learn_callback learn);
VASTREL_EXPORT int vastrel_init_auto_dictionary(vastrel_register_auto_word_callback register_word);

/* Process-wide stores. */
VASTREL_EXPORT int vastrel_reset_conversion_learning(void);
VASTREL_EXPORT char* vastrel_auto_dictionary_entries(void);
VASTREL_EXPORT int vastrel_auto_dictionary_forget(int kind, const char* reading, const char* word);
/* Converts through an external helper program from the next vastrel_create on. A session
 * call waits for the helper at most one reply time-out (1.5 s) in all: a helper still
 * starting is left to start for later calls, and one that failed to start is not started
 * again within the same call. */
VASTREL_EXPORT int vastrel_init_mozc(const char* helper_path, const char* profile_dir);

/* Sessions. */
VASTREL_EXPORT void* vastrel_create(void);
VASTREL_EXPORT void vastrel_destroy(void* session);
VASTREL_EXPORT char* vastrel_handle_key(void* session, int vk, int scalar, int modifiers, const char* before,
                                        const char* after);
VASTREL_EXPORT char* vastrel_role_key(void* session, int vk);
VASTREL_EXPORT char* vastrel_commit(void* session);
VASTREL_EXPORT char* vastrel_select_candidate(void* session, int index);
VASTREL_EXPORT void vastrel_set_direct(void* session, int on);
VASTREL_EXPORT void vastrel_set_app_kind(void* session, int kind);
VASTREL_EXPORT char* vastrel_flip_language(void* session, const char* before);
VASTREL_EXPORT void vastrel_set_code_japanese(void* session, int on);
VASTREL_EXPORT void vastrel_set_code_input(void* session, int on);
VASTREL_EXPORT void vastrel_set_can_delete(void* session, int on);

/* Settings, data and the former installation. */
VASTREL_EXPORT int vastrel_reload_settings(void);
VASTREL_EXPORT char* vastrel_builtin_phrases(void);
VASTREL_EXPORT char* vastrel_data_directory(void);
VASTREL_EXPORT char* vastrel_import_vastrel(int apply);
VASTREL_EXPORT char* vastrel_import_vastrel_once(void);
VASTREL_EXPORT char* vastrel_report_url(const char* platform);

/* Releases a string returned by the core. Null is ignored. */
VASTREL_EXPORT void vastrel_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
