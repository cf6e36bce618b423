/*
 * Interns the match-3 names on the first call to names() and hands the same table to every later
 * caller. Code elsewhere can then compare a name by its pointer, provided that name was interned
 * too.
 */
#include "engine/minigames/match3/ZMatch3Names.h"

#include "engine/core/base/ZStringTable.h"

namespace NSMatch3 {

const ZNames &names() {
    static const ZNames made = [] {
        ZStringTable &strings = ZStringTable::instance();
        auto in = [&strings](const char *text) -> const char * { return strings.intern(text); };
        // The entries are matched to the members of ZNames by position alone. All are plain string
        // pointers, so a swapped pair would still compile and make one name answer for another; a
        // new name must go in at the same place in both lists.
        return ZNames{in("table"),
                      in("figure"),
                      in("drop_side"),
                      in("drop_speed"),
                      in("allow_drop"),
                      in("allow_select"),
                      in("allow_match"),
                      in("detach_figure"),
                      in("get_figures"),
                      in("get_figure"),
                      in("sleep_time"),
                      in("effect_whirl"),
                      in("effect_end"),
                      in("count_by_index"),
                      in("emit_pulse"),
                      in("hint_time"),
                      in("hint_duration"),
                      in("hint_down_arrow_time"),
                      in("disable_input"),
                      in("reset"),
                      in("fire_light_surf"),
                      in("row"),
                      in("column"),
                      in("rows_count"),
                      in("required_distance"),
                      in("columns_count"),
                      in("isAllowedDrop"),
                      in("isAllowedSelect"),
                      in("isAllowedMatch"),
                      in("index")};
    }();
    return made;
}

}  // namespace NSMatch3
