// Wall-clock built-ins: a time stamp text of the current calendar time and the seconds elapsed
// since such a stamp. Stamps are whole seconds since 1970-01-01 UTC, written as the unsigned
// decimal of their low 32 bits; neither name uses the local time zone.

#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void runTimestamp(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    if (!out) return;
    char text[24];
    snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(nowSeconds())));
    out->setText(ZStringTable::instance().intern(text));
}

// The stamp is read as a double, not through the scripts' single-precision numbers: a float
// holds a present-day stamp only to the nearest 128 seconds.
void runTimeSeconds(VySceneScript &script, VyScriptCommand &command) {
    ZValue *out = command.param(script, 0, true);
    const ZValue *stamp = command.param(script, 1);
    if (!out || !stamp || stamp->type != ZValueType::Text || !stamp->text) return;
    double read = strtod(stamp->text, nullptr);
    if (!(read > -9.0e18 && read < 9.0e18)) return;
    int64_t then = static_cast<int64_t>(read);
    if (then == 0) return;
    out->setNumber(static_cast<float>(nowSeconds() - then));
}

}  // namespace

void installTimeBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::get_timestamp, runTimestamp);
    runtime.setHandler(ZId::get_timestamp_local, runTimestamp);
    runtime.setHandler(ZId::get_time_sec, runTimeSeconds);
    runtime.setHandler(ZId::get_time_sec_local, runTimeSeconds);
}
