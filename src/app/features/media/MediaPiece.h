#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"

#include <QObject>

class ClassroomController;

// One piece of the classroom media: the shell, the shared groups and the class it serves.
class MediaPiece : public QObject
{
    Q_OBJECT
public:
    MediaPiece(AppContext &context, AppShell &shell, ClassroomController &classroom, QObject *parent)
        : QObject(parent), m_ctx(context), m_shell(shell), m_classroom(classroom)
    {
    }

protected:
    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
};
