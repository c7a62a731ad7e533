#include "vastrel.h"

#include <cstdlib>

extern "C" void vastrel_free(char* text) { std::free(text); }
