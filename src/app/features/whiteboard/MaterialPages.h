#pragma once

#include "rtmp/AmfValue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <functional>

namespace wb {

// One entry of the page list: a board page, whether students may browse it, its chip colour.
struct MaterialPage
{
    MaterialPage(int p, bool v) : page(p), visited(v) {}
    int page;
    bool visited;
    bool deleted = false;
    int index = 0;
    QString bgColor = QStringLiteral("#FFFFFF");
    QString toString() const { return QString::number(page + 1); }
};

// The application's model of the board's pages for navigation, with the room's copy on the
// server: visited marks (demo rooms only) and the upload colours.
class MaterialPageList : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<bool()> demoRoom;
        std::function<bool()> student;
        std::function<QString()> ownName;
        std::function<int()> boardPageCount;
        std::function<int()> boardCurrentPage;
        std::function<void(const QString &name, const QList<rtmp::AmfValue> &args)> call;
    };
    explicit MaterialPageList(Hooks hooks, QObject *parent = nullptr) : QObject(parent), m_h(std::move(hooks)) {}

    const QList<MaterialPage> &entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    void clear();

    void addMaterialPage(const MaterialPage &entry);
    // New entries from the loader and the add-page button: browsable at once outside demo rooms.
    MaterialPage newEntry(int page) const { return MaterialPage(page, !m_h.demoRoom()); }
    void markPageVisited(int index);
    bool isPageVisited(int index) const;
    // The first visited entry from index on in that direction (its index filled in), or none.
    std::optional<MaterialPage> getAvailablePage(int index, bool forward);
    void setCBoxWBPageIndex(int page);
    QList<int> getMaterialPageNumAry() const;
    QList<bool> getMaterialPageVisitedAry() const;

    void refreshPageNums();
    void setMaterialPagesFromSrvr(const rtmp::AmfValue &user, const rtmp::AmfValue &nums,
                                  const rtmp::AmfValue &visits);
    void materialPagesResult(const rtmp::AmfValue &reply);
    void setUploadPagesFromSrvr(const QString &text);
    // The add-page button's list side, after the board was asked for the new page.
    void addNewPptPage(int newPage);
    void updateMaterialPagesFromClient(int page);

    static QString uploadColour(int range);

Q_SIGNALS:
    // The list changed: the chips redraw.
    void changed();
    // The combo's position to select.
    void comboIndexWanted(int index);

private:
    Hooks m_h;
    QList<MaterialPage> m_entries;
};

} // namespace wb
