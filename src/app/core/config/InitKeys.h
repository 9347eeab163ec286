#pragma once

#include "core/state/BandwidthState.h"
#include "core/state/ConfigDeviceState.h"
#include "core/state/ConnectionHostsState.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the init configuration: values are text (a number counts as its decimal text).
namespace InitKeys {

// The text of a key; nullopt when the key is absent, null or not a scalar.
std::optional<QString> text(const QJsonObject &cfg, const QString &key);
// Present: exists and its text is not empty.
bool isPresent(const QJsonObject &cfg, const QString &key);
// Whole number: decimal, fraction cut toward zero; anything else gives 0.
double wholeNumber(const QString &text);
// Switch: on only for the exact text "1".
bool isOn(const QJsonObject &cfg, const QString &key);
// List: split at every ",", items unchanged, empty items kept.
QStringList list(const QString &text);

// What the init step needs besides the file.
struct Context
{
    QString webHostName;
    bool isIOS = false;
    bool standAlone = false;
};

// Applies every key to the state groups and the catalogue settings (hosts, switches, URL
// prefixes, video tiers, bandwidth limits, live-class, audio and playback values).
void apply(const QJsonObject &cfg, const Context &ctx, ConfigDeviceState &device, ConnectionHostsState &hosts,
           BandwidthState &bandwidth);

} // namespace InitKeys
