#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The platform facts the application reads (screen, system texts, processor, launch invocation,
// version, network interfaces) and the few things it asks of the platform (open a browser page,
// keep the device awake, quit). One instance per process; tests set every fact before use.
class Platform
{
public:
    struct NetworkInterface
    {
        QString name;
        bool active = false;
        bool wifi = false;
    };

    static Platform &instance();

    // Back to what this machine reports (tests call it between cases).
    void resetToHost();

    // Screen resolution in pixels and density in dots per inch; (0, 0) until the view layer or a
    // test fills it in.
    QSize screenResolution() const { return m_screen; }
    qreal screenDpi() const { return m_dpi; }
    void setScreen(QSize resolution, qreal dpi);

    // Operating-system text: words separated by single blanks, like "iPhone OS 6.1 iPhone5,2".
    QString osText() const { return m_osText; }
    void setOsText(const QString &text) { m_osText = text; }

    // Runtime version text; contains "IOS" on an iOS device ("IOS 11,1,0", "AND 11,1,0").
    QString versionText() const { return m_versionText; }
    void setVersionText(const QString &text) { m_versionText = text; }

    // Processor architecture as the system names it ("x86_64", "arm64", "armv7").
    QString cpuArchitecture() const { return m_cpu; }
    void setCpuArchitecture(const QString &arch) { m_cpu = arch; }
    bool isArm() const;

    // A desktop build stands in for a device: it reports the simulator device kind.
    bool isDesktopSimulator() const { return m_simulator; }
    void setDesktopSimulator(bool on) { m_simulator = on; }

    // Version label of the application package.
    QString packageVersion() const { return m_version; }
    void setPackageVersion(const QString &v) { m_version = v; }

    // Arguments of the launch invocation (the command line without options); empty for a plain
    // start.
    QStringList launchArguments() const { return m_launchArgs; }
    void setLaunchArguments(const QStringList &args) { m_launchArgs = args; }

    QList<NetworkInterface> networkInterfaces() const;
    void setNetworkInterfaces(const QList<NetworkInterface> &list);

    // Requests to the platform; tests replace them to observe the calls.
    std::function<void(const QUrl &)> openBrowser;
    std::function<void(bool)> keepAwake;
    std::function<void()> quit;
    // Shows the platform's privacy settings, where the member grants camera and microphone
    // access again. A desktop has no such panel: it only notes the request.
    std::function<void()> showPrivacySettings;

    // What the last keep-awake request asked for.
    bool keepingAwake() const { return m_awake; }

private:
    Platform();

    QSize m_screen;
    qreal m_dpi = 0;
    QString m_osText;
    QString m_versionText;
    QString m_cpu;
    bool m_simulator = true;
    QString m_version;
    QStringList m_launchArgs;
    bool m_interfacesSet = false;
    QList<NetworkInterface> m_interfaces;
    bool m_awake = false;
};
