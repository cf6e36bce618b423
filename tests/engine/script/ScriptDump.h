/*
 * Builds the text by recursion between two functions. dumpBlock writes the commands of a block and
 * passes each parameter to dumpValue, which chooses the form by the value's type. A nested block
 * leads back to dumpBlock one level deeper, while properties, indexings and scene objects call
 * dumpValue again for their parts.
 */
#pragma once
// A canonical text of compiled blocks for the tests: one line per command with its name and each
// parameter cell as "type:value", nested blocks indented between "{" and "}" ("B{" for a block
// with its own locals).

#include "TestContent.h"

#include <cstdio>
#include <string>

// Declared ahead because the two functions call each other.
inline std::string dumpValue(const ZValue &value, TestContent &content, int indent);

// The indent counts levels of two spaces, so level 2 starts a line with four. Each command ends in
// a newline, and an empty block gives an empty string.
inline std::string dumpBlock(const VyScriptBlock &block, TestContent &content, int indent = 0) {
    std::string text;
    for (const VyScriptCommand *command : block.commands) {
        text += std::string(static_cast<size_t>(indent) * 2, ' ') + command->description->name;
        for (int i = 0; i < command->parameterCount(); i++)
            text += " " + dumpValue(command->parameters[i], content, indent);
        text += "\n";
    }
    return text;
}

inline std::string dumpValue(const ZValue &value, TestContent &content, int indent) {
    // Building a std::string from a null pointer is undefined, so a missing name is spelled out
    // instead.
    auto name = [](const char *text) { return std::string(text ? text : "null"); };
    char number[64];
    switch (value.type) {
        case ZValueType::None: return "-";
        case ZValueType::Number:
            // %g keeps six significant digits and drops trailing zeros: 3.0 prints as 3 and 0.1f
            // as 0.1.
            snprintf(number, sizeof number, "%g", value.number);
            return std::string("num:") + number;
        case ZValueType::Text: return "text:" + name(value.text);
        case ZValueType::RawToken: return "raw:" + name(value.text);
        case ZValueType::Block: {
            auto *block = static_cast<const VyScriptBlock *>(value.object);
            // The closing brace stands in the column of the nested commands, not of the outer one:
            // at indent 0 both start after two spaces.
            return std::string(block->locals ? "B{\n" : "{\n") + dumpBlock(*block, content, indent + 1) +
                   std::string(static_cast<size_t>(indent) * 2 + 2, ' ') + "}";
        }
        case ZValueType::Variable: {
            auto *variable = static_cast<const VyScriptVariable *>(value.object);
            return "var:" + (variable ? name(variable->name) : std::string("null"));
        }
        case ZValueType::Property: {
            auto *property = static_cast<const ZValueProperty *>(value.object);
            // The object is itself a value, so a chain of properties nests, as in
            // prop(prop(...).a).b.
            return "prop(" + dumpValue(property->object, content, indent) + ")." + name(property->name);
        }
        case ZValueType::Indexing: {
            auto *indexing = static_cast<const ZValueIndexing *>(value.object);
            std::string text = "idx(" + dumpValue(indexing->base, content, indent) + ")[" +
                               dumpValue(indexing->index, content, indent);
            // The second index is optional: one index gives [num:1], two give [num:1,num:2].
            if (indexing->second) text += "," + dumpValue(*indexing->second, content, indent);
            return text + "]";
        }
        case ZValueType::SceneObject: {
            auto *sceneObject = static_cast<const ZValueSceneObject *>(value.object);
            // The kind is printed as its number, and a scene or name of type None shows as "-".
            return "so" + std::to_string(sceneObject->kind) + "(" + dumpValue(sceneObject->scene, content, indent) +
                   "," + dumpValue(sceneObject->name, content, indent) + ")";
        }
        // The pointer is tested first, so textOf is called only when there is an object.
        case ZValueType::Element: return "elem:" + (value.object ? textOf(value, &content) : std::string("null"));
        case ZValueType::Group: return "group:" + (value.object ? textOf(value, &content) : std::string("null"));
        case ZValueType::Scene: return "scene:" + (value.object ? textOf(value, &content) : std::string("null"));
        case ZValueType::InventoryItem: return "item:" + (value.object ? textOf(value, &content) : std::string("null"));
        case ZValueType::Sound:
        case ZValueType::Function:
        case ZValueType::Task:
        case ZValueType::Signal:
        case ZValueType::Object: return textOf(value, &content);
        // A type without a case here still prints, as its enum number, so that text changes if the
        // enum is reordered.
        default: return "type" + std::to_string(static_cast<int>(value.type));
    }
}
