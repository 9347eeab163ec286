#pragma once

#include "features/whiteboard/MaterialViewerList.h"
#include "features/whiteboard/stage/ImageHolder.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AppShell;
class HttpFetch;
class PageIndicator;
class QLabel;
class QPushButton;
class QWidget;

// The material viewer page: a lesson's page pictures one at a time, with the arrows, swipes
// (through the page hooks) and page dots, and the spinner while a picture comes.
class MaterialViewer : public QObject
{
    Q_OBJECT
public:
    struct Env
    {
        AppShell *shell = nullptr;
        // The page's container and the logo over it (the shell's controls).
        QWidget *page = nullptr;
        QWidget *logo = nullptr;
        // The lesson's course number (`materialPreviewNum`); empty without a lesson.
        std::function<QString()> course;
        // Pictures come from the web host and the demo host only, within these limits.
        wb::PictureSource pictures;
    };
    explicit MaterialViewer(Env env, QObject *parent = nullptr);
    ~MaterialViewer() override;

    void loadMaterialViewer();
    void resultLoadMaterialViewerHandler(const QByteArray &reply);
    void prevMaterialViewerPage(bool swipe = false);
    void nextMaterialViewerPage(bool swipe = false);
    void materialLoadedComplete();

    const wb::MaterialViewerList &list() const { return m_list; }
    QLabel *imgMaterialViewer = nullptr;
    QPushButton *imgMaterialViewerPrevPage = nullptr;
    QPushButton *imgMaterialViewerNextPage = nullptr;
    PageIndicator *piMaterialViewer = nullptr;

Q_SIGNALS:
    // A page picture came (its address) or will not.
    void pageShown(const QString &url, bool loaded);

private:
    void turnPage(bool forward, bool swipe);
    void build();
    void loadPage(const QString &url);
    void glow(QPushButton *arrow);

    Env m_env;
    wb::MaterialViewerList m_list;
    QString m_course;
    QPointer<HttpFetch> m_listFetch;
    QPointer<HttpFetch> m_pageFetch;
};
