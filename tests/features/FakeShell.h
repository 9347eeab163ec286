#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QStringList>
#include <QWidget>

// A shell that records what a feature asks of it, one line per call; bundle texts are the key
// in brackets. With the shared groups a feature reads, built over plain state.
class FakeShell : public AppShell
{
public:
    QStringList calls;

    void gotoMobilePage(int page) override { calls << QStringLiteral("page %1").arg(page); }
    void showSpinner(bool show) override { calls << QStringLiteral("spinner %1").arg(show ? "on" : "off"); }
    void removeSpinner() override { calls << QStringLiteral("spinner off"); }
    void errorText(const QString &text) override { calls << QStringLiteral("error ") + text; }
    void error1(const QString &text, const Callback &, int) override
    {
        calls << QStringLiteral("error1 ") + text;
    }
    void info(const QString &text, bool, const Callback &, int) override
    {
        calls << QStringLiteral("info ") + text;
    }
    void showAlertMsg(const QString &text, const Callback &, const Callback &, bool, int variant) override
    {
        calls << QStringLiteral("alert %1 ").arg(variant) + text;
    }
    void showCusDialogFromSingleBtn(const QString &text, const std::function<void()> &,
                                    const QString &) override
    {
        calls << QStringLiteral("dialog ") + text;
    }
    void showCusDialogFromTwoBtn(const QString &text, const std::function<void()> &,
                                 const std::function<void()> &, const QString &, const QString &) override
    {
        calls << QStringLiteral("dialog2 ") + text;
    }
    bool sendHttpRequest(RequestObject *, const HttpParams &) override
    {
        calls << QStringLiteral("send");
        return true;
    }
    bool sendHttpRequestWithReply(RequestObject *, const HttpParams &, const RequestObject::ResultFn &) override
    {
        calls << QStringLiteral("send");
        return true;
    }
    void handleHttpServiceFault(const HttpFault &) override { calls << QStringLiteral("fault"); }
    QString bundleText(const QString &key) const override
    {
        return QLatin1Char('[') + key + QLatin1Char(']');
    }
    void applyTexts() override {}
    void setMainLogo() override { calls << QStringLiteral("logo"); }
    void showWebConf(bool) override {}
    void showBarLogin(bool) override {}
};

// The shared groups and the context over them.
struct FakeWorld
{
    QWidget root;
    ConfigDeviceState device;
    StartupState startup;
    ConnectionHostsState hosts;
    PageNavState nav;
    RequestUrlState urls;
    HttpRequestObjects requests;
    PageNeighbours neighbours;
    AppContext context{root, device, startup, hosts, nav, urls, requests, neighbours};
    FakeShell shell;

    FakeWorld() { requests.createRequestObjects(&root, urls); }
};
