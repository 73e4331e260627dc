#pragma once

// The card library's message display. text is the UTF-8 source text; ask is 0
// for a notice and non-zero for a question. A notice returns 0; a question
// returns 0 when the operator answered Yes, 1 otherwise. In central-control
// work mode nothing is shown: notices are dropped, and a question becomes the
// pending alarm text for the host and counts as Yes.
int MessageBox(const char* text, int ask);

// The three-argument form the card library registers as its message callback
// (text, kind, and an argument it always passes as 1). It forwards to
// MessageBox, so no call goes through a mismatched function pointer.
int MessageBoxCallback(const char* text, int kind, int unused);
