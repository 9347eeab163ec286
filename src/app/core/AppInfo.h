#pragma once

#include <QString>

// Package descriptors of this build.
namespace AppInfo {
QString packageName();
QString versionLabel();
} // namespace AppInfo
