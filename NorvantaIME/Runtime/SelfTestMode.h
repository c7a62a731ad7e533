// The built-in self-test of the whole key road: conversion, candidates, phrases, the language
// flip, application kinds, engine learning, automatic registration, a stress run and the
// what's-new rules, one verdict line per check.
#pragma once

#include <cstdio>

#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

// Expects the core bound, its callbacks registered and a data folder of the run's own.
// 0 when every check passed, else 1.
int runSelfTest(const NativeCore& core, std::FILE* out);

}  // namespace norvanta
