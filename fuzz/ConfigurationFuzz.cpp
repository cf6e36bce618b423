// Configuration files (read through the archive chain, saved back) and the text readers every
// text format uses: lines, tokens, brace words and numbers.
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZTextReaders.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    fuzzing::writeInput(data, size, "fuzz/input.cfg");
    {
        VyConfiguration configuration("fuzz/input.cfg");
        configuration.load();
        configuration.getText("key", "");
        configuration.save();
        configuration.unload();
    }
    const std::string text = fuzzing::text(data, size);
    ZLineReader lines;
    lines.setText(text.c_str());
    while (lines.readLine()) parseFloat(lines.line());
    ZTokenReader tokens;
    tokens.setText(text.c_str());
    while (tokens.nextToken()) parseInt(tokens.token());
    ZBraceTokenizer words;
    words.setText(text.c_str());
    while (words.nextToken()) {}
    return 0;
}
