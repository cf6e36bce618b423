#pragma once
// The script side of a content for the benchmarks: scenes built outside any content package, one
// script runtime for the program.
#include "tests/support/TestScenes.h"

using BenchContent = StandaloneContent;
