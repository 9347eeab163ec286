#pragma once

#include "features/whiteboard/board/WhiteboardTool.h"

#include "features/whiteboard/board/BoardValue.h"

#include <initializer_list>
#include <vector>

namespace wb {

struct Prop
{
    const char *name;
    bool required;
};

// A tool made from its name, switches and property list.
class ListedTool : public WhiteboardTool
{
public:
    ListedTool(const char *name, bool creates, const char *editorName, bool followsPointer,
               std::initializer_list<Prop> props)
        : m_name(QString::fromLatin1(name)), m_creates(creates),
          m_editor(editorName ? QString::fromLatin1(editorName) : QString()), m_follows(followsPointer),
          m_props(props)
    {
    }
    QString getName() const override { return m_name; }
    void init(WhiteboardManager *board) override
    {
        setManager(board);
        canInstanciate = m_creates;
        editor = m_editor;
        customPress = m_follows;
        for (const Prop &p : m_props)
            registerProperty(QString::fromLatin1(p.name), p.required);
    }

private:
    QString m_name;
    bool m_creates;
    QString m_editor;
    bool m_follows;
    std::vector<Prop> m_props;
};

// A tool by name: the drawing tools draw their kinds, the others only the box.
std::unique_ptr<WhiteboardTool> makeListedTool(const char *name, bool creates, const char *editorName,
                                               bool followsPointer, std::initializer_list<Prop> props);

// The largest board extent, and the bounds every drawing keeps to.
constexpr double MAX_SLIDE_WIDTH = 1752;
constexpr double MAX_SLIDE_HEIGHT = 1315;
constexpr int MAX_POLYGON_SIDES = 360;
constexpr double MAX_WEDGE_SWEEP = 360;
constexpr int MAX_STROKE_POINTS = 10000;

// The Text tool's point sizes by the shape's size index; -1 outside the table.
double textPointSize(const Value &index);

} // namespace wb
