/* A stand-in core for the input controller's tests: every call is logged as a line, and the
 * replies of the key, commit, selection and flip calls come from a queue the test fills. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static char log_text[65536];
static char* replies[64];
static int reply_count = 0;
static int sessions = 0;

/* Keeps null and empty text apart in the log, where both would otherwise be hard to see. */
static const char* text(const char* s) { return s == NULL ? "(null)" : *s == 0 ? "(empty)" : s; }

static void note(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  strncat(log_text, line, sizeof log_text - strlen(log_text) - 2);
  strncat(log_text, "\n", sizeof log_text - strlen(log_text) - 1);
}

/* Takes the oldest queued reply and passes its ownership to the caller. With an empty queue the
   caller gets a heap copy of the fallback, so either kind can go to vastrel_free; a null fallback
   gives null. */
static char* next_reply(const char* fallback) {
  if (reply_count == 0) return fallback ? strdup(fallback) : NULL;
  char* reply = replies[0];
  /* Moves the rest down one slot to keep the order of pushing; when this was the last reply, zero
     bytes move. */
  memmove(replies, replies + 1, sizeof(char*) * (size_t)(reply_count - 1));
  --reply_count;
  if (reply != NULL && strcmp(reply, "null") == 0) {
    free(reply);
    return NULL;
  }
  return reply;
}

/* "null" queues a null reply. */
EXPORT void script_core_push(const char* json) {
  /* The queue holds 64 replies, and further pushes are dropped without a sign. */
  if (reply_count < 64) replies[reply_count++] = strdup(json);
}
EXPORT const char* script_core_log(void) { return log_text; }
/* The session count is left alone, so numbers keep rising: after two creates and a reset, the next
   line is "create 3". */
EXPORT void script_core_reset(void) {
  log_text[0] = 0;
  while (reply_count > 0) free(replies[--reply_count]);
}

static const char* kPass = "{\"consumed\":false,\"commits\":[],\"view\":null}";
static const char* kEmpty = "{\"consumed\":true,\"commits\":[],\"view\":null}";

EXPORT void* vastrel_create(void) {
  ++sessions;
  note("create %d", sessions);
  /* The number itself serves as the handle. It starts at 1, so the handle is not null, and destroy
     can log which session ended. */
  return (void*)(long)sessions;
}
EXPORT void vastrel_destroy(void* session) { note("destroy %d", (int)(long)session); }
EXPORT char* vastrel_handle_key(void* session, int vk, int scalar, int modifiers, const char* before,
                                const char* after) {
  (void)session;
  note("key %d %d %d %s %s", vk, scalar, modifiers, text(before), text(after));
  return next_reply(kPass);
}
EXPORT char* vastrel_commit(void* session) {
  (void)session;
  note("commit");
  return next_reply(kEmpty);
}
EXPORT char* vastrel_select_candidate(void* session, int index) {
  (void)session;
  note("select %d", index);
  return next_reply(kEmpty);
}
EXPORT char* vastrel_flip_language(void* session, const char* before) {
  (void)session;
  note("flip %s", text(before));
  /* Unlike the key, commit and selection calls, a flip with nothing queued answers null. */
  return next_reply(NULL);
}
EXPORT void vastrel_set_direct(void* session, int on) {
  (void)session;
  note("direct %d", on);
}
EXPORT void vastrel_set_app_kind(void* session, int kind) {
  (void)session;
  note("kind %d", kind);
}
EXPORT void vastrel_set_code_japanese(void* session, int on) {
  (void)session;
  note("code_japanese %d", on);
}
EXPORT char* vastrel_data_directory(void) { return NULL; }
EXPORT void vastrel_free(char* text) { free(text); }
