// The lessons room: builds its pieces over one shared room and gives the page switch its hooks.
#include "features/lessons/LessonsController.h"

#include "features/lessons/RemoteMedia.h"
#include "widgets/LumoraControls.h"

#include <QDateTime>

// Creates the room that every piece shares, builds the pieces over it and connects them. Pieces
// reach later-built ones through signals joined here, while the page switch reaches them through
// the hooks stored in the context's neighbours. The public clock is a reference to the room's own,
// so replacing it changes the time for all pieces at once. Recordings asked for by the review and
// the library both end in playRecording.
LessonsController::LessonsController(AppContext &context, AppShell &shell, MemberController &member,
                                     ClassroomController &classroom, LumoraControls &controls,
                                     PageControls &pageControls)
    : LessonPiece(*new LessonRoom{context, shell, member, classroom, controls, pageControls,
                                  [] { return QDateTime::currentMSecsSinceEpoch(); }},
                  &context.root),
      clock(m_room.clock), m_ownedRoom(&m_room)
{
    // Each piece calls only the ones built before it; the later ones answer through signals.
    m_studyPlan = new StudyPlan(m_room, this);
    m_slotBooking = new SlotBooking(m_room, *m_studyPlan, this);
    m_specialSessions = new SpecialSessions(m_room, *m_slotBooking, this);
    m_shortSessions = new ShortSessions(m_room, this);
    m_review = new ClassReview(m_room, this);
    m_library = new VideoLibrary(m_room, this);
    m_vocabulary = new Vocabulary(m_room, this);
    // A branded slot cancelled from the plan or the grid is the grid's slot in flight.
    connect(m_studyPlan, &StudyPlan::brandedCancelSent, m_slotBooking,
            [this](const QJsonObject &record) { m_slotBooking->curZS1ToMSession = record; });
    // Clears the booked mark on the slot that the handler above stored as curZS1ToMSession, so the
    // grid follows a cancel made from the plan.
    connect(m_studyPlan, &StudyPlan::brandedSlotCancelled, m_slotBooking,
            [this] { m_slotBooking->markBrandedSlotBooked(false); });
    connect(m_slotBooking, &SlotBooking::specialBooked, m_specialSessions,
            &SpecialSessions::markSpecialBooked);
    connect(m_review, &ClassReview::recordingWanted, this,
            [this](const QString &fileName) { playRecording(fileName, RecordingSource::Review); });
    connect(m_library, &VideoLibrary::recordingWanted, this,
            [this](const QString &fileName) { playRecording(fileName, RecordingSource::Library); });
    // The shell's controls exist once its layout is built, after the rooms.
    m_room.wireShellControls = [this] {
        // Returns without setting the flag while either control is missing, so a later page
        // opening tries again.
        if (m_shellControlsWired || !ui.imgVideoThumbNailBtnPlay || !ui.vocabSpeaker)
            return;
        // Content pages call this hook each time they open; without the flag every call would add
        // another connection and one click would play several times.
        m_shellControlsWired = true;
        connect(ui.imgVideoThumbNailBtnPlay, &Picture::clicked, m_library, &VideoLibrary::playLibraryVideo);
        connect(ui.vocabSpeaker, &Picture::clicked, m_vocabulary, &Vocabulary::playVocab);
    };
    // The pieces already exist here, so the room's picture and sound pointers are still null
    // inside their constructors; they can be read only afterwards.
    wireContentPages();
    PageNeighbours &n = m_ctx.neighbours;
    n.setSession1ToMListData = [this] { m_slotBooking->setSession1ToMListData(); };
    n.setStudyPlanDateList = [this] { m_studyPlan->setStudyPlanDateList(); };
    n.setSessionSpecialDateListData = [this] { m_specialSessions->setSessionSpecialDateListData(); };
    n.sendZestraSessionReseveDataForImage = [this] { m_slotBooking->sendZestraSessionReseveDataForImage(); };
    // The shell's swipes and arrows on the library's grids.
    n.gotoNextCategoryPage = [this](bool next) { m_library->gotoNextCategoryPage(next); };
    n.gotoNextVideoThumbNailPage = [this](bool next) { m_library->gotoNextVideoThumbNailPage(next); };
}

LessonsController::~LessonsController() = default;

void LessonsController::wireContentPages()
{
    // Both downloaders get the same host test, so a change to the configured hosts applies to
    // pictures and sounds alike.
    const auto allowed = [](const QString &url) { return isConfiguredHostUrl(url); };
    m_room.pictures = new RemotePictures(m_ctx.requests.networkAccess, allowed, this);
    m_room.sounds = new SoundFetcher(m_ctx.requests.networkAccess, allowed, this);
    PageNeighbours &n = m_ctx.neighbours;
    n.getClassReviewDateList = [this] { m_review->getClassReviewDateList(); };
    n.loadVocabData = [this] { m_vocabulary->loadVocabData(); };
    n.orderSessionCallBackFunc = [this] { m_shortSessions->orderSessionCallBackFunc(); };
}

// Announces the file first, whether or not it can be played, then hands it to the entry for its
// source: toReviewClass for the review, gotoRecording for the library.
void LessonsController::playRecording(const QString &fileName, RecordingSource source)
{
    Q_EMIT recordingRequested(fileName);
    const auto &entry =
        source == RecordingSource::Review ? m_ctx.neighbours.toReviewClass : m_ctx.neighbours.gotoRecording;
    // The entries are optional hooks, and calling an empty std::function would throw.
    if (entry) {
        entry(fileName);
        return;
    }
    // No entry took the recording, so the spinner is removed here before the message appears.
    m_shell.removeSpinner();
    m_shell.info(text("lblPlaybackUnavailable", "Recorded classes cannot be played in this version yet."));
}
