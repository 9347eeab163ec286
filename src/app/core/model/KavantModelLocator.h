#pragma once

#include <QJsonValue>
#include <QString>

// The single model record: the loaded language's texts, the start-up language's texts (for
// staff messages and logs) and the configuration record (bootstrap object, then init object).
// Values are whatever the JSON reader made of the reply: normally an object, the empty text for a
// blank reply, undefined before anything was loaded.
class KavantModelLocator
{
public:
    static KavantModelLocator *getInstance();

    QJsonValue bundle;
    QJsonValue defaultBundle;
    QJsonValue config;

    // The text of a key in the loaded bundle; empty when no bundle is loaded or the key is absent.
    QString text(const QString &key) const;
    QString defaultText(const QString &key) const;
    bool hasBundle() const { return bundle.isObject(); }

    // Back to the start values (tests).
    void reset();

private:
    KavantModelLocator() = default;
};
