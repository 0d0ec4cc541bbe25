// The text rules that building the settings file's path applies. Every test looks at single bytes:
// the second byte of a double-byte character can count as a backslash.
#pragma once

// Removes spaces, tabs and carriage returns at both ends of text, in place.
void TrimBlanks(char* text);

// The first character of the extension of text's last path component (just after its last dot,
// possibly the terminator), or null when that component has no dot.
char* FindExtension(char* text);
