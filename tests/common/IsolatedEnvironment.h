#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for a helper process that a test starts: HOME and every per-user XDG folder
// (config, data, cache, state, runtime) point into `base`, so nothing the helper writes (a
// keyring, a cache, a log) lands in the developer's own folders. The system search paths
// (XDG_*_DIRS) stay: they are only read. The folders are created, the runtime one private.
QProcessEnvironment isolatedEnvironment(const QString &base);
