#pragma once

#include "core/config/LoadEvents.h"
#include "core/net/PackedFileService.h"

#include <QJsonValue>
#include <QObject>

#include <functional>

// The service locator: the one request object for packed files.
class Services : public QObject
{
    Q_OBJECT
public:
    explicit Services(QObject *parent = nullptr);
    PackedFileService *bundleService;
};

// The front controller of the packed-file loads. Each dispatch runs request, parse into the model
// field, then the event's callback. A failed read is dropped; a reply that is not JSON stops
// before the model changes and is reported to parseFailed, so the caller can tell the member.
class KavantController : public QObject
{
    Q_OBJECT
public:
    KavantController(Services *services, QObject *parent = nullptr);

    void dispatch(const LoadConfigEvent &event);
    void dispatch(const LoadBundleEvent &event);

    // Text to model value: blank text gives the empty text, a JSON object the object; false for
    // anything else (invalid JSON, or JSON that is not an object).
    static bool parseReply(const QString &text, QJsonValue &out);

Q_SIGNALS:
    // The named packed file could not be read (readFailed) or is not a JSON object (parseFailed).
    void readFailed(const QString &type, const QString &name);
    void parseFailed(const QString &type, const QString &name);

private:
    Services *m_services;
};
