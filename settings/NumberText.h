// The settings file's numbers as text. None of these depends on the C runtime's locale: the file
// is the same whatever the user's regional settings.
#pragma once

#include <cstddef>

// The leading decimal integer of text: white space, one optional sign and the digits up to the
// first other character; 0 without digits; beyond the 32-bit range the nearest end of it.
int IntFromText(const char* text);

// The leading real number of text, as strtod reads it in the "C" locale: the decimal point is always
// a full stop, so a comma ends the number; no number gives 0.
double RealFromText(const char* text);

// value widened to double precision, in "%f" form with a full stop: an optional minus sign, the
// integer digits and six decimals. The longest, -FLT_MAX, has 47 characters; a buffer too small for
// the text (terminator included) gets the empty text.
void RealToText(float value, char* buffer, size_t capacity);
