// What answers the core's automatic-registration callback: the dictionary registrar.
#pragma once

#include "NorvantaIME/Runtime/AutoWord.h"

namespace norvanta {

// The core's answers: registered, already present, or not now (it asks again later).
inline constexpr int kRegistered = 1;
inline constexpr int kAlreadyPresent = 2;
inline constexpr int kNotRegistered = 0;

class WordRegistration {
 public:
  virtual ~WordRegistration() = default;
  virtual int registerWord(const AutoWord& word) = 0;
};

// Registers nothing; the core keeps the word and asks again later.
class NoWordRegistration final : public WordRegistration {
 public:
  int registerWord(const AutoWord&) override { return kNotRegistered; }
};

}  // namespace norvanta
