#pragma once
// One number of an .apx file's text, read the same in every locale: exactly what the C library's
// strtod takes in the "C" locale, whatever locale a dialog toolkit has switched the process to.

// Reads the number at `text` (before `last`): white space, an optional sign, then a decimal
// float, a "0x" hexadecimal float, "inf", "infinity" or "nan", each in any case. True with the
// value and `end` just after the number; false when there is none, when it lies beyond a
// double's range, or when it underflows (below the normal doubles after rounding, and no double
// holds it exactly): the cases strtod reports with ERANGE. Thread-safe.
bool apxReadNumber(const char* text, const char* last, double& value, const char*& end);
