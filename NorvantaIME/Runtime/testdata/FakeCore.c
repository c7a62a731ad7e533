/* A stand-in core library for the binding's tests: a few of the exports, canned replies,
 * and counters the tests read through fake_core_* functions. */
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static char* reply = NULL;
static char* list = NULL;
static int frees = 0;
/* For all five, -1 means no key call since load or the last reset. */
static int last_vk = -1, last_scalar = -1, last_modifiers = -1, last_before_null = -1, last_after_null = -1;
static int commits = 0;
static char last_before[256];

/* Makes a new heap copy for each call, so the caller can free its reply while the canned text
   stays for the next call. Null stays null. */
static char* copy(const char* s) { return s == NULL ? NULL : strdup(s); }

EXPORT void fake_core_set_reply(const char* text) { free(reply); reply = copy(text); }
EXPORT void fake_core_set_list(const char* text) { free(list); list = copy(text); }
EXPORT int fake_core_frees(void) { return frees; }
EXPORT int fake_core_commits(void) { return commits; }
EXPORT int fake_core_last_vk(void) { return last_vk; }
EXPORT int fake_core_last_scalar(void) { return last_scalar; }
EXPORT int fake_core_last_modifiers(void) { return last_modifiers; }
EXPORT int fake_core_last_before_null(void) { return last_before_null; }
EXPORT int fake_core_last_after_null(void) { return last_after_null; }
EXPORT const char* fake_core_last_before(void) { return last_before; }
/* Clears the counters and the recorded key call only; the canned reply and list stay set. */
EXPORT void fake_core_reset(void) {
  frees = 0; commits = 0; last_vk = last_scalar = last_modifiers = last_before_null = last_after_null = -1;
  last_before[0] = 0;
}

EXPORT void* vastrel_create(void) { static int session; return &session; }
EXPORT void vastrel_destroy(void* session) { (void)session; }
EXPORT char* vastrel_handle_key(void* session, int vk, int scalar, int modifiers, const char* before,
                                const char* after) {
  (void)session;
  last_vk = vk; last_scalar = scalar; last_modifiers = modifiers;
  /* Stored as 1 for null and 0 for text, because last_before is empty in both the null and the
     empty case. */
  last_before_null = before == NULL; last_after_null = after == NULL;
  /* Copies at most 255 bytes. The last byte is never written and is zero from static storage, so
     longer text is cut but still terminated. */
  strncpy(last_before, before != NULL ? before : "", sizeof last_before - 1);
  return copy(reply);
}
EXPORT char* vastrel_commit(void* session) { (void)session; ++commits; return copy(reply); }
EXPORT char* vastrel_data_directory(void) { return copy(list); }
EXPORT char* vastrel_auto_dictionary_entries(void) { return copy(list); }
EXPORT char* vastrel_builtin_phrases(void) { return copy(list); }
#ifdef FAKE_CORE_WITH_FREE
/* Null is not counted, so the tally matches the strings actually given back. */
EXPORT void vastrel_free(char* text) { if (text != NULL) ++frees; free(text); }
#endif
