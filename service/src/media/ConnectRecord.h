#pragma once

#include "rtmp/AmfValue.h"

#include <QJsonArray>
#include <QJsonObject>

// The classroom connect record: one object, its fields in a fixed order with fixed types
// ("firstName" and "stealth" may be left out). Returns an empty text when the record is sound,
// else the first fault (names and types only). In an AMF0 connect (object encoding 0) integers
// come as whole numbers.
QString checkConnectRecord(const rtmp::AmfValue &record, bool amf0 = false);

// What one description may hold, so a client cannot make its log entry large: members that refer
// to the same instance are described again each time. Past the budget, "truncated": true.
struct DescribeBudget
{
    int values = 512;
    qsizetype chars = 16 * 1024; // of names and strings
};

// A value as tests see it: {"type": "string|integer|double|boolean|null|undefined|object|...",
// "value": ...}; objects list their members in wire order as {"name", "type", "value"}. Without a
// budget each call has a budget of its own.
QJsonObject describeAmf(const rtmp::AmfValue &value, int depth = 0, DescribeBudget *budget = nullptr);
QJsonArray describeMembers(const rtmp::AmfValue &object, int depth = 0, DescribeBudget *budget = nullptr);

// The other way, for values a test or a class script gives: texts, Booleans and null as they
// are, whole numbers that fit as integers, other numbers as doubles, arrays as strict arrays,
// objects as anonymous objects; {"type": "double"|"integer"|"string"|"date"|"undefined",
// "value": ...} forces a kind ("date": milliseconds since the epoch).
rtmp::AmfValue amfFromJson(const QJsonValue &value, int depth = 0);
QList<rtmp::AmfValue> amfListFromJson(const QJsonArray &values);
