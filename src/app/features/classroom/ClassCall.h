#pragma once

#include "rtmp/AmfValue.h"

#include <QList>
#include <QString>

#include <functional>

// A call on the class connection open now (nothing is sent without one); the result handler
// hears only a successful answer.
using ClassCall = std::function<void(const QString &name, const QList<rtmp::AmfValue> &args,
                                     const std::function<void(const rtmp::AmfValue &)> &onResult)>;
