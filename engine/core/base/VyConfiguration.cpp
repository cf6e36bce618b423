/*
 * Turns the lines of a text file into value records and writes them back. load passes each kept
 * line to addLine, which takes a record from m_pool, interns its key and appends it to m_values;
 * addValue appends in the same way without a file. The pool owns the records and the list only
 * points at them. Because keys are interned, findValue compares pointers instead of text.
 */
#include "engine/core/base/VyConfiguration.h"

#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "framework/system/KSystem.h"

#include <cstdio>
#include <cstring>
#include <string>

void VyConfigurationValue::setToFile() {
    strcpy(text, "file");
    // value() prefers longText, so an earlier long value would hide the new text if this stayed
    // set.
    longText = nullptr;
    number = parseFloat(text);
    integer = parseInt(text);
}

std::recursive_mutex &VyConfiguration::lock() {
    static std::recursive_mutex configurationLock;
    return configurationLock;
}

VyConfiguration::VyConfiguration(const char *path) {
    setKind(kVyResourceConfiguration);
    setPath(path);
}

VyConfiguration::~VyConfiguration() = default;

void VyConfiguration::unload() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // The list goes first, since it points into the pool. Records obtained from findValue or
    // addValue must not be used after this.
    m_values.clear();
    m_pool.clear();
}

void VyConfiguration::load() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    m_values.clear();  // records already handed out stay in the pool until unload
    if (m_path.empty()) return;
    VyResourceFile file;
    if (!file.readFile(m_path.c_str())) return;
    ZLineReader reader;
    reader.setText(file.data);
    while (reader.readLine()) {
        const char *line = reader.line();
        // Only the first character is tested, so a line with a space before ';' is stored as a
        // value.
        if (line[0] == 0 || line[0] == ';') continue;
        addLine(line);
    }
}

void VyConfiguration::addLine(const char *line) {
    VyConfigurationValue *value = m_pool.allocate();
    if (!value) return;
    // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    const char *equals = strchr(line, '=');
    const char *valueText = equals ? equals + 1 : line;
    std::string key = equals ? std::string(line, static_cast<size_t>(equals - line)) : std::string();

    ZStringTable &strings = ZStringTable::instance();
    value->key = strings.intern(key.c_str());
    // The inline buffer also holds the NUL, so 31 characters fit and 32 go to longText.
    if (strlen(valueText) >= static_cast<size_t>(VyConfigurationValue::kInlineSize)) {
        value->longText = strings.appendText(valueText);
        value->text[0] = 0;
    } else {
        strcpy(value->text, valueText);
    }
    // For a long value text is empty, so both readings come from the empty text, not from
    // longText.
    value->number = parseFloat(value->text);
    value->integer = parseInt(value->text);
    m_values.append(value);
}

VyConfigurationValue *VyConfiguration::findValue(const char *key) const {
    if (!key) return nullptr;
    // find is used rather than intern, so asking for an unknown key does not add it to the string
    // table.
    const char *handle = ZStringTable::instance().find(key);
    return handle ? m_values.find(handle) : nullptr;
}

const char *VyConfiguration::getText(const char *key, const char *fallback) const {
    const VyConfigurationValue *value = findValue(key);
    return value ? value->value() : fallback;
}

VyConfigurationValue *VyConfiguration::addValue(const char *key) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // No check for an existing record: when the key is already present, findValue keeps returning
    // the earlier one.
    VyConfigurationValue *value = m_pool.allocate();
    if (!value) return nullptr;
    value->key = ZStringTable::instance().intern(key ? key : "");
    value->text[0] = 0;
    value->longText = nullptr;
    value->number = 0.0f;
    value->integer = 0;
    m_values.append(value);
    return value;
}

bool VyConfiguration::save() const {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (m_path.empty()) return false;
    char path[KSystem::kPathSize];
    KSystem::makeDataFilePath(m_path.c_str(), path);
    FILE *file = KSystem::openFileUtf8(path, "w");
    if (!file) return false;
    // A line is cut to 259 characters; its line end is always kept, so a long value can never
    // run into the next record.
    char line[kMaxWrittenLine + 1];
    for (const VyConfigurationValue *value : m_values) {
        if (!value) continue;
        int length = value->key && value->key[0] ? snprintf(line, sizeof line, "%s=%s", value->key, value->value())
                                                 : snprintf(line, sizeof line, "%s", value->value());
        // snprintf returns the uncut length for a line that is too long, so only a negative result
        // means failure and a cut line is still written.
        if (length < 0) continue;
        fputs(line, file);
        fputc('\n', file);
    }
    // Closing flushes buffered text, so a failure of that last write is reported too.
    return fclose(file) == 0;
}
