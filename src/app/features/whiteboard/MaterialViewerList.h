#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wb {

// The material viewer's pages: the list request for a lesson's course number (or the
// demonstration folder when no lesson is known), the page addresses of the list's reply, and the
// position of the page shown.
class MaterialViewerList
{
public:
    // The demonstration folder on the demo host.
    static constexpr const char *DEMO_FOLDER = "lumora_ppt";
    // A course number: letters, digits, "_" and "-"; anything else is not asked for.
    static bool isCourseNumber(const QString &course);
    // The list address for the course (empty: the demonstration folder), r the random number;
    // empty for a course number that is not one.
    static QString listUrl(const QString &course, int r);
    // The address of one page picture of the course's folder.
    static QString pageUrl(const QString &course, const QString &file);

    // The list's reply: false (nothing changes) without a `directory`; else the page list is
    // built anew, in reply order, and the position goes to 0.
    bool resultLoadMaterialViewer(const QByteArray &reply, const QString &course);
    // A step back or on: the position moves when it stays within the pages; true when a page is
    // to be loaded (the one at the new position).
    bool prevMaterialViewerPage();
    bool nextMaterialViewerPage();
    void reset() { materialVIewerUrlIndex = 0; }

    QStringList materialViewerUrlList;
    int materialVIewerUrlIndex = 0;
    // A listing is never longer than this many pages.
    static constexpr int MAX_PAGES = 500;
};

} // namespace wb
