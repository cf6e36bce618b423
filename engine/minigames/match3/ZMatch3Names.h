#pragma once
// The interned names the table-driven match-3 code compares by pointer: board and figure members,
// template properties, the built-in commands and the events. Interned once per run, on first use.
// Any thread (a static initialiser).

namespace NSMatch3 {

struct ZNames {
    const char *table, *figure, *dropSide, *dropSpeed, *allowDrop, *allowSelect, *allowMatch, *detachFigure,
        *getFigures, *getFigure, *sleepTime, *effectWhirl, *effectEnd, *countByIndex, *emitPulse, *hintTime,
        *hintDuration, *hintDownArrowTime, *disableInput, *reset, *fireLightSurf, *row, *column, *rowsCount,
        *requiredDistance, *columnsCount, *isAllowedDrop, *isAllowedSelect, *isAllowedMatch, *index;
};

const ZNames &names();

}  // namespace NSMatch3
