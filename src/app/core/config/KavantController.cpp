#include "core/config/KavantController.h"

#include "core/model/KavantModelLocator.h"
#include "core/util/JsonFactory.h"

Services::Services(QObject *parent)
    : QObject(parent), bundleService(new PackedFileService(QStringLiteral("bundleService"), this))
{
}

KavantController::KavantController(Services *services, QObject *parent)
    : QObject(parent), m_services(services)
{
}

bool KavantController::parseReply(const QString &text, QJsonValue &out)
{
    bool ok = false;
    const QJsonValue v = JsonFactory::buildObjectFromJson(text, &ok);
    if (!ok)
        return false;
    // A blank file gives the empty text; any other value that is not an object is refused.
    if (v.isObject() || (v.isString() && v.toString().isEmpty())) {
        out = v;
        return true;
    }
    return false;
}

void KavantController::dispatch(const LoadConfigEvent &event)
{
    const QString name = event.configName;
    const auto callback = event.callback;
    PackedFileService *svc = m_services->bundleService;
    svc->setUrl(QStringLiteral("config/") + name + QStringLiteral(".txt"));
    svc->send(
        {},
        [this, name, callback](const QString &text) {
            QJsonValue parsed;
            if (!parseReply(text, parsed)) {
                Q_EMIT parseFailed(EVENT_LOAD_CONFIG, name);
                return;
            }
            KavantModelLocator::getInstance()->config = parsed;
            if (callback)
                callback();
        },
        [this, name](const HttpFault &) { Q_EMIT readFailed(EVENT_LOAD_CONFIG, name); });
}

void KavantController::dispatch(const LoadBundleEvent &event)
{
    const QString name = event.bundleName;
    const bool isDefault = event.defaultLang;
    const auto callback = event.callback;
    PackedFileService *svc = m_services->bundleService;
    svc->setUrl(QStringLiteral("bundles/") + name + QStringLiteral(".txt"));
    svc->send(
        {},
        [this, name, isDefault, callback](const QString &text) {
            QJsonValue parsed;
            if (!parseReply(text, parsed)) {
                Q_EMIT parseFailed(EVENT_LOAD_BUNDLE, name);
                return;
            }
            KavantModelLocator *model = KavantModelLocator::getInstance();
            model->bundle = parsed;
            // The values are shared until one of the two is changed.
            if (isDefault)
                model->defaultBundle = parsed;
            if (callback)
                callback();
        },
        [this, name](const HttpFault &) { Q_EMIT readFailed(EVENT_LOAD_BUNDLE, name); });
}
