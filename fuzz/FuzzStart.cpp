// Part of every libFuzzer target: the game folder is made before libFuzzer reads its arguments and
// runs the first input, and the process is back in the folder it was started in by then.

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::start();
    return 0;
}
