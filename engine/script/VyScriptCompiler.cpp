// The parser of the script language: script files and texts into blocks of commands whose
// parameters are raw words, nested blocks and texts (VySceneScript, see its header).

#include "engine/script/VySceneScript.h"

#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptIntern.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

// One state belongs to one text. An included file is compiled through compileText with a state of
// its own, so a stray "}" in it stops that file and not the one that includes it.
struct VySceneScript::ParseState {
    ZBraceTokenizer tokens;
    const char *source = nullptr;
    bool atEnd = false;    // the text has no further word
    bool stopped = false;  // a "}" without "{" ended the parse of this text

    int line() const { return tokens.lineNumber(); }

    // The next word (null at a line end); false at the end of the text, then always.
    bool next(const char *&word) {
        // Once atEnd is set the tokenizer is not asked again. Every open block level calls next
        // once more at the end of the text, and each must get false.
        if (atEnd || !tokens.nextToken()) {
            atEnd = true;
            return false;
        }
        word = tokens.token();
        return true;
    }

    void skipLine() {
        const char *word = nullptr;
        while (next(word) && word) {}
    }
};

namespace {

bool isBlockLetter(char letter) { return letter == 'b' || letter == 'B'; }

}  // namespace

// Refuses a path in which a whole component is "..", with either slash as separator: "data/../a"
// fails, while "data/..a" and "a..b" pass. The name must not be null.
bool VySceneScript::isSafeFileName(const char *name) {
    const char *component = name;
    for (const char *c = name;; c++) {
        if (*c == '/' || *c == '\\' || *c == 0) {
            if (c - component == 2 && component[0] == '.' && component[1] == '.') return false;
            if (*c == 0) return true;
            component = c + 1;
        }
    }
}

// ---- files and texts --------------------------------------------------------------------------

void VySceneScript::compileFile(const char *path, VyScriptBlock &block, const char *sourceName) {
    const char *file = path ? internString(path) : nullptr;
    // These refusals are silent. runInclude makes the same two tests beforehand, because it has
    // the line to report them with.
    if (!file || m_openFiles.count() >= kMaxIncludeDepth) return;
    for (const char *open : m_openFiles)
        if (strcasecmp(open, file) == 0) return;

    VyResourceFile data;
    if (!data.readFile(file)) return;
    char folder[kMaxPath + 1];
    snprintf(folder, sizeof folder, "%s", file);
    char *slash = strrchr(folder, '/');
    if (slash) *slash = 0;
    else folder[0] = 0;

    // The file's folder and name stay on top of the two stacks while its text is compiled:
    // runInclude resolves names against the last folder and finds circular includes in
    // m_openFiles. Nested includes remove what they add, so the last entries are this file's again
    // afterwards.
    includeFolders.append(const_cast<char *>(internString(folder)));
    m_openFiles.append(file);
    compileText(data.data, block, sourceName, false);
    m_openFiles.removeAt(m_openFiles.count() - 1);
    includeFolders.removeAt(includeFolders.count() - 1);
}

void VySceneScript::compileText(const char *text, VyScriptBlock &block, const char *sourceName, bool atFront) {
    if (!text) return;
    // The tokenizer keeps a whole line: it lives on the heap, not on the (loader) thread's stack.
    auto state = std::make_unique<ParseState>();
    state->tokens.setText(text);
    state->source = sourceName;
    parseBlock(*state, block, false, atFront, 0);
    if (!state->stopped) return;
    const char *word = nullptr;
    // Only a stray "}" that has further words after it gets this second report, once. The commands
    // read before it stay in the block.
    while (state->next(word)) {
        if (!word) continue;
        reportError("Parsing stopped!", nullptr, state->line());
        return;
    }
}

// ---- statements -------------------------------------------------------------------------------

bool VySceneScript::parseBlock(ParseState &state, VyScriptBlock &block, bool nested, bool atFront, int depth) {
    for (;;) {
        const char *word = nullptr;
        if (!state.next(word)) {
            if (nested) reportError("Expected }", state.source, state.line());
            return false;
        }
        if (!word) continue;
        if (word[0] == ';') {
            state.skipLine();
            continue;
        }
        if (strcmp(word, "}") == 0) {
            if (nested) return true;
            reportError("Found } without matching {", state.source, state.line());
            state.stopped = true;
            return false;
        }
        bool blockEnded = false;
        if (!parseStatement(state, block, word, nested, atFront, depth, blockEnded)) return false;
        if (blockEnded) return true;
    }
}

bool VySceneScript::parseStatement(ParseState &state, VyScriptBlock &block, const char *word, bool nested, bool atFront,
                                   int depth, bool &blockEnded) {
    const VyScriptCommandDescription *description = runtime().commands().find(ZStringTable::instance().find(word));
    // Without a command (unknown word or failed allocation) the statement is still read to its
    // end, so that its braces stay matched and the next statement starts in the right place.
    VyScriptCommand *command = description ? commandPool.allocate() : nullptr;
    if (command) {
        command->description = description;
        command->parameters = parameterPool.allocate(description->signatureLength);
        command->source = state.source ? internString(state.source) : nullptr;
        command->line = state.line();
        if (description->signatureLength > 0 && !command->parameters) command = nullptr;
    }
    // An include leaves no command of its own; runInclude adds the commands of the file to this
    // block instead.
    if (command && description->kind != VyScriptCommandKind::Include) {
        // Each top-level statement goes to index 0, so a text "a", "b" compiled at the front ends
        // up as b, a and then the older commands. Nested blocks keep their written order.
        if (atFront && !nested) {
            if (block.commands.insertAt(0)) block.commands[0] = command;
        } else {
            block.commands.append(command);
        }
    }
    // "?" and "on_completed" pass without a report even when they have no description; their words
    // and blocks are then read and dropped.
    if (!description && strcmp(word, "?") != 0 && strcmp(word, "on_completed") != 0)
        reportError("Unknown command", state.source, state.line());

    const int count = command ? description->signatureLength : 0;
    int position = 0;
    const char *parameter = nullptr;
    while (state.next(parameter) && parameter) {
        if (parameter[0] == ';') {
            state.skipLine();
            break;
        }
        if (strcmp(parameter, "}") == 0) {
            if (nested) {
                // This "}" closes the enclosing block from within a statement's line, as in "{ a
                // }". It is already consumed, so parseBlock has to be told.
                blockEnded = true;
            } else {
                reportError("Found } without matching {", state.source, state.line());
                state.stopped = true;
            }
            break;
        }
        if (strcmp(parameter, "{") == 0) {
            // A block takes the next block slot at or after position, and slots passed over stay
            // unfilled. With the signature "XXbXb" and position 2, the first block goes to 2 and
            // position becomes 3; a second one skips 3 and goes to 4.
            int target = position;
            while (target < count && !isBlockLetter(description->signature[target])) target++;
            if (command && target >= count) reportError("Block is not expected here", state.source, state.line());
            // parseBlock and parseStatement call each other, so this bounds the recursion. With a
            // limit of 3, blocks at depth 1 and 2 are parsed and one inside them is skipped
            // without using up a slot.
            if (depth + 1 >= kMaxBlockDepth) {
                reportError("Blocks nested too deeply", state.source, state.line());
                if (!skipBlock(state)) break;
                continue;
            }
            VyScriptBlock *nestedBlock = blockPool.allocate();
            if (!nestedBlock) return false;
            bool closed = parseBlock(state, *nestedBlock, true, false, depth + 1);
            if (command && target < count) {
                if (description->signature[target] == 'B') nestedBlock->locals = scopePool.allocate();
                command->parameters[target].setObject(nestedBlock, ZValueType::Block);
                position = target + 1;
            }
            // An unclosed block is kept with the commands read so far. After a closed one the loop
            // goes on with the same line, so a second block of the statement must open on the line
            // of the "}".
            if (!closed) break;
            continue;
        }
        if (!command) continue;
        if (position >= count) {
            reportError("Too many parameters", state.source, state.line());
            continue;
        }
        const char *interned = internString(parameter);
        VyScriptParameter &cell = command->parameters[position];
        // A plain word is accepted in a block slot too, and is stored there as a raw token.
        if (description->signature[position] == 'X') cell.setText(interned);
        else cell.setObject(const_cast<char *>(interned), ZValueType::RawToken);
        position++;
    }

    if (command && description->kind == VyScriptCommandKind::Include && count > 0 &&
        command->parameters[0].type == ZValueType::RawToken)
        runInclude(state, block, command->parameters[0].text);
    return !state.stopped;
}

bool VySceneScript::skipBlock(ParseState &state) {
    // The opening "{" is already read, hence 1. For "a { b } c }" the count goes 2, 1, 0. Comments
    // are skipped first, so braces in them do not count.
    int open = 1;
    const char *word = nullptr;
    while (state.next(word)) {
        if (!word) continue;
        if (word[0] == ';') state.skipLine();
        else if (strcmp(word, "{") == 0) open++;
        else if (strcmp(word, "}") == 0 && --open == 0) return true;
    }
    reportError("Expected }", state.source, state.line());
    return false;
}

void VySceneScript::runInclude(ParseState &state, VyScriptBlock &block, const char *word) {
    char path[kMaxPath + 1];
    const char *folder = includeFolders.isEmpty() ? nullptr : includeFolders[includeFolders.count() - 1];
    // With a folder "data/hall" on the stack, "common/a.script" gives "data/common/a.script",
    // "a.script" gives "data/hall/a.script" and "a" gives "data/scripts/a.script".
    if (strchr(word, '/')) snprintf(path, sizeof path, "data/%s", word);
    else if (!folder) snprintf(path, sizeof path, "data/scripts/%s.script", word);
    else if (strchr(word, '.')) snprintf(path, sizeof path, "%s/%s", folder, word);
    else snprintf(path, sizeof path, "data/scripts/%s.script", word);

    char message[kMaxFormattedMessage + 1];
    if (!isSafeFileName(path)) {
        snprintf(message, sizeof message, "Invalid include - %s", word);
        reportError(message, state.source, state.line());
        return;
    }
    for (const char *open : m_openFiles) {
        if (strcasecmp(open, path) != 0) continue;
        snprintf(message, sizeof message, "Include of a file that includes it - %s", word);
        reportError(message, state.source, state.line());
        return;
    }
    if (m_openFiles.count() >= kMaxIncludeDepth) {
        snprintf(message, sizeof message, "Includes nested too deeply - %s", word);
        reportError(message, state.source, state.line());
        return;
    }
    // The include word becomes the source name, so errors in the file are reported under it.
    compileFile(path, block, word);
}
