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

// The other way, for values a test or a class script gives: texts, Booleans and null as they
// are, whole numbers that fit as integers, other numbers as doubles, arrays as strict arrays,
// objects as anonymous objects; {"type": "double"|"integer"|"string"|"date"|"undefined",
// "value": ...} forces a kind ("date": milliseconds since the epoch).
rtmp::AmfValue amfFromJson(const QJsonValue &value, int depth = 0);
QList<rtmp::AmfValue> amfListFromJson(const QJsonArray &values);
