#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The deployment file: one JSON object naming the hosts and the local demonstration password of
// a deployment, read once before start-up. A key that is absent keeps its compiled default.
//
//   LUMORA_API_HOST           member web application; the booking and rating APIs are built on it
//   MESTREL_MAIN_WEB_HOST     edition two's public web site (free lobby, sign-up page)
//   MOBILE_API_HOST           vocabulary preview
//   VIDEO_REVIEW_HOST         video-review API
//   LUMORA_DEMO_HOST, LUMORA_MESTREL_DEMO_HOST   media hosts of the local demonstration accounts
//   LUMORA_TEST_API_HOST      device-test API (its "/api" path is added)
//   PIREL_CONSOLE_APP_HOST    support console, unless the init configuration names one
//   CN_WEB_HOST, WEB_HOST     web hosts of the bootstrap step
//   LOCAL_DEMO_PASSWORD       password of the local demonstration accounts; "" keeps them off
//   HTTP_IDLE_TIMEOUT_MS      a web request that receives nothing for this long fails (30000)
//   HTTP_DEADLINE_MS          a web request that has not ended after this long fails (60000)
//   RECORD_STORE_PORT         port of the media hosts' record store, the recordings' event files (81)
//   PLAYBACK_MEDIA_HOSTS      the media hosts a recording lookup may name, host[:port] separated by ","
//
// Every host is host[:port]; the password is any text; the times are whole numbers in a text.
namespace Deployment {

QStringList keys();

// Reads and checks the file. On failure: false, and a message naming the file and, where one is
// at fault, the key.
bool read(const QString &path, QJsonObject *settings, QString *error);

// Puts the settings in place of their defaults (edition hosts and catalogue settings).
void apply(const QJsonObject &settings);

// Whether the settings name a web host of the bootstrap step.
bool hasBootstrapHosts(const QJsonObject &settings);
// The bootstrap text: the packed bootstrap with the settings' web hosts in place.
QByteArray bootstrapText(const QJsonObject &settings, const QByteArray &packed);

} // namespace Deployment
