#pragma once

#include <QIcon>
#include <QString>

// The page model's small icons, drawn from SVG so they stay sharp at every scale.
namespace PageIcons {
// "back", "headphone", "headphoneAlert", "logout", "chat", "video", "fullScreen", "wifi",
// "menuOn", "menuOff", "cameraOn", "cameraOff", "fullScreenExit", "iconMicOn", "iconMicOff".
QIcon icon(const QString &name, const QString &colour = QStringLiteral("#FFFFFF"));
} // namespace PageIcons
