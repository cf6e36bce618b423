#pragma once
// The script side of the table-driven match-3: the table of its ten built-in commands (drop_side,
// detach_figure, fire_light_surf, get_figures, get_figure, emit_pulse, reset, effect_whirl,
// effect_end, count_by_index), registered after the main table of a script runtime.

class VyScriptRuntime;

namespace NSMatch3 {

// Interns the match-3 names and appends the match-3 table to the runtime's tables; a second call
// for the same runtime does nothing. Any thread that builds scenes (the registry has its lock).
void registerScriptNames(VyScriptRuntime &runtime);

}  // namespace NSMatch3
