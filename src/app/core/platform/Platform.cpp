#include "core/platform/Platform.h"

#include "core/AppInfo.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSysInfo>

Platform &Platform::instance()
{
    static Platform p;
    return p;
}

Platform::Platform()
{
    resetToHost();
}

void Platform::resetToHost()
{
    m_screen = QSize();
    m_dpi = 0;
    m_osText = QSysInfo::prettyProductName();
#if defined(Q_OS_IOS)
    m_versionText = QStringLiteral("IOS ") + QSysInfo::productVersion();
    m_simulator = false;
#elif defined(Q_OS_ANDROID)
    m_versionText = QStringLiteral("AND ") + QSysInfo::productVersion();
    m_simulator = false;
#else
    m_versionText = QStringLiteral("DSK ") + QSysInfo::productVersion();
    m_simulator = true;
#endif
    m_cpu = QSysInfo::currentCpuArchitecture();
    m_version = AppInfo::versionLabel();
    m_launchArgs.clear();
    m_interfacesSet = false;
    m_interfaces.clear();
    m_awake = false;
    openBrowser = [](const QUrl &) {};
    keepAwake = [this](bool on) { m_awake = on; };
    quit = [] { QCoreApplication::exit(0); };
    showPrivacySettings = [] { qInfo("platform: no privacy settings panel to show on this system"); };
}

void Platform::setScreen(QSize resolution, qreal dpi)
{
    m_screen = resolution;
    m_dpi = dpi;
}

bool Platform::isArm() const
{
    return m_cpu.startsWith(QLatin1String("arm"), Qt::CaseInsensitive) ||
           m_cpu.startsWith(QLatin1String("aarch64"), Qt::CaseInsensitive);
}

QList<Platform::NetworkInterface> Platform::networkInterfaces() const
{
    if (m_interfacesSet)
        return m_interfaces;
    QList<NetworkInterface> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &ni : all) {
        NetworkInterface n;
        n.name = ni.humanReadableName();
        n.active = ni.flags().testFlag(QNetworkInterface::IsUp) &&
                   ni.flags().testFlag(QNetworkInterface::IsRunning) &&
                   !ni.flags().testFlag(QNetworkInterface::IsLoopBack);
        n.wifi = ni.type() == QNetworkInterface::Wifi;
        out.append(n);
    }
    return out;
}

void Platform::setNetworkInterfaces(const QList<NetworkInterface> &list)
{
    m_interfaces = list;
    m_interfacesSet = true;
}
