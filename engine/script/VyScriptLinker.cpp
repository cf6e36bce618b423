// Word resolution and the link pass (VySceneScript, see its header): every raw parameter word of
// a compiled scene becomes a value once, by its sigil, its postfix form and the signature letter
// of its position.

#include "engine/script/VySceneScript.h"

#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptIntern.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyVariableSet.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZStringTable.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Names of things that must already exist are looked up without adding them.
const char *existing(const char *text) { return ZStringTable::instance().find(text); }

bool startsNumber(const char *text) {
    return isdigit(static_cast<unsigned char>(text[0])) ||
           (text[0] == '-' && isdigit(static_cast<unsigned char>(text[1])));
}

// The number of a word: digits before a '.' build the whole part, digits after it the fraction;
// each '-' flips the sign, 'f' scales it by 0.1 and 't' by 0.01; other characters are passed
// over ("5t" 0.05, "15f" 1.5, "1x2" 12).
float readNumber(const char *text) {
    // place is 0 in the whole part and then the divisor of the next fraction digit: "12.5" builds
    // 12, the dot sets 10, and 5 / 10 makes 12.5. sign carries the scale of 'f' and 't' as well,
    // so "-15f" is 15 times -0.1, or -1.5.
    double value = 0, sign = 1, place = 0;
    for (const char *c = text; *c; c++) {
        if (isdigit(static_cast<unsigned char>(*c))) {
            int digit = *c - '0';
            if (place == 0) {
                value = value * 10 + digit;
            } else {
                value += digit / place;
                place *= 10;
            }
        } else if (*c == '.') {
            place = 10;
        } else if (*c == '-') {
            sign = -sign;
        } else if (*c == 'f') {
            sign *= 0.1;
        } else if (*c == 't') {
            sign *= 0.01;
        }
    }
    double result = sign * value;
    // Beyond the float range the conversion would be undefined: such words read as infinity.
    if (std::fabs(result) > FLT_MAX) return result > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(result);
}

}  // namespace

// ---- the link pass ----------------------------------------------------------------------------

void VySceneScript::setLinkScenes(VyScene *active, VyScene *main, VyScene *root) {
    m_content.setScenesInPlay(active, main);
    VySceneScript *rootScript = m_content.rootScript();
    if (!rootScript) return;
    // The leading "##" is part of the names, and resolveVariable sends such words to the root
    // script, so scripts of other scenes read these same variables.
    const struct {
        const char *name;
        VyScene *scene;
    } values[] = {{"##active_scene", active}, {"##main_scene", main}, {"##root_scene", root}};
    for (const auto &value : values) {
        if (VyScriptVariable *variable = rootScript->variable(value.name))
            variable->value->setObject(value.scene, ZValueType::Scene);
    }
}

void VySceneScript::setOwnLinkScenes() {
    // A scene popup inside room inside game gives active popup, main room and root game; a scene
    // without a parent stands for all three. Without a scene of its own the script passes nulls.
    VyScene *main = m_scene && m_content.parentScene(m_scene) ? m_content.parentScene(m_scene) : m_scene;
    VyScene *root = main && m_content.parentScene(main) ? m_content.parentScene(main) : main;
    setLinkScenes(m_scene, main, root);
}

void VySceneScript::link() {
    // The order matters: the scene variables must be filled before words and declarations read
    // them, declare needs the typed parameters that linkCommands leaves, and the scenes are
    // cleared last so that they do not outlast the pass.
    setOwnLinkScenes();
    topBlock.linkCommands(*this);
    topBlock.declare(*this, nullptr);
    setLinkScenes(nullptr, nullptr, nullptr);
}

void VyScriptBlock::linkCommands(VySceneScript &script) {
    for (VyScriptCommand *command : commands) {
        script.currentCommand = command;
        command->link(script);
        script.currentCommand = nullptr;
    }
    // A link again over an unchanged block (a text compiled into the top block links it all
    // again) keeps the steps a run may be going down.
    if (linkedCount == commands.count()) return;
    // Commands without a handler get no step. The count is the sole sign of change, so swapping a
    // command in place does not rebuild the list.
    steps.clear();
    for (VyScriptCommand *command : commands) {
        if (command && command->description && command->description->handler)
            steps.append({command->description->handler, command});
    }
    linkedCount = commands.count();
}

// Touches raw words and blocks and leaves other cells alone, which is what lets a second link keep
// values already resolved.
void VyScriptCommand::link(VySceneScript &script) {
    VyScriptContent &content = script.content();
    const int count = parameterCount();
    for (int i = 0; i < count; i++) {
        VyScriptParameter &cell = parameters[i];
        const char letter = letterAt(i);
        if (cell.type == ZValueType::Block && (letter == 'b' || letter == 'B') && cell.object) {
            auto *block = static_cast<VyScriptBlock *>(cell.object);
            VyScriptBlock *previous = content.currentBlock();
            // A 'B' block becomes the current block, without which resolveVariable refuses words
            // beginning with %; a 'b' block keeps the surrounding one. The earlier block is put
            // back below.
            if (letter == 'B') content.setCurrentBlock(block);
            if (kind() == VyScriptCommandKind::Function && letter == 'B' && block->locals) {
                // The formal parameters become the body's local variables.
                for (int j = 0; j < count; j++) {
                    VyScriptParameter &formal = parameters[j];
                    if (letterAt(j) != 'X' || formal.type != ZValueType::Text || !formal.text) continue;
                    if (formal.text[0] != '%') {
                        script.reportErrorf("Formal function parameters must start with %% - %s", formal.text);
                        continue;
                    }
                    // Made before the body is linked, so the local is there when the body's words
                    // name it.
                    VyScriptVariable *local = script.variableIn(*block->locals, formal.text);
                    formal.setObject(local, ZValueType::Variable);
                }
            }
            block->linkCommands(script);
            script.currentCommand = nullptr;
            if (letter == 'B') content.setCurrentBlock(previous);
        } else if (cell.type == ZValueType::RawToken) {
            const char *word = cell.text;
            cell.clear();
            script.parseValue(letter, word, cell);
        }
    }
    // Bit i stands for parameter i holding a type listed in kExpressionTypes: parameters 0 and 2
    // give binary 101, which is 5. Both limits of 32 keep the shifts within a 32-bit word, so
    // later parameters have no bit.
    uint32_t found = 0;
    for (int i = 0; i < count && i < 32; i++) {
        const auto type = static_cast<uint32_t>(parameters[i].type);
        if (type < 32 && ((kExpressionTypes >> type) & 1u)) found |= 1u << i;
    }
    expressions = found;
    if (description->linkHook) linkedWords = description->linkHook(*this);
}

// ---- postfix forms ----------------------------------------------------------------------------

void VySceneScript::parseValue(char letter, const char *word, ZValue &out) {
    // Takes the last postfix off the right end and recurses on what stands before it, so
    // "door.size[2]" becomes an indexing whose base is the property size of door. A refused
    // allocation leaves out empty.
    out.clear();
    if (!word) return;
    // Numbers go first, or the dot of "1.5" would be read as a property.
    if (startsNumber(word)) return resolveLiteral(letter, word, out);

    const int length = static_cast<int>(strlen(word));
    int at = length - 1;
    for (; at >= 0; at--) {
        if (word[at] == '.' || word[at] == ']') break;
        // A double colon splits, with at moved to its first colon; a single one, as in
        // "cellar:door", is passed over and left to the plain-word rules.
        if (word[at] == ':' && at > 0 && word[at - 1] == ':') {
            at--;
            break;
        }
    }
    if (at < 0) return resolveLiteral(letter, word, out);
    const std::string prefix(word, static_cast<size_t>(at));

    if (word[at] == '.') {
        ZValueProperty *property = propertyPool.allocate();
        if (!property) return;
        // The letter passes to the object before the dot: at a 't' position the "door" of
        // "door.open" is looked up as a task.
        parseValue(letter, prefix.c_str(), property->object);
        property->name = internString(word + at + 1);
        out.setObject(property, ZValueType::Property);
        return;
    }

    if (word[at] == ':') {
        ZValueSceneObject *sceneObject = sceneObjectPool.allocate();
        if (!sceneObject) return;
        // "::door" means this script's own scene. Otherwise the part before the colons resolves
        // under 'c', so a bare name there is a scene's name.
        if (at == 0) sceneObject->scene = sceneValue;
        else parseValue('c', prefix.c_str(), sceneObject->scene);
        const char *rest = word + at + 2;
        int kind = 0;
        const char *name = rest;
        // A sigil decides the kind before the position's letter has a say. '!', '&', '@' and "$$"
        // are cut from the name, while a single '#' or '$' stays part of it; before a '%' it is
        // cut too, so that the name can resolve as a local variable.
        if (rest[0] == '!') kind = 11, name = rest + 1;
        else if (rest[0] == '#' && rest[1] == '%') kind = 13, name = rest + 1;
        else if (rest[0] == '#') kind = 13;
        else if (rest[0] == '$' && rest[1] == '$') kind = 5, name = rest + 2;
        else if (rest[0] == '$' && rest[1] == '%') kind = 4, name = rest + 1;
        else if (rest[0] == '$') kind = 13;
        else if (rest[0] == '&') kind = 9, name = rest + 1;
        else if (rest[0] == '@') kind = 10, name = rest + 1;
        else {
            const char *letters = "efgtva";
            // Paired by position with the letters above: 'g' gives 5 just as "$$" does, 't' gives
            // 10 just as '@' does.
            const int kinds[] = {4, 9, 5, 10, 13, 11};
            // strchr finds the end of the string for a zero letter, which would index past the six
            // kinds, so zero is ruled out first.
            const char *found = letter ? strchr(letters, letter) : nullptr;
            if (!found) {
                reportError("Invalid scene object type", nullptr, 0);
                return resolveLiteral(letter, word, out);
            }
            kind = kinds[found - letters];
        }
        sceneObject->kind = kind;
        if (name[0] == '%') resolveLiteral('v', name, sceneObject->name);
        else sceneObject->name.setText(internString(name));
        out.setObject(sceneObject, ZValueType::SceneObject);
        return;
    }

    // "]": the last "[" before it starts the index; a "," in the index splits off a second one.
    int open = at - 1;
    while (open >= 0 && word[open] != '[') open--;
    if (open < 0) {
        reportError("Invalid indexing - missing [", nullptr, 0);
        return resolveLiteral(letter, word, out);
    }
    ZValueIndexing *indexing = indexingPool.allocate();
    if (!indexing) return;
    // For "grid[4,5]" the base is grid and the index text is "4,5"; the part after the comma goes
    // to second and the index shrinks to 4. "grid[2][3]" indexes the result of "grid[2]" by 3.
    const std::string base(word, static_cast<size_t>(open));
    std::string index(word + open + 1, static_cast<size_t>(at - open - 1));
    parseValue(letter, base.c_str(), indexing->base);
    const size_t comma = index.rfind(',');
    if (comma != std::string::npos) {
        indexing->second = newValues(1);
        if (indexing->second) parseValue('v', index.c_str() + comma + 1, *indexing->second);
        index.resize(comma);
    }
    // Under 'v' an index is a number or a variable reference; a bare word gets reported by
    // resolveVariable.
    parseValue('v', index.c_str(), indexing->index);
    out.setObject(indexing, ZValueType::Indexing);
}

// ---- plain words ------------------------------------------------------------------------------

VySceneScript *VySceneScript::contextFor(const char *&name, char rootSigil) {
    // Strips name in place through its reference: "cellar:open" leaves "open" and gives the script
    // of cellar, or null when no such scene is found. The root sigil is tested after the scene
    // part and wins over it. As resolveLiteral has taken off one '&' already, "&&open" is what
    // reaches the root script's open.
    VySceneScript *context = this;
    if (const char *colon = strchr(name, ':')) {
        const std::string sceneName(name, static_cast<size_t>(colon - name));
        const char *key = existing(sceneName.c_str());
        VyScene *scene = key ? m_content.findScene(key) : nullptr;
        context = scene ? m_content.sceneScript(scene) : nullptr;
        name = colon + 1;
    }
    if (rootSigil && name[0] == rootSigil) {
        context = m_content.rootScript();
        name++;
    }
    return context;
}

// A sigil overrides the letter of the position. Empty words and words beginning with '?' give an
// empty value.
void VySceneScript::resolveLiteral(char letter, const char *word, ZValue &out) {
    out.clear();
    if (!word || !word[0] || word[0] == '?') return;

    const char *name = word;
    switch (word[0]) {
        case '!': letter = 'a', name = word + 1; break;
        case '$':
            if (word[1] == '$') letter = 'g', name = word + 2;
            else letter = 'v';
            break;
        case '#':
        case '%': letter = 'v'; break;
        case '&': letter = 'f', name = word + 1; break;
        case '*': letter = 'o', name = word + 1; break;
        case '@': letter = 't', name = word + 1; break;
        case '^': letter = 'i', name = word + 1; break;
        case '~': letter = 'x', name = word + 1; break;
        default:
            // One character and an apostrophe choose the letter by hand: "s'bell" is the sound
            // bell wherever it stands.
            if (word[1] == '\'') letter = word[0], name = word + 2;
            break;
    }

    // Tested again after the prefix is off, so "x'12" is the number 12 and not a text.
    if (startsNumber(name)) {
        out.setNumber(readNumber(name));
        return;
    }

    switch (letter) {
        case 'x': out.setText(internString(name)); return;
        case 'e':
        case 'g': {
            VyScene *scene = m_scene;
            if (const char *colon = strchr(name, ':')) {
                const std::string sceneName(name, static_cast<size_t>(colon - name));
                const char *key = existing(sceneName.c_str());
                scene = key ? m_content.findScene(key) : nullptr;
                name = colon + 1;
                // An unknown scene leaves the value empty, whereas an unknown name in a known
                // scene sets an Element or Group value with a null object.
                if (!scene) return;
            }
            const char *key = existing(name);
            if (letter == 'e')
                out.setObject(scene && key ? m_content.findElement(scene, key) : nullptr, ZValueType::Element);
            else out.setObject(scene && key ? m_content.findGroup(scene, key) : nullptr, ZValueType::Group);
            return;
        }
        case 'c': {
            const char *key = existing(name);
            out.setObject(key ? m_content.findScene(key) : nullptr, ZValueType::Scene);
            return;
        }
        case 'i': {
            const char *key = existing(name);
            out.setObject(key && m_scene ? m_content.findInventoryItem(m_scene, key) : nullptr,
                          ZValueType::InventoryItem);
            return;
        }
        case 'f': {
            VySceneScript *context = contextFor(name, '&');
            if (!context) return;
            // Reported but not refused: the function is still looked up below.
            if (runtime().commands().find(existing(name))) {
                reportErrorf("Command name used as name of function - %s:%s",
                             context->m_scene ? m_content.sceneName(context->m_scene) : "", name);
            }
            VyScriptFunction *function = context->function(name);
            if (function) out = function->ownValue;
            return;
        }
        case 't': {
            VySceneScript *context = contextFor(name, 0);
            VyScriptTask *task = context ? context->task(name) : nullptr;
            if (task) out = task->ownValue;
            return;
        }
        case 'a': {
            VySceneScript *context = contextFor(name, '!');
            VyScriptSignal *signal = context ? context->signal(name) : nullptr;
            if (signal) out = signal->ownValue;
            return;
        }
        case 's':
        case 'm': {
            if (!name[0]) return;
            if (!isSafeFileName(name)) {
                reportErrorf("Invalid file name - %s", name);
                return;
            }
            char path[kMaxPath + 1];
            // 'm' goes to the music folder whatever the name; under 's' an exclamation mark
            // chooses voice, so "intro!" becomes "data/voice/intro!".
            const char *folder = letter == 'm' ? "data/music" : strchr(name, '!') ? "data/voice" : "data/sounds";
            snprintf(path, sizeof path, "%s/%s", folder, name);
            VySound *sound = m_content.getSound(path);
            if (sound) out.setObject(sound, ZValueType::Sound);
            return;
        }
        case 'v': return resolveVariable(word, out);
        case 'o': {
            VyScriptObject *object = this->object(name);
            if (object) out = object->readValue;
            else out.setText(internString(name));
            return;
        }
        default: out.setText(internString(name)); return;
    }
}

void VySceneScript::resolveVariable(const char *word, ZValue &out) {
    if (word[0] != '%' && word[0] != '$' && word[0] != '#') {
        reportErrorf("Variable reference must start with %% or $ or # - %s", word);
        return;
    }
    VySceneScript *context = this;
    std::string scoped;
    if (const char *colon = strchr(word, ':')) {
        // "$cellar:count" looks up the scene cellar and goes on as "$count" in that scene's
        // script. word then points into scoped, which is why scoped is declared outside the
        // branch.
        const std::string sceneName(word + 1, static_cast<size_t>(colon - word - 1));
        const char *key = existing(sceneName.c_str());
        VyScene *scene = key ? m_content.findScene(key) : nullptr;
        context = scene ? m_content.sceneScript(scene) : nullptr;
        scoped = std::string(1, word[0]) + (colon + 1);
        word = scoped.c_str();
    }
    if (word[0] == '%' && !m_content.currentBlock()) {
        reportErrorf("Local variable outside special block - %s", word);
        return;
    }
    if (word[0] == '#') {
        const char second = word[1];
        if (second == '&') {
            const int profile = m_content.currentProfile();
            // Profile sets run from 1 to kVariableSetCount - 1. Outside that range the cell stays
            // empty but is registered below all the same, by its own address.
            if (profile >= 1 && profile < VyScriptContent::kVariableSetCount) {
                VyScriptVariable *variable = m_content.variableSet(profile).variable(word);
                if (variable) out.setObject(variable, ZValueType::Variable);
            }
            if (const char *key = internString(word)) m_content.addProfileReference(key, &out);
            return;
        }
        // These words belong to the root script whatever scene was named before the colon.
        if (second == '#' || second == '$' || second == '@' || second == '^') context = m_content.rootScript();
        if (second == '!' || second == '?') {
            // Configuration words turn into constants here, so a setting changed after linking is
            // not seen in the cell. The text decides whether the setting counts as a number; an
            // empty one leaves the value empty.
            const VyConfiguration *configuration = m_content.gameConfiguration();
            const char *key = word + 2;
            const char *text = configuration ? configuration->getText(key, "") : "";
            if (startsNumber(text)) {
                const VyConfigurationValue *value = configuration->findValue(key);
                out.setNumber(value ? value->number : 0.0f);
            } else if (text[0]) {
                out.setText(internString(text));
            }
            return;
        }
    }
    VyScriptVariable *variable = context ? context->variable(word) : nullptr;
    if (variable) out.setObject(variable, ZValueType::Variable);
}
