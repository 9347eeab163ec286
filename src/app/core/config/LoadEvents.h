#pragma once

#include "core/util/Callback.h"

#include <QString>

inline const QString EVENT_LOAD_CONFIG = QStringLiteral("LoadConfig");
inline const QString EVENT_LOAD_BUNDLE = QStringLiteral("LoadBundle");

// A configuration request with its completion callback.
struct LoadConfigEvent
{
    QString type = EVENT_LOAD_CONFIG;
    QString configName;
    Callback callback;

    explicit LoadConfigEvent(const QString &name) : configName(name) {}
    void setCallBack(const Callback &cb) { callback = cb; }
};

// A language-bundle request with its completion callback; defaultLang also fills the default
// bundle.
struct LoadBundleEvent
{
    QString type = EVENT_LOAD_BUNDLE;
    QString bundleName;
    bool defaultLang = false;
    Callback callback;

    LoadBundleEvent(const QString &name, bool isDefault) : bundleName(name), defaultLang(isDefault) {}
    void setCallBack(const Callback &cb) { callback = cb; }
};
