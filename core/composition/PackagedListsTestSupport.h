// For tests of the built-in lists: whether each named list is packaged in the library, with
// the missing one named. A list that is missing is a broken build, so the tests fail on it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/composition/DictionarySource.h"

namespace vastrel::testing {

inline ::testing::AssertionResult Packaged(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!DictionarySource::EmbeddedBytes(name)) return ::testing::AssertionFailure() << name << " is not packaged in the library";
  return ::testing::AssertionSuccess();
}

}  // namespace vastrel::testing
