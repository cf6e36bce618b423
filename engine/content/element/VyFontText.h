#pragma once
// A UTF-8 text in a font's text encoding (codes 0 to 5), for drawing and measuring it with that
// font: in a buffer shared by all callers and valid until the next conversion; a text too long for
// the buffer is cut after its last whole character. Encoding 1 gives the text itself, a null
// text null. Main thread only (the buffer is shared).

const char *convertForFont(const char *text, int encoding);
