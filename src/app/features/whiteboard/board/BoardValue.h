#pragma once

#include "rtmp/AmfValue.h"

#include <QString>

namespace wb {

using Value = rtmp::AmfValue;

// Loose equality of two property values: a number and its text form are equal (1 and "1"),
// undefined and null are equal, lists and records only to themselves.
bool looselyEqual(const Value &a, const Value &b);

// A value as a number the way the board reads slots: numbers as they are, numeric text parsed,
// Booleans as 0/1; ok is false for anything else.
double toNumber(const Value &v, bool *ok = nullptr);

// The text under which an own write waits for its echo. Numbers in their shortest form (so 120
// and 120.0 and "120" agree), lists and records written out member by member, so that two
// different point lists never share a text.
QString echoText(const Value &v);

} // namespace wb
