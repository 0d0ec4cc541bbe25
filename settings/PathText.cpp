#include "PathText.h"

#include <cstring>

namespace {

// Line feeds are not blanks: they stay where they are.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

void TrimBlanks(char* text) {
    size_t leading = 0;
    while (IsBlank(text[leading])) {
        ++leading;
    }
    if (leading > 0) {
        memmove(text, text + leading, strlen(text + leading) + 1);
    }
    for (size_t length = strlen(text); length > 0 && IsBlank(text[length - 1]); --length) {
        text[length - 1] = '\0';
    }
}

char* FindExtension(char* text) {
    for (size_t position = strlen(text); position > 0; --position) {
        const char c = text[position - 1];
        if (c == '.') {
            return text + position;
        }
        if (IsSeparator(c)) {
            return nullptr;
        }
    }
    return nullptr;
}
