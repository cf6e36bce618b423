#pragma once
// Plugs localisation and fonts into the engine: the engine's start-up hooks for glyph sets, the
// font generator, fonts in use and the text table, the clean-up hook, and the font resource kind.
// The program calls it once before the first engine is built.

void vyInstallLocale();
