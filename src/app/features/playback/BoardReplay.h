#pragma once

#include "features/playback/SlideReplay.h"
#include "features/whiteboard/board/PropertyBag.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AppShell;
class LocalBoardLink;
class PlaybackController;
class PlaybackPlayer;
class WhiteboardController;
struct AppContext;

// The board of a replayed class on the class page: the recorded slides and pages, the shapes
// as the recording's cues and each seek leave them, and the board from the event file for
// recordings that ask for it. The board is the member's to look at only: no tool box, no page
// arrows, nothing drawn or moved by the member, nothing sent to any server. Leaving the replay
// gives the board back as it was.
class BoardReplay : public QObject
{
    Q_OBJECT
public:
    BoardReplay(AppContext &context, AppShell &shell, WhiteboardController &board, PlaybackController &playback,
                PlaybackPlayer &player, QObject *parent = nullptr);
    ~BoardReplay() override;

    // Cues of the board (also from the seek and the file replay).
    void playbackShape(const QString &record);
    void playbackDeleteShape(const QString &payload);
    void deleteShape(double sID);
    void playbackClearShapes();
    // The board as of a timeline position: the page, then its newest shapes.
    void showBoardAt(double position, bool clearFirst);
    // The page combo's choice (entry 0 is the All entry).
    void playbackPageChanged(int entry);

    // A shape cue record as the board's shape: its tool id and properties; none for a record
    // that draws nothing (a tool not replayed, the text tool's placeholder).
    struct ReplayedShape
    {
        int tool = -1;
        QString action;
        double sID = 0;
        wb::PropertyBag bag;
    };
    static std::optional<ReplayedShape> shapeOf(const QString &record);

    bool isActive() const { return bool(m_link); }
    LocalBoardLink *link() const { return m_link.get(); }
    SlideReplay &slides() { return *m_slides; }

Q_SIGNALS:
    // The slide list was handled (count slides shown) and the page combo filled.
    void slidesShown(int count);
    // The board was drawn as of a position (a seek or a page choice).
    void boardShown(double position);

private:
    // A board cue of the sync base's stream, at its time.
    void applyStreamCue(const QString &code, const QString &payload);
    void startReplay();
    void endReplay();
    void onEventFile();
    void onSlidesListed(int count);
    void showCombo();

    AppContext &m_ctx;
    AppShell &m_shell;
    WhiteboardController &m_board;
    PlaybackController &m_playback;
    PlaybackPlayer &m_player;
    std::unique_ptr<LocalBoardLink> m_link;
    SlideReplay *m_slides = nullptr;
    double m_lastPosition = -1;
    bool m_columnWasHidden = false;
};
