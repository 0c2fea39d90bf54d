// ScriptLiteral.h - the automation value of a typed literal of a host script.
//
// - a string literal (ScriptLine.h) is VT_BSTR, its UTF-8 text in UTF-16;
// - true and false are VT_BOOL (VARIANT_TRUE, VARIANT_FALSE);
// - an optional sign and decimal digits is VT_I4;
// - a decimal number with a point or an exponent ("1.5", "-2e3") is VT_R8.
// Rejects (false, `error` set): an integer outside the 32-bit range, a number that does not
// read whole, any other word.
//
// Thread safety: any thread.
#pragma once

#include <string>

#include "platform/com/automation/variant.h"
#include "tools/kvhost/ScriptLine.h"

// Stores the value in `value` (which must be empty) and returns true.
bool scriptLiteral(const ScriptWord& word, VARIANT& value, std::string& error);
