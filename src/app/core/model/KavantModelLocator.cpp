/*
 * Holds one process-wide model, built on first use, and answers text lookups in either bundle
 * through one shared helper.
 */
#include "core/model/KavantModelLocator.h"

#include <QJsonObject>

KavantModelLocator *KavantModelLocator::getInstance()
{
    static KavantModelLocator instance;
    return &instance;
}

static QString textOf(const QJsonValue &bundle, const QString &key)
{
    // An undefined bundle and the empty text of a blank reply both end here. A key whose value is
    // a number or an object also gives the empty string, through the type check below.
    if (!bundle.isObject())
        return QString();
    const QJsonValue v = bundle.toObject().value(key);
    return v.isString() ? v.toString() : QString();
}

QString KavantModelLocator::text(const QString &key) const
{
    return textOf(bundle, key);
}

QString KavantModelLocator::defaultText(const QString &key) const
{
    return textOf(defaultBundle, key);
}

void KavantModelLocator::reset()
{
    bundle = QJsonValue(QJsonValue::Undefined);
    defaultBundle = QJsonValue(QJsonValue::Undefined);
    config = QJsonValue(QJsonValue::Undefined);
}
