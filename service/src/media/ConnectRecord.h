#pragma once

#include "rtmp/AmfValue.h"

#include <QJsonArray>
#include <QJsonObject>

// The classroom connect record: one object, its fields in a fixed order with fixed types
// ("firstName" and "stealth" may be left out). Returns an empty text when the record is sound,
// else the first fault (names and types only).
QString checkConnectRecord(const rtmp::AmfValue &record);

// A value as tests see it: {"type": "string|integer|double|boolean|null|undefined|object|...",
// "value": ...}; objects list their members in wire order as {"name", "type", "value"}.
QJsonObject describeAmf(const rtmp::AmfValue &value, int depth = 0);
QJsonArray describeMembers(const rtmp::AmfValue &object, int depth = 0);
