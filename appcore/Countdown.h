// Arithmetic and text of the counting-down message box, kept apart from any window so it can be checked.
#pragma once

#include <string>

// Seconds shown before the box appears: timeoutMs / 1000.
int CountdownSecondsAtStart(int timeoutMs);
// Seconds shown at a tick elapsedMs after the box appeared: (timeoutMs - 1 - elapsedMs + 100) / 1000.
int CountdownSeconds(int timeoutMs, int elapsedMs);
// true once the box must press its default button by itself (elapsedMs >= timeoutMs - 1).
bool CountdownExpired(int timeoutMs, int elapsedMs);

// text followed by format with its one integer conversion (%d, %u, %ld, %lu, %i) replaced by
// seconds and "%%" by "%". The format is never handed to printf, so a stray conversion in it
// cannot read arguments that are not there; it stays in the text as written.
std::string CountdownText(const std::string& text, const std::string& format, int seconds);
