#pragma once

#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/lessons/ClassReview.h"
#include "features/lessons/LessonPiece.h"
#include "features/lessons/ShortSessions.h"
#include "features/lessons/SlotBooking.h"
#include "features/lessons/SpecialSessions.h"
#include "features/lessons/StudyPlan.h"
#include "features/lessons/VideoLibrary.h"
#include "features/lessons/Vocabulary.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ClassroomController;
class MemberController;
class RemotePictures;
class SoundFetcher;
struct LumoraControls;
struct PageControls;

// The lessons room: the seven-day lists and slot grids with their booking, the special sessions,
// the study plan and cancelling, the live broadcasts, the class review, the video library and the
// vocabulary, each a piece over one shared room (the member's sign-in, the pages, the clock).
// The controller builds the pieces, wires them to each other and gives the page switch its hooks.
class LessonsController : public LessonPiece
{
    Q_OBJECT
public:
    LessonsController(AppContext &context, AppShell &shell, MemberController &member,
                      ClassroomController &classroom, LumoraControls &controls, PageControls &pageControls);
    ~LessonsController() override;

    SlotBooking &slotBooking() { return *m_slotBooking; }
    SpecialSessions &specialSessions() { return *m_specialSessions; }
    StudyPlan &studyPlan() { return *m_studyPlan; }
    ShortSessions &shortSessions() { return *m_shortSessions; }
    ClassReview &review() { return *m_review; }
    VideoLibrary &library() { return *m_library; }
    Vocabulary &vocabulary() { return *m_vocabulary; }

    // The clock the lists and limits read (device time; a test may set it).
    std::function<qint64()> &clock;

    // Playing a recording: through the shell's playback entry, or a clear message.
    enum class RecordingSource
    {
        Review,
        Library
    };
    void playRecording(const QString &fileName, RecordingSource source);

    RemotePictures *pictures() const { return m_room.pictures; }
    SoundFetcher *sounds() const { return m_room.sounds; }

Q_SIGNALS:
    // A recording to play, before it goes to the playback entry.
    void recordingRequested(const QString &fileName);

private:
    // The pictures and sounds of the content pages, and the page hooks.
    void wireContentPages();
    bool m_shellControlsWired = false;
    std::unique_ptr<LessonRoom> m_ownedRoom;
    StudyPlan *m_studyPlan = nullptr;
    SlotBooking *m_slotBooking = nullptr;
    SpecialSessions *m_specialSessions = nullptr;
    ShortSessions *m_shortSessions = nullptr;
    ClassReview *m_review = nullptr;
    VideoLibrary *m_library = nullptr;
    Vocabulary *m_vocabulary = nullptr;
};
