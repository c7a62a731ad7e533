// What each exported vastrel_ function does, with C types in and out; the extern "C" shims
// only forward here. Every call that does work runs inside the failure guard.
#pragma once

#include <cstdint>

#include "core/include/vastrel.h"

namespace vastrel {

class CoreInterface final {
 public:
  CoreInterface() = delete;

  // Values above U+10FFFF read as unsigned (so every negative value) and surrogates.
  static bool IsInvalidScalar(int scalar);
  // The profile for an app kind: 1 Code, 2 Game, anything else General.
  static int ProfileOfAppKind(int kind);

  static int Init(vastrel_convert_callback convert, vastrel_candidates_callback candidates,
                  vastrel_is_word_callback isWord);
  static int InitLearning(vastrel_learn_callback learn);
  static int InitAutoDictionary(vastrel_register_auto_word_callback registerWord);
  static int ResetConversionLearning();
  static char* AutoDictionaryEntries();
  static int AutoDictionaryForget(int kind, const char* reading, const char* word);
  static int InitMozc(const char* helperPath, const char* profileDir);

  static void* Create();
  static void Destroy(void* handle);
  static char* HandleKey(void* handle, int vk, int scalar, int modifiers, const char* before, const char* after);
  static char* RoleKey(void* handle, int vk);
  static char* Commit(void* handle);
  static char* SelectCandidate(void* handle, int index);
  static void SetDirect(void* handle, int on);
  static void SetAppKind(void* handle, int kind);
  static char* FlipLanguage(void* handle, const char* before);
  static void SetCodeJapanese(void* handle, int on);
  static void SetCodeInput(void* handle, int on);
  static void SetCanDelete(void* handle, int on);

  static int ReloadSettings();
  static char* BuiltinPhrases();
  static char* DataDirectory();
  static char* ImportVastrel(int apply);
  static char* ImportVastrelOnce();
  static char* ReportUrl(const char* platform);
  static void Free(char* text);
};

}  // namespace vastrel
