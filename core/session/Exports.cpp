// The exported C functions: each forwards to CoreInterface, which holds the logic.
#include "core/include/vastrel.h"
#include "core/session/CoreInterface.h"

using vastrel::CoreInterface;

extern "C" {

// The three callbacks are handed over together in one call, while learning and the automatic
// dictionary each have an init function of their own below.
int vastrel_init(vastrel_convert_callback convert, vastrel_candidates_callback candidates,
                 vastrel_is_word_callback is_word) {
  return CoreInterface::Init(convert, candidates, is_word);
}
int vastrel_init_learning(vastrel_learn_callback learn) { return CoreInterface::InitLearning(learn); }
// The parameter is not called plain "register" because that is a reserved word in C and C++.
int vastrel_init_auto_dictionary(vastrel_register_auto_word_callback register_word) {
  return CoreInterface::InitAutoDictionary(register_word);
}
int vastrel_reset_conversion_learning(void) { return CoreInterface::ResetConversionLearning(); }
char* vastrel_auto_dictionary_entries(void) { return CoreInterface::AutoDictionaryEntries(); }
int vastrel_auto_dictionary_forget(int kind, const char* reading, const char* word) {
  return CoreInterface::AutoDictionaryForget(kind, reading, word);
}
int vastrel_init_mozc(const char* helper_path, const char* profile_dir) {
  return CoreInterface::InitMozc(helper_path, profile_dir);
}
// The session is an opaque void*, which keeps the C++ type out of the C interface. The compiler
// therefore cannot tell a session from any other pointer; the functions below expect the value
// obtained here.
void* vastrel_create(void) { return CoreInterface::Create(); }
void vastrel_destroy(void* session) { CoreInterface::Destroy(session); }
// Key, modifiers and the two context strings are passed on unchanged; nothing is checked or
// converted at this level.
char* vastrel_handle_key(void* session, int vk, int scalar, int modifiers, const char* before, const char* after) {
  return CoreInterface::HandleKey(session, vk, scalar, modifiers, before, after);
}
char* vastrel_role_key(void* session, int vk) { return CoreInterface::RoleKey(session, vk); }
char* vastrel_commit(void* session) { return CoreInterface::Commit(session); }
char* vastrel_select_candidate(void* session, int index) { return CoreInterface::SelectCandidate(session, index); }
// On/off values cross the C boundary as int and are forwarded as they come.
void vastrel_set_direct(void* session, int on) { CoreInterface::SetDirect(session, on); }
void vastrel_set_app_kind(void* session, int kind) { CoreInterface::SetAppKind(session, kind); }
char* vastrel_flip_language(void* session, const char* before) { return CoreInterface::FlipLanguage(session, before); }
void vastrel_set_code_japanese(void* session, int on) { CoreInterface::SetCodeJapanese(session, on); }
void vastrel_set_code_input(void* session, int on) { CoreInterface::SetCodeInput(session, on); }
void vastrel_set_can_delete(void* session, int on) { CoreInterface::SetCanDelete(session, on); }
// From here on the functions take no session, so they can be called without creating one.
int vastrel_reload_settings(void) { return CoreInterface::ReloadSettings(); }
char* vastrel_builtin_phrases(void) { return CoreInterface::BuiltinPhrases(); }
char* vastrel_data_directory(void) { return CoreInterface::DataDirectory(); }
char* vastrel_import_vastrel(int apply) { return CoreInterface::ImportVastrel(apply); }
char* vastrel_import_vastrel_once(void) { return CoreInterface::ImportVastrelOnce(); }
char* vastrel_report_url(const char* platform) { return CoreInterface::ReportUrl(platform); }
// Takes a non-const char*, the type returned by the text functions above, and leaves the release
// to CoreInterface::Free.
void vastrel_free(char* text) { CoreInterface::Free(text); }

}  // extern "C"
