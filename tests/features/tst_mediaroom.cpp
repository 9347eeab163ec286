// The media room against a fake shell and a real classroom controller: the talk count's
// sampling, the microphone's gain by the mute state, the one re-entry on a refused publish name
// (nginx-rtmp refuses a name that is already published), access refusal.
#include "FakeShell.h"
#include "NginxRtmp.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "core/state/MemberSignInState.h"
#include "features/media/CameraList.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaController.h"
#include "features/media/MediaDevices.h"
#include "features/media/TileStream.h"
#include "rtmp/AmfValue.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/SharedObject.h"
#include "widgets/TileGroup.h"
#include "widgets/TouchGestures.h"
#include "widgets/VideoDisplay.h"

#include <QJsonObject>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include <functional>
#include <memory>

using K = KavantConstants;

namespace {
// A microphone whose loudness the test sets: blocks of a constant sample value.
class FakeSound : public SoundSource
{
public:
    QString name() const override { return QStringLiteral("fake"); }
    void start(int rate) override
    {
        startedAt = rate;
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    // One block at the given activity level (0..100).
    void speak(int level)
    {
        // Activity levels map linearly to decibels: 100 is 0 dB (full scale), 50 is -30 dB and 10
        // is -54 dB.
        const double db = level * 0.6 - 60;
        // The amplitude is 32768 times 10^(db/20), rounded by the added 0.5: level 50 gives 1036
        // and level 10 gives 65. At level 100 the product is 32768.5, which does not fit a qint16,
        // hence the upper bound. Level 0 is handled apart, because the formula alone would still
        // give 33 at -60 dB and not true silence.
        const qint16 v = level <= 0 ? 0 : qint16(qBound(1.0, 32768 * qPow(10, db / 20) + 0.5, 32767.0));
        // 320 samples of two bytes each. The buffer starts uninitialized, which is fine because
        // the loop below writes each sample before the block goes out.
        QByteArray pcm(320 * 2, Qt::Uninitialized);
        auto *s = reinterpret_cast<qint16 *>(pcm.data());
        for (int i = 0; i < 320; ++i)
            s[i] = v;
        // The talk count test reads the microphone's activity level right after speak() returns,
        // so it relies on the receiver having worked through the block within this emit. speak()
        // does not look at active, so a test can send blocks whether or not the source was
        // started.
        Q_EMIT samplesReady(pcm);
    }
    // Plays the user or the system turning the microphone down. The opposite answer has no helper;
    // refusedMicrophone() emits accessChanged(true) on the source itself.
    void refuse() { Q_EMIT accessChanged(false); }
    bool active = false;
    int startedAt = 0;
};

// A device that runs queued events while it closes, as the platform's sound backend does: its
// hook stands for those events.
class ClosingSound : public FakeSound
{
public:
    // Inside a destructor the call resolves to this class's own stop(), so the hook still runs
    // when the source is deleted without having been stopped. onClose is a member and is destroyed
    // after this body, so it can still be called here.
    ~ClosingSound() override { stop(); }
    void stop() override
    {
        // A source that was stopped explicitly and is then deleted gets here twice; the second
        // pass ends at this check, so the hook runs once per start. microphoneClosesWhole() counts
        // on exactly one close.
        if (!active)
            return;
        // Cleared before the hook runs, so a stop() that comes back in from the hook returns at
        // once and cannot recurse.
        active = false;
        if (onClose)
            onClose();
    }
    // Optional: left empty, stop() behaves like the base class's apart from the check for an
    // active source.
    std::function<void()> onClose;
};
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. The tests build their own fake world, classroom and media room, in that
// order, because each is handed the ones before it and locals are destroyed in reverse. What
// outlives a test is process-wide: the codec name, the text bundle and the platform hooks. A test
// that changes one of these puts it back at its end.
class TestMediaRoom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void talkCount_data();
    void talkCount();
    void gainFollowsMute();
    void refusedMicrophone();
    void cameraChoice_data();
    void cameraChoice();
    void platformCameraList();
    void cameraTakenAgain_data();
    void cameraTakenAgain();
    void microphoneSlider();
    void namedMicrophone_data();
    void namedMicrophone();
    void tileSwipe_data();
    void tileSwipe();
    void badPublishNameReentersOnce();
    void retuneTable_data();
    void retuneTable();
    void bandwidthBars();
    void userStatusObjects();
    void sessionMusic();
    void presenterVideoButton();
    void tapShowsTileInMainVideo();
    void videoToken();
    void presenterReconnects();
    void staffCallbacks_data();
    void staffCallbacks();
    void webinarStartShowsPresenter_data();
    void webinarStartShowsPresenter();
    void tokenChangeKeepsPreviousHost();
    void tappedTileShowsWithPresenterVideoOff();
    void windowSizeReplyRetunesCamera_data();
    void windowSizeReplyRetunesCamera();
    void windowSizeReplyKeepsPresenter();
    void unpendingOpensMicrophone();
    void microphoneWithClassPage();
    void classResetEmptiesVolumeMaps();
    void logoutStopsTalkSampling();
    void microphoneClosesWhole_data();
    void microphoneClosesWhole();
    void serverVolumesClamped_data();
    void serverVolumesClamped();
    void musicWantedForTheRun();
    void volumeRecordsByField_data();
    void volumeRecordsByField();
};

void TestMediaRoom::talkCount_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("count");
    // Five samples with an expected total of 4. The last level, 9, also stands in the silence row,
    // where levels up to 9 leave the count at 0.
    QTest::newRow("edge case of the table") << QList<int>{10, 10, 25, 25, 9} << 4;
    QTest::newRow("silence") << QList<int>{0, 0, 5, 9} << 0;
    QTest::newRow("steady talk") << QList<int>{60, 60, 60, 60} << 4;
}

// Takes the samples by hand: each level is spoken as one block, then detectMicActLevel() is called
// directly in place of the sampling timer. The result depends on the listed levels alone and not
// on how fast the test runs.
void TestMediaRoom::talkCount()
{
    QFETCH(QList<int>, levels);
    QFETCH(int, count);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    // The test keeps the raw pointer after the factory has handed the source over, since it has to
    // speak through the very source the microphone listens to.
    auto *sound = new FakeSound;
    // The factory must be in place before initMicrophone(), which calls it. Its int argument is
    // the index of the wanted microphone, which does not matter here.
    media.devices().makeSoundSource = [sound](int) { return sound; };
    media.devices().initMicrophone();
    QCOMPARE(classroom.microphone, media.devices().microphone());
    // initMicrophone() leaves the gain at 80 with the start codec. The loop expects the reported
    // activity level to equal the spoken one, and the test sets gain 50 for that.
    media.devices().microphone()->setGain(50); // as it comes in
    for (int level : levels) {
        sound->speak(level);
        QCOMPARE(media.devices().microphone()->activityLevel(), level);
        // One call is one sample. It has to follow the block it is to judge, because it works from
        // the activity level that block left behind.
        media.devices().detectMicActLevel();
    }
    QCOMPARE(classroom.timers().microphoneTalkCount, double(count));
}

// Presses the mute button in pairs under three conditions: without a connection, with one but no
// stored gain, and with a stored gain. Muting gives gain 0; unmuting gives back
// classroom.oldMicGain, or 60 when none is stored. The last part changes the codec name and takes
// the microphone anew for each name.
void TestMediaRoom::gainFollowsMute()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    // Builds a new source on each call, because initMicrophone() runs three times in this test and
    // each microphone needs a source of its own.
    media.devices().makeSoundSource = [](int) { return new FakeSound; };
    media.devices().initMicrophone();
    // Nellymoser (the start codec) comes with gain 80; the class's gain then applies.
    QCOMPARE(media.devices().microphone()->codec(), FlvAudioEncoder::Codec::Nellymoser);
    QCOMPARE(media.devices().microphone()->gain(), 80.0);
    // Without a connection the mute state changes no gain.
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    QCOMPARE(media.devices().microphone()->gain(), 80.0);
    // The second press brings the mute state back to unmuted, so the first press with a connection
    // below is one that mutes.
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    rtmp::NetConnection nc; // a connection object, not connected: nothing is sent
    classroom.nc = &nc;
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    QVERIFY(classroom.isMute);
    // The same press that changed nothing without a connection now takes the gain from 80 to 0.
    // The pointer in classroom.nc is enough for that; the connection need not be up.
    QCOMPARE(media.devices().microphone()->gain(), 0.0);
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    QCOMPARE(media.devices().microphone()->gain(), 60.0); // no stored gain
    // From here unmuting has a stored gain to go back to, so the 60 used above must give way to
    // 70. The button numbers 6 and 5 in the next two presses differ from the 7 used before and the
    // toggle still works the same.
    classroom.oldMicGain = 70;
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("6"));
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("5"));
    QCOMPARE(media.devices().microphone()->gain(), 70.0);
    // nc is a local declared after the classroom and so is destroyed before it. The pointer is
    // cleared first so that the classroom's own teardown does not meet a dead connection. Other
    // tests with a local connection or shared object end the same way.
    classroom.nc = nullptr;

    // Only the exact Speex name selects Speex.
    const QString codec = K::AUDIO_CODEC;
    K::AUDIO_CODEC = QStringLiteral("speex");
    media.devices().initMicrophone();
    QCOMPARE(media.devices().microphone()->codec(), FlvAudioEncoder::Codec::Nellymoser);
    K::AUDIO_CODEC = QStringLiteral("Speex");
    media.devices().initMicrophone();
    QCOMPARE(media.devices().microphone()->codec(), FlvAudioEncoder::Codec::Speex);
    // Speex also brings its own packing, two frames to a packet, so the codec name decides more
    // than the encoder.
    QCOMPARE(media.devices().microphone()->framesPerPacket, 2);
    // The codec name is a static shared by the whole run. It goes back to the saved value because
    // the checks at the top of this test, and tests that run later, start from the default codec.
    K::AUDIO_CODEC = codec;
}

// Refuses first the microphone, then the camera, and compares what each sets off. Both write one
// log line and send one help message with the bundle's text. The microphone also raises a warning
// in the shell and sets denyMicAccess, while the camera opens the privacy settings and is dropped
// from both the devices and the classroom.
void TestMediaRoom::refusedMicrophone()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    KavantModelLocator *model = KavantModelLocator::getInstance();
    const QJsonValue before = model->defaultBundle;
    // The bundle holds a single text, the one the help message shows. The warning's text is
    // missing from it, and the expected shell call below carries that key in square brackets.
    model->defaultBundle = QJsonObject{{QStringLiteral("lblMicAccessDenied2"), QStringLiteral("refused")}};
    int panels = 0;
    // Counts how often the privacy settings would be opened. The hook sits in the process-wide
    // platform object and refers to a local of this test, so it must be taken out again before the
    // test returns.
    Platform::instance().showPrivacySettings = [&panels] { ++panels; };
    auto *sound = new FakeSound;
    media.devices().makeSoundSource = [sound](int) { return sound; };
    media.devices().initMicrophone();
    // Both spies are set after the microphone was taken, so the counts below cover what the
    // refusal causes and nothing from the set-up.
    QSignalSpy log(&classroom, &ClassroomController::sessionLogged);
    QSignalSpy help(&media, &MediaController::custSuptMsgWanted);
    sound->refuse();
    QVERIFY(media.devices().denyMicAccess);
    QVERIFY(world.shell.calls.contains(QStringLiteral("error [lblMicAccessDeniedWarn]")));
    QCOMPARE(log.size(), 1);
    // The signal's first argument is the kind of entry and the second its text, so index 1 is the
    // text.
    QCOMPARE(log.first().at(1).toString(), QStringLiteral("Denied Error 2"));
    QCOMPARE(help.size(), 1);
    QCOMPARE(help.first(), (QVariantList{QStringLiteral("refused"), K::HELP_MSG_USER}));
    // Refusing the microphone does not open the privacy settings; the camera part below raises
    // this count to 1.
    QCOMPARE(panels, 0);
    // Granted again: set up as at the start, the class's gain on top.
    Q_EMIT sound->accessChanged(true);
    QVERIFY(!media.devices().denyMicAccess);
    QCOMPARE(media.devices().microphone()->silenceLevel(), 0.0);

    // A refused camera is forgotten, after the privacy settings were offered.
    auto *camera = new SyntheticCamera;
    media.devices().makeFrameSource = [camera] { return camera; };
    media.devices().initCamera();
    QCOMPARE(classroom.camera, media.devices().camera());
    // Drops the microphone's warning from the recorded calls; otherwise the check below that the
    // camera raises no error would find that older entry.
    world.shell.calls.clear();
    Q_EMIT camera->accessChanged(false);
    QVERIFY(!media.devices().camera());
    QVERIFY(!classroom.camera);
    QCOMPARE(log.last().at(1).toString(), QStringLiteral("Denied Error 1"));
    // One message from each refusal. Granting the microphone again in between has added none.
    QCOMPARE(help.size(), 2);
    QCOMPARE(help.last(), (QVariantList{QStringLiteral("refused"), K::HELP_MSG_USER}));
    QCOMPARE(panels, 1);
    QVERIFY(world.shell.calls.filter(QStringLiteral("error")).isEmpty()); // no warning for the camera
    model->defaultBundle = before;
    // Removes the counting hook, which refers to a local variable that ends with this function.
    Platform::instance().resetToHost();
}

// The camera list walked by index: the first back camera that opens, else the default, else
// any that opens; an entry that cannot be opened is skipped.
void TestMediaRoom::cameraChoice_data()
{
    // An entry is split at its colons: "x:back:broken" is a camera named x on the back that fails
    // to open. The third part counts by being there, whatever its text is.
    QTest::addColumn<QStringList>("entries"); // name:side[:broken], in the platform's order
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<QString>("chosen"); // "" : no camera
    // The default index points at the front camera, so the back camera winning shows that the side
    // is looked at before the default.
    QTest::newRow("back behind front") << QStringList{"f:front", "b:back"} << 0 << "b";
    // The broken back camera must not end the search for a back one: the working one at index 2
    // still beats the default at index 1.
    QTest::newRow("broken back skipped") << QStringList{"x:back:broken", "f:front", "b:back"} << 1 << "b";
    QTest::newRow("first of two backs") << QStringList{"b1:back", "b2:back"} << 1 << "b1";
    QTest::newRow("no back: the default") << QStringList{"f:front", "u:unknown"} << 1 << "u";
    QTest::newRow("only back broken: the default") << QStringList{"x:back:broken", "f:front"} << 1 << "f";
    // Here both preferred choices fail, the back camera at index 0 and the default at index 1,
    // which leaves the last resort of any camera that opens.
    QTest::newRow("default broken: the next that opens")
        << QStringList{"x:back:broken", "d:front:broken", "f:front"} << 1 << "f";
    QTest::newRow("none opens") << QStringList{"x:back:broken", "y:front:broken"} << 1 << "";
    // An empty list has no valid default, so its index is -1. The choice must cope with that and
    // end without a camera.
    QTest::newRow("empty list") << QStringList{} << -1 << "";
}

void TestMediaRoom::cameraChoice()
{
    QFETCH(QStringList, entries);
    QFETCH(int, defaultIndex);
    QFETCH(QString, chosen);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    // Collects the name of each entry that was tried, also the broken ones, because the name is
    // added before the opener returns.
    QStringList opened;
    // Replaces the platform's list. The entries only describe cameras; nothing is opened until the
    // choice calls an entry's opener.
    media.devices().cameraList = [&] {
        CameraList list;
        for (const QString &e : entries) {
            const QStringList p = e.split(QLatin1Char(':'));
            const auto side = p.at(1) == u"back"    ? FrameSource::Position::Back
                              : p.at(1) == u"front" ? FrameSource::Position::Front
                                                    : FrameSource::Position::Unknown;
            const bool broken = p.size() > 2;
            const QString name = p.at(0);
            // The opener is called later, after the loop has ended, so name, side and broken are
            // captured by value. opened is captured by reference, since the test reads it
            // afterwards.
            list.entries.append({name, side, [&opened, name, side, broken]() -> FrameSource * {
                                     opened << name;
                                     // A null pointer is how an entry reports that its camera
                                     // cannot be opened; the walk then goes on to another.
                                     return broken ? nullptr : new SyntheticCamera(side, name);
                                 }});
        }
        list.defaultIndex = defaultIndex;
        return list;
    };
    media.devices().initCamera();
    // The rows without a usable camera end here: neither the devices nor the classroom may hold
    // one.
    if (chosen.isEmpty()) {
        QVERIFY(!media.devices().camera());
        QVERIFY(!classroom.camera);
        return;
    }
    QVERIFY(media.devices().camera());
    QCOMPARE(media.devices().camera()->name(), chosen);
    QCOMPARE(classroom.camera, media.devices().camera());
    // Only the chosen one is open, and it carries the class's settings.
    QCOMPARE(opened.last(), chosen);
    // The classroom keeps its window width as a wider number type, hence the conversion before the
    // comparison with the camera's whole pixels.
    QCOMPARE(media.devices().camera()->width(), int(classroom.videoWinWidth));
    // Held: a second call takes no other camera.
    media.devices().initCamera();
    QCOMPARE(media.devices().camera()->name(), chosen);
}

// What this machine's platform list holds: the synthetic camera stands in where Qt Multimedia
// finds no camera.
void TestMediaRoom::platformCameraList()
{
    // With a camera attached the list would hold that hardware and the counts below would depend
    // on the machine.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    const CameraList list = CameraList::platformCameras();
    QCOMPARE(list.entries.size(), 1);
    QCOMPARE(list.defaultIndex, 0);
    // takeBackCamera() hands over an open source that the caller owns, so a unique_ptr frees it at
    // the end of the test.
    std::unique_ptr<FrameSource> camera(list.takeBackCamera());
    QVERIFY(qobject_cast<SyntheticCamera *>(camera.get()));
    // The running app takes it the same way.
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().initCamera();
    QVERIFY(media.devices().camera());
    QVERIFY(qobject_cast<SyntheticCamera *>(media.devices().camera()->source()));
}

// A refused camera is taken again by the next sign-in, and by a class login for every role but
// a student in a class without attendee video.
void TestMediaRoom::cameraTakenAgain_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("attendeeVideo");
    QTest::addColumn<bool>("byClassLogin");
    // The one row in which the class login leaves the member without a camera. Turning attendee
    // video on, as in the next row, is enough to change that.
    QTest::newRow("student") << K::ROLE_STUDENT << false << false;
    QTest::newRow("student with attendee video") << K::ROLE_STUDENT << true << true;
    QTest::newRow("host") << K::ROLE_COORDINATOR << false << true;
    QTest::newRow("co-host") << K::ROLE_COHOST << false << true;
    QTest::newRow("staff") << K::ROLE_ADMIN << false << true;
}

// Takes a camera, has it refused, and then offers two occasions to take one again: a class login,
// whose outcome depends on role and attendee video, and a demonstration sign-in, which takes one
// in each row.
void TestMediaRoom::cameraTakenAgain()
{
    QFETCH(QString, role);
    QFETCH(bool, attendeeVideo);
    QFETCH(bool, byClassLogin);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeSoundSource = [](int) { return new FakeSound; };
    // Always points at the source built last, because the factory overwrites it. A QPointer turns
    // null by itself if the refused source is deleted, so it does not dangle between the refusal
    // and the next camera.
    QPointer<SyntheticCamera> last;
    media.devices().makeFrameSource = [&last] { return last = new SyntheticCamera; };
    media.devices().initCamera();
    Q_EMIT last->accessChanged(false);
    QVERIFY(!media.devices().camera());
    classroom.loginRole = role;
    classroom.allVideoEnabled = attendeeVideo;
    // Stands for a completed class login. Role and attendee video are set before it, since the
    // decision about the camera falls while this signal is handled.
    Q_EMIT classroom.classConnected();
    QCOMPARE(media.devices().camera() != nullptr, byClassLogin);
    // A demonstration sign-in takes it in any case, with its own window.
    classroom.useSignInVideo(true);
    QVERIFY(media.devices().camera());
    // The sign-in window has settings of its own, 450 wide at quality 90. They must also apply
    // when the class login just took the camera with the class's settings.
    QCOMPARE(media.devices().camera()->width(), 450);
    QCOMPARE(media.devices().camera()->quality(), 90);
}

// The member's microphone slider sets the gain to ten times its value and logs it; the server's
// volume moves it without that; while muted or when the member may not talk it does nothing.
void TestMediaRoom::microphoneSlider()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeSoundSource = [](int) { return new FakeSound; };
    media.devices().initMicrophone();
    // The sliders belong to the participant panel and are reached by object name, so renaming them
    // there makes this lookup return null.
    auto *slider = classroom.participants().participantPanel()->findChild<QSlider *>(QStringLiteral("hsMicCntr"));
    auto *speaker = classroom.participants().participantPanel()->findChild<QSlider *>(QStringLiteral("hsSpeakerCntr"));
    QVERIFY(slider && speaker);
    rtmp::NetConnection nc;
    classroom.nc = &nc;
    QSignalSpy logs(&classroom, &ClassroomController::sessionLogged);
    // triggerAction() goes the way a user's move goes and emits actionTriggered, which a plain
    // setValue() does not. One single step takes the slider from 0 to 1, so the gain becomes 10.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the member's move
    QCOMPARE(classroom.micVolume, 1);
    QCOMPARE(media.devices().microphone()->gain(), 10.0);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first().at(0).toString() + u'|' + logs.first().at(1).toString(), QStringLiteral("Mic Vol|1"));
    // Staff move it: shown, no gain of the slider's own, one log line (the server's).
    media.volumes().setMicVolFromSrvr(7, QStringLiteral("tom~1"));
    QCOMPARE(slider->value(), 7);
    // Had the slider acted on the server's 7 as on the member's own move, the gain would now be
    // 70.
    QCOMPARE(media.devices().microphone()->gain(), 10.0);
    QCOMPARE(logs.size(), 2);
    // The speaker volume comes in as text, the microphone's above as a number.
    media.volumes().setSpkrVolFromSrvr(QStringLiteral("3"), QStringLiteral("tom~1"));
    QCOMPARE(speaker->value(), 3);
    // Muted: the slider moves, nothing else happens.
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    // Counted after the mute press, so a line logged by the press itself does not disturb the
    // comparison below.
    const int logged = int(logs.size());
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(media.devices().microphone()->gain(), 0.0);
    QCOMPARE(logs.size(), logged);
    // A member who may not talk cannot move it.
    classroom.tools().micControlsEnabled = false;
    Q_EMIT classroom.participantsSynced();
    QVERIFY(!slider->isEnabled());
    classroom.nc = nullptr;
}

// In the microphone-choice mode the class login takes the microphone the record names.
void TestMediaRoom::namedMicrophone_data()
{
    QTest::addColumn<bool>("choiceMode");
    QTest::addColumn<QString>("micName");
    QTest::addColumn<int>("index");
    // Headset is the second name in the list the test supplies, so its index is 1. The other rows
    // expect -1, the index that asks for the default microphone.
    QTest::newRow("named one") << true << "Headset" << 1;
    QTest::newRow("not there: the default") << true << "Webcam" << -1;
    QTest::newRow("no name: the default") << true << "" << -1;
    QTest::newRow("mode off") << false << "Headset" << -1;
}

void TestMediaRoom::namedMicrophone()
{
    QFETCH(bool, choiceMode);
    QFETCH(QString, micName);
    QFETCH(int, index);
    FakeWorld world;
    world.device.autoMicDetectMode = choiceMode;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().microphoneNames = [] {
        return QStringList{QStringLiteral("Built-in"), QStringLiteral("Headset")};
    };
    QList<int> taken;
    // Notes each index asked for. The comparison below is with a list of one entry, so it also
    // shows that the login takes the microphone once.
    media.devices().makeSoundSource = [&taken](int i) {
        taken << i;
        return new FakeSound;
    };
    // The session record must be there before the login signal, because the microphone's name is
    // read from it at that moment.
    classroom.userSessionData = QJsonObject{{QStringLiteral("micName"), micName}};
    Q_EMIT classroom.classConnected();
    QCOMPARE(taken, QList<int>{index});
    QCOMPARE(classroom.microphone, media.devices().microphone());
}

// A swipe on an attendee tile shows it in the main video within the limits: never in a
// playback, only upward in the demonstration mode, otherwise only sideways.
void TestMediaRoom::tileSwipe_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("shown");
    // Each move is 80 pixels along one axis. The same move can be accepted in one mode and refused
    // in another, as with the upward swipe here and in the demonstration.
    QTest::newRow("left") << QPoint(-80, 0) << false << false << true;
    QTest::newRow("right") << QPoint(80, 0) << false << false << true;
    QTest::newRow("up, outside the demonstration") << QPoint(0, -80) << false << false << false;
    QTest::newRow("during a playback") << QPoint(80, 0) << true << false << false;
    QTest::newRow("demonstration: up") << QPoint(0, -80) << false << true << true;
    QTest::newRow("demonstration: down") << QPoint(0, 80) << false << true << false;
    QTest::newRow("demonstration: sideways") << QPoint(80, 0) << false << true << false;
}

void TestMediaRoom::tileSwipe()
{
    QFETCH(QPoint, move);
    QFETCH(bool, playback);
    QFETCH(bool, demo);
    QFETCH(bool, shown);
    FakeWorld world;
    world.nav.isPlayback = playback;
    MemberSignInState account;
    account.demoForAndroidFlag = demo;
    ClassroomController classroom(world.context, world.shell);
    classroom.useMemberAccount(account);
    MediaController media(world.context, world.shell, classroom);
    classroom.allVideoEnabled = true;
    auto *tile = new VideoDisplay;
    tile->userName = QStringLiteral("Ben~2");
    // Announces the tile to the media room, which attaches its handling to it; without this the
    // swipe would be recognised but nobody would act on it.
    Q_EMIT classroom.tileCreated(tile);
    // On a window of its own, so the touch reaches it.
    tile->resize(300, 300);
    tile->show();
    // Touch events are sent to the window on screen, so the test waits until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(tile));
    std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    const QPoint from(150, 150);
    QSignalSpy swipes(TouchGestures::of(tile), &TouchGestures::swipe);
    QTest::touchEvent(tile, touch.get()).press(0, from, tile);
    // The move is made in two steps so that it looks like a finger's path: for the left swipe the
    // touch goes from x 150 to 110 and then to 70.
    QTest::touchEvent(tile, touch.get()).move(0, from + move / 2, tile);
    QTest::touchEvent(tile, touch.get()).move(0, from + move, tile);
    QTest::touchEvent(tile, touch.get()).release(0, from + move, tile);
    // Checked in each row, also where the tile must not be shown. It proves that the gesture was
    // recognised, so a refusal below comes from the limits and not from a missed swipe.
    QCOMPARE(swipes.size(), 1);
    QCOMPARE(classroom.participants().mainVideo() == tile, shown);
    // An accepted swipe has put the tile into the main video. It is taken out before the delete so
    // that the main video does not keep a deleted tile.
    if (classroom.participants().mainVideo())
        classroom.participants().removeMainVideo(false);
    delete tile;
}

// Runs against an nginx-rtmp server started for the test. One connection holds the member's name,
// and the member's own tile then tries to publish under it twice over a second connection. The
// first refusal leads to one class logout with a new entry to follow; the second refusal is
// reported but sets off nothing more.
void TestMediaRoom::badPublishNameReentersOnce()
{
    QString why;
    // Without the server program the test is skipped with the reason that available() wrote into
    // why, and does not fail.
    if (!NginxRtmp::available(&why))
        QSKIP(qPrintable(why));
    NginxRtmp nginx;
    QVERIFY2(nginx.start(&why), qPrintable(why));
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeSoundSource = [](int) { return new FakeSound; };
    media.devices().initMicrophone();

    rtmp::NetConnection holder, nc;
    for (rtmp::NetConnection *c : {&holder, &nc}) {
        // The spy is made before connect(), so the status cannot arrive unseen. Each connection
        // gets its own spy and has to report within ten seconds.
        QSignalSpy up(c, &rtmp::NetConnection::netStatus);
        c->connect(nginx.url(QStringLiteral("live")));
        QVERIFY(up.wait(10000));
    }
    // Someone publishes the member's name already.
    rtmp::NetStream taken(&holder);
    QSignalSpy takenStatus(&taken, &rtmp::NetStream::netStatus);
    taken.publish(QStringLiteral("ann~7"));
    // The holder's publish must have been answered before the member tries; otherwise the two
    // would race for the name and the refusal might hit the holder.
    QVERIFY(takenStatus.wait(10000));

    // The spy stores signal arguments as QVariants, which needs the pointer type registered with
    // the meta type system.
    qRegisterMetaType<VideoDisplay *>();
    QSignalSpy status(&media, &MediaController::streamStatus);
    for (int round = 0; round < 2; ++round) {
        auto *tile = new VideoDisplay;
        tile->nc = &nc;
        tile->userName = tile->publishName = QStringLiteral("ann~7");
        // Marks the tile as the member's own, which publishes, as opposed to one that plays
        // another member's stream.
        tile->isSender = true;
        Q_EMIT classroom.tileCreated(tile);
        tile->connect();
        QVERIFY(TileStream::streamOf(tile));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(status.begin(), status.end(),
                                             [tile](const QList<QVariant> &s) {
                                                 return s.at(0).value<VideoDisplay *>() == tile &&
                                                        s.at(1).toString() == u"NetStream.Publish.BadName";
                                             }),
                                 10000);
        tile->close();
        delete tile;
    }
    // One re-entry: the class logout of source 6, then the reconnect a second later.
    QCOMPARE(classroom.logoutCount, 1);
    QVERIFY(classroom.unplugLoginRetry);
    QVERIFY(!media.tileStreams().badPublishNameRetry);
    QVERIFY(classroom.addReconnectLogoutFlag);
}

// The size is compared with the default window of 158 by 135, and one side being large is enough.
// 800/158 is just above 5, 640/158 above 4, 406/135 above 3 and 317/158 above 2. The quality is 55
// times a factor that falls with the size: 0.75, 0.8, 0.85, 0.9 and 1.
void TestMediaRoom::retuneTable_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("fps");
    QTest::addColumn<double>("quality");
    QTest::addColumn<int>("cameraQuality"); // handed over as a whole number
    // The camera gets the whole part and no rounding: 41.25 becomes 41, and 49.5 further down
    // becomes 49.
    QTest::newRow("800 by 100, width above five times") << 800 << 100 << 3.0 << 41.25 << 41;
    QTest::newRow("four times") << 640 << 100 << 3.0 << 44.0 << 44;
    QTest::newRow("height three times") << 100 << 406 << 4.0 << 46.75 << 46;
    QTest::newRow("twice") << 317 << 135 << 5.0 << 49.5 << 49;
    QTest::newRow("default window") << 158 << 135 << 6.0 << 55.0 << 55;
}

void TestMediaRoom::retuneTable()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, fps);
    QFETCH(double, quality);
    QFETCH(int, cameraQuality);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().initCamera();
    // The name that marks a message as meant for this member; it is compared with the last
    // argument of the calls below.
    classroom.loggedInSuccessUserName = QStringLiteral("ann~7");
    // A window-size message for the member itself retunes the camera; one from itself is ignored.
    media.mainVideo().updateVideoWinSizeFromSrvr(QStringLiteral("ann~7"), width, height,
                                                 QStringLiteral("ann~7"));
    // The first argument is the sender. Here it equals the member addressed, so the frame rate
    // stays at its starting value of 6.
    QCOMPARE(classroom.sendVideoFPS, 6.0);
    media.mainVideo().updateVideoWinSizeFromSrvr(QStringLiteral("tom~1"), width, height,
                                                 QStringLiteral("ann~7"));
    QCOMPARE(classroom.sendVideoFPS, fps);
    QCOMPARE(classroom.videoQuality, quality);
    QCOMPARE(media.devices().camera()->fps(), int(fps));
    QCOMPARE(media.devices().camera()->quality(), cameraQuality);
    QCOMPARE(media.devices().camera()->width(), width);
    QCOMPARE(media.devices().camera()->height(), height);
    media.mainVideo().resetVideoWinSizeFromSrvr(QStringLiteral("tom~1"));
    // The reset has a size of its own: 640 wide with quality 55, whereas a message asking for 640
    // would give quality 44 by the table above.
    QCOMPARE(media.devices().camera()->width(), 640);
    QCOMPARE(media.devices().camera()->quality(), 55);
}

// One measured figure of 700 is turned into eight bars. The list keeps the seven newest, and the
// participant's record must hold the same list as the map.
void TestMediaRoom::bandwidthBars()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto user = std::make_shared<User>();
    user->name = QStringLiteral("ann~7");
    classroom.vidConfUsers << user;
    // Stored under the participant's name, which is what links the figure to the record in
    // vidConfUsers.
    media.talkTime().userBWMap.insert(QStringLiteral("ann~7"), 700);
    for (int i = 0; i < 8; ++i)
        media.talkTime().addBWBar();
    const QList<double> bars = media.talkTime().userBWBarMap.value(QStringLiteral("ann~7"));
    QCOMPARE(bars.size(), 7); // the eighth pushed out the first
    // The bars vary around the measured 700, so the test accepts a range of 50 to either side and
    // not one fixed value.
    for (double b : bars)
        QVERIFY2(b >= 650 && b <= 750, qPrintable(QString::number(b)));
    QCOMPARE(user->bw, bars);
    QVERIFY(!media.talkTime().bwDispTimer->isActive()); // made, never started in a live class
}

void TestMediaRoom::staffCallbacks_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("gainAfter");
    QTest::addColumn<int>("micVolumeAfter");
    QTest::addColumn<QString>("log");
    // The test starts at gain 90 and volume 4. 90 plus 20 is 110, which is capped at 100, and the
    // log shows the capped value.
    QTest::newRow("gain step capped at 100") << "increase" << 20.0 << 100.0 << 4 << "Mic Gain|100 from tom~1";
    // 90 minus 95 is -5. A step that ends at 0 or below is set to 20, so a step cannot silence the
    // member.
    QTest::newRow("gain step to 0 or below gives 20")
        << "increase" << -95.0 << 20.0 << 4 << "Mic Gain|20 from tom~1";
    // The slider takes the whole part, 7, while the log keeps the 7.9 as it was sent. The gain
    // stays at 90, as the server sends gains in calls of their own.
    QTest::newRow("server volume moves the slider only")
        << "volume" << 7.9 << 90.0 << 7 << "Mic Vol|7.9 from tom~1";
    // Unlike a step, a gain set directly to 0 stays 0 and silences the microphone.
    QTest::newRow("gain 0 silences") << "gain" << 0.0 << 0.0 << 4 << "Mic Gain|0 from tom~1";
}

void TestMediaRoom::staffCallbacks()
{
    QFETCH(QString, call);
    QFETCH(double, value);
    QFETCH(double, gainAfter);
    QFETCH(int, micVolumeAfter);
    QFETCH(QString, log);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeSoundSource = [](int) { return new FakeSound; };
    media.devices().initMicrophone();
    // Both starting values differ from what the rows expect to change, so a call that changes the
    // wrong one of the two shows up.
    media.devices().microphone()->setGain(90);
    classroom.micVolume = 4;
    QSignalSpy logs(&classroom, &ClassroomController::sessionLogged);
    const QString sender = QStringLiteral("tom~1");
    if (call == u"increase")
        media.volumes().setMicGainIncreaseFromSrvr(value, sender);
    else if (call == u"volume")
        media.volumes().setMicVolFromSrvr(value, sender);
    else
        media.volumes().setMicGainFromSrvr(value, sender);
    QCOMPARE(media.devices().microphone()->gain(), gainAfter);
    QCOMPARE(classroom.micVolume, micVolumeAfter);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first().at(0).toString() + u'|' + logs.first().at(1).toString(), log);
    // The record reports the current values, the marks untouched ("-1" before any server mark).
    const rtmp::AmfValue record = media.volumes().microphoneData(MediaVolumes::MUTE);
    QCOMPARE(record.member("type").toInt(), 2);
    QCOMPARE(record.member("mute").toString(), QStringLiteral("-1"));
    QCOMPARE(record.member("gain").toDouble(), gainAfter);
    QCOMPARE(record.member("vol").toDouble(), double(micVolumeAfter));
    // A server gain above 0 keeps it as the member's setting (the user update); 0 does not.
    QCOMPARE(world.shell.calls.contains(QStringLiteral("send")), call != u"volume" && gainAfter > 0);
}

// Follows the pieces through a session: ten minutes before, three minutes before, start and end.
// The three-minute call also stops the piece before it and loads the start piece ahead, and the
// start then uses that very player.
void TestMediaRoom::sessionMusic()
{
    FakeWorld world;
    // The host name becomes part of each piece's URL. The checks look at the player's source,
    // identity and state, so no sound has to arrive from there.
    world.startup.webHostName = QStringLiteral("127.0.0.1:1");
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    // Without music wanted nothing plays and the start piece leaves the presenter video alone.
    classroom.enableMainVideoFlag = true;
    media.music().playSessionStartNowMusic();
    QVERIFY(!media.music().sessionStartNowMusicPlayed && !media.music().sessionStartNowChannel);
    QVERIFY(classroom.enableMainVideoFlag);

    classroom.isPlayMusic = true;
    media.music().playSessionStart10MinMusic();
    QVERIFY(media.music().sessionStart10MinChannel);
    QCOMPARE(media.music().sessionStart10MinChannel->source(),
             QUrl(QStringLiteral("http://127.0.0.1:1/kavant/assets/sessionStart10Min.mp3")));
    // Remembered so that the repeated call below can be seen to keep the same player and not start
    // the piece a second time.
    QMediaPlayer *ten = media.music().sessionStart10MinChannel;
    media.music().playSessionStart10MinMusic(); // once per run
    QCOMPARE(media.music().sessionStart10MinChannel, ten);
    media.music().playSessionStart3MinMusic();
    QCOMPARE(ten->playbackState(), QMediaPlayer::StoppedState);
    // After the three-minute call the start piece already has a player, although it has not been
    // played yet.
    QMediaPlayer *ahead = media.music().sessionStartNowSound;
    QVERIFY(ahead);
    QCOMPARE(ahead->source().path(), QStringLiteral("/kavant/assets/sessionStartNow.mp3"));
    media.music().playSessionStartNowMusic();
    QCOMPARE(media.music().sessionStartNowChannel, ahead); // the sound loaded ahead, not loaded again
    QVERIFY(media.music().sessionStartNowMusicPlayed);
    media.music().playSessionEndMusic();
    QVERIFY(media.music().sessionEndMusicPlayed);
    media.music().stopSessionMusic();
    // The start piece is stopped along with the rest, even though the end piece was the last to be
    // asked for.
    QCOMPARE(ahead->playbackState(), QMediaPlayer::StoppedState);
}

// Clicks the button twice and compares three things after each click: the classroom's flag,
// whether the host's tile receives video, and the button's image. The flag runs against its name,
// as true means switched off; iconAddVideo is the image while the video is on and iconDeleteVideo
// the one while it is off.
void TestMediaRoom::presenterVideoButton()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto own = std::make_shared<User>();
    own->role = K::ROLE_ADMIN;
    classroom.loggedUser = own;
    // A plain QObject is enough as the connection, since this tile is not announced to the media
    // room and so needs no stream.
    QObject connection;
    auto *host = new VideoDisplay;
    host->nc = &connection;
    host->userName = QStringLiteral("Tom~1");
    host->isPresenter = host->hasCamera = true;
    host->connect();
    classroom.presenterVideo = host;
    auto *button =
        classroom.participants().participantPanel()->findChild<QPushButton *>(QStringLiteral("btnShowPresenterVideo"));
    QVERIFY(button);
    QCOMPARE(button->property("image").toString(), QStringLiteral("iconAddVideo"));
    button->click(); // off
    QVERIFY(classroom.enableMainVideoFlag);
    QVERIFY(!host->isReceivingVideo());
    QCOMPARE(button->property("image").toString(), QStringLiteral("iconDeleteVideo"));
    button->click(); // and on again
    QVERIFY(!classroom.enableMainVideoFlag);
    QVERIFY(host->isReceivingVideo());
    QCOMPARE(button->property("image").toString(), QStringLiteral("iconAddVideo"));
    // The classroom keeps a bare pointer to the presenter's tile, so it is cleared before the tile
    // is deleted.
    classroom.presenterVideo = nullptr;
    delete host;
}

// The same click is made twice, before and after attendee video is allowed, so the setting is the
// one difference between being ignored and being shown. A tile shown in the main video leaves the
// strip.
void TestMediaRoom::tapShowsTileInMainVideo()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto *tile = new VideoDisplay;
    tile->userName = QStringLiteral("Ben~2");
    Q_EMIT classroom.tileCreated(tile);
    classroom.participants().tileWebconf()->addTile(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QVERIFY(!classroom.participants().mainVideo()); // without attendee video the main video is the presenter's
    classroom.allVideoEnabled = true;
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(classroom.participants().mainVideo(), tile);
    QCOMPARE(classroom.participants().tileWebconf()->count(), 0);
}

// Feeds shared objects by hand with the events a server would send, and then calls the sync
// handlers that read them into the maps. Bandwidth comes first, then the microphone records, where
// the type decides which of the fields is used.
void TestMediaRoom::userStatusObjects()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto ann = std::make_shared<User>();
    ann->name = QStringLiteral("ann~7");
    classroom.vidConfUsers << ann;
    // Makes an object that believes it is joined: the sender throws outgoing messages away, and
    // the UseSuccess event with version 1 stands for the server's answer.
    const auto joined = [](const QString &name) {
        auto so = std::make_unique<rtmp::SharedObject>(name);
        so->setSender([](const rtmp::SharedObjectMessage &) {});
        so->join();
        so->handleMessage({name, 1, false, {{rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}}}});
        return so;
    };
    // Sends one changed slot. The versions passed in go up from 2, following the 1 used for
    // joining.
    const auto set = [](rtmp::SharedObject &so, const QString &slot, const rtmp::AmfValue &v, int version) {
        so.handleMessage(
            {so.name(), quint32(version), false, {{rtmp::SharedObjectEvent::Change, slot, v, {}}}});
    };
    // Bandwidth: the first figure of a name stays.
    auto bw = joined(QStringLiteral("bw_so"));
    // The handler takes no argument and reads the object through this pointer, so it must be set
    // before the call.
    classroom.bw_so = bw.get();
    set(*bw, QStringLiteral("ann~7"), rtmp::AmfValue(700.0), 2);
    media.talkTime().bwSyncHandler();
    set(*bw, QStringLiteral("ann~7"), rtmp::AmfValue(90.0), 3);
    set(*bw, QStringLiteral("ben~8"), rtmp::AmfValue(QStringLiteral("fast")), 4); // no number
    media.talkTime().bwSyncHandler();
    // The later 90 has not replaced the 700, and the text sent for ben~8 has not become an entry:
    // the map holds exactly the one pair.
    QCOMPARE(media.talkTime().userBWMap, (QHash<QString, double>{{QStringLiteral("ann~7"), 700.0}}));
    classroom.bw_so = nullptr;

    // Microphone records: every slot by its type, also without a participant record.
    auto mic = joined(QStringLiteral("mic_vol_so"));
    classroom.mic_vol_so = mic.get();
    // Fills all fields whatever the type, so a handler that ignored the type would store values
    // that the checks below do not expect.
    const auto record = [](int type, double vol, const QString &mute, const QString &boost) {
        return rtmp::AmfValue::object({{QStringLiteral("type"), rtmp::AmfValue::integer(type)},
                                       {QStringLiteral("vol"), rtmp::AmfValue(vol)},
                                       {QStringLiteral("mute"), rtmp::AmfValue(mute)},
                                       {QStringLiteral("boost"), rtmp::AmfValue(boost)},
                                       {QStringLiteral("gain"), rtmp::AmfValue(60.0)}});
    };
    set(*mic, QStringLiteral("ann~7"), record(1, 4, QStringLiteral("-1"), QStringLiteral("-1")), 2);
    set(*mic, QStringLiteral("ben~8"), record(2, 9, QStringLiteral("1"), QStringLiteral("0")), 3);
    set(*mic, QStringLiteral("cat~9"), record(7, 9, QStringLiteral("1"), QStringLiteral("1")),
        4); // unknown type
    // One pass over three slots: type 1 stores ann's volume, type 2 stores ben's mute mark
    // although he has no participant record, and type 7 stores nothing.
    media.volumes().micVolSyncHandler();
    QCOMPARE(ann->micVol, 4.0);
    QCOMPARE(media.volumes().userMicVolMap.value(QStringLiteral("ann~7")), 4.0);
    QCOMPARE(media.volumes().userMicMuteMap.value(QStringLiteral("ben~8")), QStringLiteral("1"));
    // ben's record did carry a volume of 9, but with type 2 that field is not read.
    QVERIFY(!media.volumes().userMicVolMap.contains(QStringLiteral("ben~8")));
    QVERIFY(!media.volumes().userMicBoostMap.contains(QStringLiteral("cat~9")));
    // One changed slot: all are read again.
    media.volumes().userMicVolMap.clear();
    set(*mic, QStringLiteral("ben~8"), record(3, 9, QStringLiteral("1"), QStringLiteral("1")), 5);
    media.volumes().micVolSyncHandler();
    QCOMPARE(media.volumes().userMicVolMap.value(QStringLiteral("ann~7")), 4.0);
    QCOMPARE(media.volumes().userMicBoostMap.value(QStringLiteral("ben~8")), QStringLiteral("1"));
    classroom.mic_vol_so = nullptr;
}

// The token names a tile and says "1" for shown or "0" for not shown. Taking it from a tile that
// is not in the main video just stops that tile's picture. Giving it puts the tile into the main
// video, makes it the presenter's and switches the presenter video on. A name without a tile
// changes nothing.
void TestMediaRoom::videoToken()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    QObject connection;
    const auto tile = [&](const QString &name) {
        auto *t = new VideoDisplay;
        t->nc = &connection;
        t->userName = name;
        t->hasCamera = true;
        t->connect();
        classroom.participants().tileWebconf()->addTile(t);
        return t;
    };
    VideoDisplay *first = tile(QStringLiteral("Host~1"));
    VideoDisplay *second = tile(QStringLiteral("CoHost~2"));
    media.mainVideo().setVideoTokenFromSrvr(QStringLiteral("CoHost~2"),
                                            QStringLiteral("0")); // not on show: video stops
    QVERIFY(!second->isReceivingVideo());
    QVERIFY(!classroom.participants().mainVideo());
    media.mainVideo().setVideoTokenFromSrvr(QStringLiteral("Host~1"), QStringLiteral("1"));
    QCOMPARE(classroom.participants().mainVideo(), first);
    QCOMPARE(classroom.presenterVideo, first);
    QVERIFY(!classroom.enableMainVideoFlag); // switched on
    QVERIFY(first->isReceivingVideo());
    media.mainVideo().setVideoTokenFromSrvr(QStringLiteral("Nobody~9"),
                                            QStringLiteral("1")); // no tile: nothing
    QCOMPARE(classroom.participants().mainVideo(), first);
    classroom.presenterVideo = nullptr;
}

// Breaks the presenter's stream on purpose. The tile stops at once and the classroom forgets its
// presenter, then about a second later the same tile connects again with a new stream and is the
// presenter as before.
void TestMediaRoom::presenterReconnects()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    rtmp::NetConnection nc; // never connected: the streams wait for it
    auto *host = new VideoDisplay;
    host->nc = &nc;
    host->userName = QStringLiteral("Tom~1");
    host->isPresenter = host->hasCamera = true;
    // Announced before connect(), so that the media room can attach a stream when the tile
    // connects; the check below relies on it.
    Q_EMIT classroom.tileCreated(host);
    host->connect();
    classroom.participants().showMainVideo(host, false);
    classroom.presenterVideo = host;
    QVERIFY(TileStream::streamOf(host));
    classroom.nc = &nc;
    classroom.participants().reconnectPresenterNetStream();
    QVERIFY(!classroom.presenterVideo);
    QVERIFY(!host->isStreaming());
    // A second later the tile connects again and comes back as the shown presenter.
    QTRY_COMPARE_WITH_TIMEOUT(classroom.presenterVideo, host, 5000);
    QVERIFY(host->isStreaming());
    QVERIFY(TileStream::streamOf(host));
    QCOMPARE(classroom.participants().mainVideo(), host);
    classroom.participants().reconnectPresenterNetStream();
    classroom.participants().reconnectPresenterNetStream(); // without a presenter: nothing
    classroom.nc = nullptr;
    classroom.participants().removeMainVideo(false);
}

// A webcast student starts with the presenter video off; the server's "started" answer and the
// start piece of music switch it on again.
void TestMediaRoom::webinarStartShowsPresenter_data()
{
    QTest::addColumn<QString>("cue");
    QTest::newRow("getWebinarStart answers true") << "answer";
    QTest::newRow("start-now music") << "music";
}

// Brings a webcast student into the state after the class login, with the host on show but without
// a picture, and then gives one of the two cues. Both must switch the picture on without changing
// which tile is shown.
void TestMediaRoom::webinarStartShowsPresenter()
{
    QFETCH(QString, cue);
    FakeWorld world;
    world.startup.webHostName = QStringLiteral("127.0.0.1:1");
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    classroom.loginRole = K::ROLE_STUDENT;
    classroom.roomType = K::ROOM_TYPE_WEBCAST4;
    // Needed for the music row, because without music wanted the start piece leaves the presenter
    // video alone.
    classroom.isPlayMusic = true;
    // The class login switches the presenter video off for a webcast student.
    classroom.enableMainVideoFlag = false;
    classroom.moderation().enableMainVideo(false);
    QVERIFY(classroom.enableMainVideoFlag);
    rtmp::NetConnection nc;
    auto *host = new VideoDisplay;
    host->nc = &nc;
    host->userName = QStringLiteral("Tom~1");
    host->isPresenter = host->hasCamera = true;
    Q_EMIT classroom.tileCreated(host);
    host->connect();
    classroom.presenterVideo = host;
    classroom.participants().tileWebconf()->addTile(host);
    classroom.participants().showMainVideo(host, false);
    // Being shown in the main video does not start the picture while the flag says off; that makes
    // the change after the cue visible.
    QVERIFY(!host->isReceivingVideo());
    if (cue == u"answer")
        classroom.setUp().getWebinarStartCallResult(true);
    else
        media.music().playSessionStartNowMusic();
    QVERIFY(!classroom.enableMainVideoFlag);
    QVERIFY(host->isReceivingVideo());
    QCOMPARE(classroom.participants().mainVideo(), host);
    classroom.presenterVideo = nullptr;
    delete host;
}

// With several webcast hosts a token change shows the new holder and gives the one shown before
// back to the strip with its stream.
void TestMediaRoom::tokenChangeKeepsPreviousHost()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    // With this mode on, the host who loses the main video goes back to the strip with the stream
    // still open.
    classroom.multiHostMode = true;
    classroom.loginRole = K::ROLE_STUDENT;
    rtmp::NetConnection nc; // never connected: the streams wait for it
    const auto tile = [&](const QString &name) {
        auto *t = new VideoDisplay;
        t->nc = &nc;
        t->userName = t->displayName = name;
        t->hasCamera = true;
        Q_EMIT classroom.tileCreated(t);
        t->connect();
        classroom.participants().tileWebconf()->addTile(t);
        return t;
    };
    // A QPointer turns null when its tile is deleted, so the test can tell a tile that was kept
    // from one that was thrown away.
    QPointer<VideoDisplay> host = tile(QStringLiteral("Host~1"));
    QPointer<VideoDisplay> cohost = tile(QStringLiteral("CoHost~2"));
    media.mainVideo().setVideoTokenFromSrvr(QStringLiteral("Host~1"), QStringLiteral("1"));
    QCOMPARE(classroom.participants().mainVideo(), host.data());
    media.mainVideo().setVideoTokenFromSrvr(QStringLiteral("CoHost~2"), QStringLiteral("1"));
    QCOMPARE(classroom.participants().mainVideo(), cohost.data());
    QCOMPARE(classroom.presenterVideo, cohost.data());
    // Carries out deletions that were put off with deleteLater(). Without this a tile already
    // marked for deletion would still look alive in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(host);
    QCOMPARE(classroom.participants().tileWebconf()->tile(QStringLiteral("Host~1")), host.data());
    // A widget counts as not visible as long as its window is not shown, so hidden is a fault only
    // when the window itself is on screen.
    QVERIFY(host->isVisible() || !host->window()->isVisible());
    QVERIFY(host->isStreaming());
    QVERIFY(TileStream::streamOf(host));
    // And back: the co-host returns to the strip the same way.
    media.mainVideo().setVideoTokenFromSrvr(QStringLiteral("Host~1"), QStringLiteral("1"));
    QCOMPARE(classroom.participants().mainVideo(), host.data());
    QCOMPARE(classroom.participants().tileWebconf()->tile(QStringLiteral("CoHost~2")), cohost.data());
    QVERIFY(TileStream::streamOf(cohost));
    classroom.presenterVideo = nullptr;
}

// A student with the presenter video off taps an attendee into the main video: that tile shows
// its picture, the presenter's stays off.
void TestMediaRoom::tappedTileShowsWithPresenterVideoOff()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    // Role and attendee video together allow the tap: a student may bring an attendee into the
    // main video when attendee video is on.
    classroom.loginRole = K::ROLE_STUDENT;
    classroom.allVideoEnabled = true;
    QObject connection;
    const auto tile = [&](const QString &name, bool presenter) {
        auto *t = new VideoDisplay;
        t->nc = &connection;
        t->userName = t->displayName = name;
        t->hasCamera = true;
        t->isPresenter = presenter;
        Q_EMIT classroom.tileCreated(t);
        t->connect();
        return t;
    };
    VideoDisplay *host = tile(QStringLiteral("Tom~1"), true);
    VideoDisplay *ben = tile(QStringLiteral("Ben~2"), false);
    classroom.participants().tileWebconf()->addTile(ben);
    classroom.participants().showMainVideo(host, false);
    classroom.presenterVideo = host;
    // Set to false, meaning on, so that the call below turns the presenter video off and not on.
    classroom.enableMainVideoFlag = false;
    classroom.moderation().enableMainVideo(false); // off
    QVERIFY(!host->isReceivingVideo());
    QTest::mouseClick(ben, Qt::LeftButton);
    QCOMPARE(classroom.participants().mainVideo(), ben);
    QVERIFY(ben->isReceivingVideo());
    // The flag governs the presenter's tile alone: the attendee gets a picture while the host's
    // stays off.
    QVERIFY(!host->isReceivingVideo());
    // Tapped again while shown: still its picture.
    classroom.participants().showMainVideo(ben, true);
    QVERIFY(ben->isReceivingVideo());
    classroom.presenterVideo = nullptr;
    delete host;
}

// The class set-up's window-size answer retunes the camera as the server's message would.
void TestMediaRoom::windowSizeReplyRetunesCamera_data()
{
    QTest::addColumn<QString>("reply");
    // The reply reads width|height. 640/158 is just above 4, which gives 3 frames and quality 44;
    // 320/158 is just above 2, which gives 5 frames and quality 49, the whole part of 49.5.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("quality");
    QTest::newRow("640 by 480, four times") << "640|480" << QSize(640, 480) << 3 << 44;
    QTest::newRow("320 by 240, twice") << "320|240" << QSize(320, 240) << 5 << 49;
    QTest::newRow("default window") << "158|135" << QSize(158, 135) << 6 << 55;
    // The untouched camera has quality 85, while a reply with the default size would set 55. The
    // quality therefore shows that an unusable reply causes no retune at all, though size and
    // frame rate look the same.
    QTest::newRow("empty: unchanged") << "" << QSize(158, 135) << 6 << 85;
    QTest::newRow("no numbers: unchanged") << "wide|tall" << QSize(158, 135) << 6 << 85;
}

void TestMediaRoom::windowSizeReplyRetunesCamera()
{
    QFETCH(QString, reply);
    QFETCH(QSize, size);
    QFETCH(int, fps);
    QFETCH(int, quality);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeFrameSource = [] { return static_cast<FrameSource *>(new SyntheticCamera); };
    media.devices().initCamera();
    // The reply names no member; it is meant for the one signed in under this name.
    classroom.loggedInSuccessUserName = QStringLiteral("ann~7");
    classroom.setUp().videoWinSizeCallResult(reply);
    QCOMPARE(QSize(media.devices().camera()->width(), media.devices().camera()->height()), size);
    QCOMPARE(media.devices().camera()->fps(), fps);
    QCOMPARE(media.devices().camera()->quality(), quality);
}

// With attendee video the set-up's window-size answer leaves the presenter in the main video
// and the member's own tile in the strip; a consultant's enlarged window for the member, from
// the server, does bring that tile into the main video.
void TestMediaRoom::windowSizeReplyKeepsPresenter()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeFrameSource = [] { return static_cast<FrameSource *>(new SyntheticCamera); };
    media.devices().initCamera();
    classroom.loginRole = K::ROLE_STUDENT;
    classroom.allVideoEnabled = true;
    // Equal to the name of the tile called own below, which is how a window size meant for the
    // member finds that tile.
    classroom.loggedInSuccessUserName = QStringLiteral("ann~7");
    QObject connection;
    const auto tile = [&](const QString &name, bool presenter) {
        auto *t = new VideoDisplay;
        t->nc = &connection;
        t->userName = t->displayName = name;
        t->hasCamera = true;
        t->isPresenter = presenter;
        Q_EMIT classroom.tileCreated(t);
        t->connect();
        return t;
    };
    VideoDisplay *host = tile(QStringLiteral("Tom~1"), true);
    VideoDisplay *own = tile(QStringLiteral("ann~7"), false);
    classroom.participants().tileWebconf()->addTile(own);
    classroom.participants().showMainVideo(host, false);
    classroom.presenterVideo = host;

    classroom.setUp().videoWinSizeCallResult(QStringLiteral("320|240"));
    // The camera follows the reply, and the checks after it show that the tiles do not move: the
    // host stays in the main video and the member's tile in the strip.
    QCOMPARE(media.devices().camera()->width(), 320);
    QCOMPARE(classroom.participants().mainVideo(), host);
    QCOMPARE(classroom.presenterVideo, host);
    QCOMPARE(classroom.participants().tileWebconf()->tile(QStringLiteral("ann~7")), own);

    // The same kind of size change, but sent by another member through the server. Now the
    // member's own tile moves into the main video besides the camera being retuned.
    media.mainVideo().updateVideoWinSizeFromSrvr(QStringLiteral("Tom~1"), 480, 360, QStringLiteral("ann~7"));
    QCOMPARE(media.devices().camera()->width(), 480);
    QCOMPARE(classroom.participants().mainVideo(), own);
    classroom.presenterVideo = nullptr;
    delete host;
}

// Unpending gives the device back its silence level 0 and the gain pending took, so the
// member's voice is detected again without touching the microphone.
void TestMediaRoom::unpendingOpensMicrophone()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto *sound = new FakeSound;
    media.devices().makeSoundSource = [sound](int) { return sound; };
    media.devices().initMicrophone();
    classroom.loginRole = K::ROLE_STUDENT;
    rtmp::NetConnection nc;
    classroom.nc = &nc;
    // Two different gains, so the checks can tell which was used: unpending goes back to the
    // member's 70, a later unmute to the staff's 60.
    classroom.oldMicGain = 60; // the staff's gain
    classroom.micGain = 70;    // the member's own, from the slider
    media.devices().applyMicrophoneState();
    classroom.setUp().classPending();
    // Pending closes the microphone twice over, with the silence level at its top and the gain at
    // 0. Undoing just one of the two would leave the member unheard.
    QCOMPARE(media.devices().microphone()->silenceLevel(), 100.0);
    QCOMPARE(media.devices().microphone()->gain(), 0.0);
    classroom.setUp().classUnPending();
    QCOMPARE(media.devices().microphone()->silenceLevel(), 0.0);
    QCOMPARE(media.devices().microphone()->gain(), 70.0);
    QVERIFY(!classroom.isMute);
    QSignalSpy activity(media.devices().microphone(), &MediaMicrophone::activity);
    // A silent block first and then one at level 40, so the microphone has to notice the voice
    // starting after quiet.
    sound->speak(0);
    sound->speak(40);
    QVERIFY(media.devices().microphone()->isActive());
    // A later mute and unmute goes back to the staff's gain.
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    classroom.setUp().muteMicrophoneFromBtn(QStringLiteral("7"));
    QCOMPARE(media.devices().microphone()->gain(), 60.0);
    classroom.nc = nullptr;
}

// The microphone comes with the class page, so the class login finds it; the record may name
// another.
void TestMediaRoom::microphoneWithClassPage()
{
    FakeWorld world;
    world.device.autoMicDetectMode = true;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().microphoneNames = [] {
        return QStringList{QStringLiteral("Built-in"), QStringLiteral("Headset")};
    };
    QList<int> taken;
    media.devices().makeSoundSource = [&taken](int i) {
        taken << i;
        return new FakeSound;
    };
    // The class page takes the default microphone at once, before any session record could name
    // another.
    Q_EMIT classroom.classPrepared();
    QCOMPARE(taken, QList<int>{-1});
    QCOMPARE(classroom.microphone, media.devices().microphone());
    classroom.userSessionData = QJsonObject{{QStringLiteral("micName"), QStringLiteral("Headset")}};
    // The record names the second microphone of the list, so index 1 is taken in place of the
    // default.
    Q_EMIT classroom.sessionRecordApplied();
    QCOMPARE(taken, (QList<int>{-1, 1}));
    // A login that finds a microphone keeps it, so no third index is added. In namedMicrophone()
    // there is none yet, and there the login itself takes one.
    Q_EMIT classroom.classConnected(); // kept
    QCOMPARE(taken, (QList<int>{-1, 1}));
    QCOMPARE(classroom.microphone, media.devices().microphone());
}

// Fills four maps by hand and logs out: the two volume maps are emptied, the mute and boost marks
// are kept.
void TestMediaRoom::classResetEmptiesVolumeMaps()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.volumes().userMicVolMap.insert(QStringLiteral("ann~7"), 4);
    media.volumes().userSpkrVolMap.insert(QStringLiteral("ann~7"), 6);
    media.volumes().userMicMuteMap.insert(QStringLiteral("ann~7"), QStringLiteral("1"));
    media.volumes().userMicBoostMap.insert(QStringLiteral("ann~7"), QStringLiteral("0"));
    classroom.classLogout().logout(1);
    QVERIFY(media.volumes().userMicVolMap.isEmpty());
    QVERIFY(media.volumes().userSpkrVolMap.isEmpty());
    // The mute and boost marks stay into the next class.
    QCOMPARE(media.volumes().userMicMuteMap.value(QStringLiteral("ann~7")), QStringLiteral("1"));
    QCOMPARE(media.volumes().userMicBoostMap.value(QStringLiteral("ann~7")), QStringLiteral("0"));
}

// The class left, the talk count stops growing while the member goes on talking.
void TestMediaRoom::logoutStopsTalkSampling()
{
    QString why;
    if (!NginxRtmp::available(&why))
        QSKIP(qPrintable(why));
    NginxRtmp nginx;
    QVERIFY2(nginx.start(&why), qPrintable(why));
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto *sound = new FakeSound;
    media.devices().makeSoundSource = [sound](int) { return sound; };
    media.devices().initMicrophone();
    auto *nc = new rtmp::NetConnection;
    QSignalSpy up(nc, &rtmp::NetConnection::netStatus);
    nc->connect(nginx.url(QStringLiteral("live")));
    QVERIFY(up.wait(10000));
    // Sampling is tested over a connection that is up. It starts when the participants are
    // synchronized with talking allowed, which the next two lines bring about.
    classroom.nc = nc;
    classroom.allowedToTalk = true;
    Q_EMIT classroom.participantsSynced();
    QVERIFY(media.devices().micActLevelTimer->isActive());
    QTimer talk;
    // Speaks at level 50 every 20 ms without a break, also after the logout. The sound source is
    // the context object, so the connection ends by itself if the source is deleted.
    QObject::connect(&talk, &QTimer::timeout, sound, [sound] { sound->speak(50); });
    talk.start(20);
    // At least two counted samples prove that sampling works, so the unchanged count after the
    // logout means something.
    QTRY_VERIFY_WITH_TIMEOUT(classroom.timers().microphoneTalkCount >= 2, 5000);
    classroom.classLogout().logout(1);
    QVERIFY(!media.devices().micActLevelTimer->isActive());
    const double counted = classroom.timers().microphoneTalkCount;
    // Long enough for three more samples while the member goes on talking; a timer still running
    // would raise the count.
    QTest::qWait(int(K::DETECT_MIC_ACT_FREQ) * 3);
    QCOMPARE(classroom.timers().microphoneTalkCount, counted);
}

// A microphone's device closing at the class's end, or when another microphone is taken, may run
// the tiles' played sound, which asks the devices for the microphone and feeds its echo
// suppression: what it is handed then must be whole, or nothing.
void TestMediaRoom::microphoneClosesWhole_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("media room ends") << "media";
    QTest::newRow("classroom ends with its media room") << "classroom";
    QTest::newRow("another microphone taken") << "again";
}

// Closes the microphone in three ways and asks for it from inside the closing device. Three
// answers are possible: no microphone, the same one still whole, or a pointer that no longer
// matches it. The first is fine, the second must be able to take played sound, and the third is
// counted as an error.
void TestMediaRoom::microphoneClosesWhole()
{
    QFETCH(QString, end);
    FakeWorld world;
    auto classroom = std::make_unique<ClassroomController>(world.context, world.shell);
    // Deleting the media room first takes it off its parent's list, and otherwise the classroom
    // deletes it as its child. Either way it is deleted once.
    auto *media = new MediaController(world.context, world.shell, *classroom); // the classroom's child
    MemberDevices &devices = media->devices();
    auto *sound = new ClosingSound;
    devices.makeSoundSource = [sound](int) { return sound; };
    devices.initMicrophone();
    // Qt clears a QPointer when the QObject part of its target begins to be destroyed. The hook
    // uses that to see whether the microphone it is handed is still whole.
    QPointer<MediaMicrophone> microphone = devices.microphone();
    microphone->attach(16000); // publishing: the echo suppression is on
    QVERIFY(sound->active);
    // The sample values do not matter here; there just has to be a block for the echo suppression
    // to work on.
    const QByteArray played(640 * 4, '\x10');
    int closes = 0;
    int halfGone = 0;
    sound->onClose = [&] {
        ++closes;
        MediaMicrophone *seen = devices.microphone();
        if (seen && seen != microphone.data())
            ++halfGone; // handed out after its end began: a played block would write into freed memory
        else if (seen)
            seen->farEnd(played, sound);
    };
    if (end == QLatin1String("again")) {
        // The first factory would hand out the source that is just being closed, so another
        // microphone needs a factory that makes a new one.
        devices.makeSoundSource = [](int) { return new FakeSound; };
        devices.initMicrophone();
        QVERIFY(devices.microphone());
        QVERIFY(devices.microphone() != microphone.data());
        QVERIFY(!microphone);
        delete media;
    } else if (end == QLatin1String("media")) {
        delete media;
    }
    // Ends the classroom in each row. In the classroom row this is also what ends the media room
    // and its microphone.
    classroom.reset();
    // Shows that the hook did run, as the next check would otherwise pass without having tested
    // anything.
    QCOMPARE(closes, 1);
    QCOMPARE(halfGone, 0);
}

// Volumes from staff in any AMF number: the slider takes the whole part within 0 to 10; a NaN
// moves nothing, and a NaN gain changes no gain.
void TestMediaRoom::serverVolumesClamped_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("gain");
    // The slider takes whole steps, so 7.9 becomes 7, while the gain keeps the fraction.
    QTest::newRow("7.9") << 7.9 << 7 << 7.9;
    // The limit has to be applied while the value is still a double, since converting a double
    // outside the range of int is undefined in C++. The same holds for the negative and infinite
    // rows.
    QTest::newRow("1e300") << 1e300 << 10 << 100.0;
    QTest::newRow("-1e300") << -1e300 << 0 << 0.0;
    // A NaN compares false with everything, so it passes a plain range check. The expected values
    // are simply the starting ones, volume 4 and gain 90.
    QTest::newRow("NaN") << qQNaN() << 4 << 90.0;
    QTest::newRow("infinity") << qInf() << 10 << 100.0;
}

void TestMediaRoom::serverVolumesClamped()
{
    QFETCH(double, value);
    QFETCH(int, slider);
    QFETCH(double, gain);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    media.devices().makeSoundSource = [](int) { return new FakeSound; };
    media.devices().initMicrophone();
    media.devices().microphone()->setGain(90);
    classroom.micVolume = 4;
    classroom.speakerVolume = 4;
    // As the call table hands them over: the microphone's as a number, the speaker's as text.
    rtmp::ClientCallTable *table = classroom.serverCallTable();
    const QString sender = QStringLiteral("tom~1");
    const auto call = [table, &sender](const char *name, double v) {
        rtmp::AmfValue result;
        // Handled means that the table found a handler under that name, so a mistyped or
        // unregistered name fails the test here.
        return table->invoke(QString::fromLatin1(name), {rtmp::AmfValue(v), rtmp::AmfValue(sender)},
                             &result) == rtmp::ClientCallTable::Outcome::Handled;
    };
    QVERIFY(call("setMicVolFromSrvr", value));
    QVERIFY(call("setSpkrVolFromSrvr", value));
    QCOMPARE(classroom.micVolume, slider);
    QCOMPARE(classroom.speakerVolume, slider);
    QVERIFY(call("setMicGainFromSrvr", value));
    QCOMPARE(media.devices().microphone()->gain(), gain);
}

// Once a class of the run wanted music, a later class without it still plays the pieces.
void TestMediaRoom::musicWantedForTheRun()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    classroom.entry().setLoginData(QStringLiteral(R"({"playMusic":"Y","roomType":"1"})"));
    QVERIFY(classroom.isPlayMusic);
    // A second login into the same classroom: the "N" does not take back what the earlier "Y" has
    // set.
    classroom.entry().setLoginData(QStringLiteral(R"({"playMusic":"N","roomType":"1"})"));
    QVERIFY(classroom.isPlayMusic);
}

// Each record is read by the field its type names: a fixture whose volume, mute and boost all
// differ shows a field read in the place of another.
void TestMediaRoom::volumeRecordsByField_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field"); // the map and the participant record field filled
    QTest::addColumn<QString>("value");
    // The record carries volume 7, mute "1" and boost "0" in each row. The type picks one, and the
    // field column says where it must turn up.
    QTest::newRow("microphone volume") << "mic_vol_so" << 1 << "micVol"
                                       << "7";
    QTest::newRow("microphone mute") << "mic_vol_so" << 2 << "micMute"
                                     << "1";
    QTest::newRow("microphone boost") << "mic_vol_so" << 3 << "micBoost"
                                      << "0";
    // An empty field name matches no key below, so in this row all maps and all record fields must
    // be empty.
    QTest::newRow("microphone, unknown type") << "mic_vol_so" << 9 << ""
                                              << "";
    QTest::newRow("speaker volume") << "spkr_vol_so" << 1 << "spkrVol"
                                    << "7";
    QTest::newRow("speaker mute") << "spkr_vol_so" << 2 << "spkrMute"
                                  << "1";
    // Type 3 means boost for microphones only; the speaker's handler has no use for it and must
    // store nothing.
    QTest::newRow("speaker, boost type ignored") << "spkr_vol_so" << 3 << ""
                                                 << "";
}

// Puts one record into a microphone or speaker object, runs the matching handler, and then looks
// through all five maps and all five record fields, not just the one that should be filled.
void TestMediaRoom::volumeRecordsByField()
{
    QFETCH(QString, object);
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, value);
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    auto ann = std::make_shared<User>();
    ann->name = QStringLiteral("ann~7");
    classroom.vidConfUsers << ann;
    rtmp::SharedObject so(object);
    so.setSender([](const rtmp::SharedObjectMessage &) {});
    so.join();
    so.handleMessage({object, 1, false, {{rtmp::SharedObjectEvent::UseSuccess, {}, {}, {}}}});
    const rtmp::AmfValue record =
        rtmp::AmfValue::object({{QStringLiteral("type"), rtmp::AmfValue::integer(type)},
                                {QStringLiteral("vol"), rtmp::AmfValue(7.0)},
                                {QStringLiteral("mute"), rtmp::AmfValue(QStringLiteral("1"))},
                                {QStringLiteral("boost"), rtmp::AmfValue(QStringLiteral("0"))},
                                {QStringLiteral("gain"), rtmp::AmfValue(60.0)}});
    // The slot carries the participant's name, which is how the handler finds the map entry and
    // the record to fill.
    so.handleMessage({object, 2, false, {{rtmp::SharedObjectEvent::Change, ann->name, record, {}}}});
    const bool mic = object == u"mic_vol_so";
    (mic ? classroom.mic_vol_so : classroom.spkr_vol_so) = &so;
    // Each handler reads its object through the classroom's pointer, set just before and cleared
    // right after, because the object is a local that is destroyed before the classroom.
    mic ? media.volumes().micVolSyncHandler() : media.volumes().spkrVolSyncHandler();
    (mic ? classroom.mic_vol_so : classroom.spkr_vol_so) = nullptr;
    // What each map and record field holds afterwards ("" where nothing was stored).
    const auto number = [](const QHash<QString, double> &map, const QString &name) {
        // Asking contains() first keeps a missing entry apart from a stored 0: value() alone would
        // give 0 for both.
        return map.contains(name) ? QString::number(map.value(name)) : QString();
    };
    const QMap<QString, QString> maps{
        {QStringLiteral("micVol"), number(media.volumes().userMicVolMap, ann->name)},
        {QStringLiteral("micMute"), media.volumes().userMicMuteMap.value(ann->name)},
        {QStringLiteral("micBoost"), media.volumes().userMicBoostMap.value(ann->name)},
        {QStringLiteral("spkrVol"), number(media.volumes().userSpkrVolMap, ann->name)},
        {QStringLiteral("spkrMute"), media.volumes().userSpkrMuteMap.value(ann->name)},
    };
    // The volumes in the record are plain numbers that cannot say "not set", so 0 is read as
    // nothing stored. That works because the fixture's volume is 7.
    const QMap<QString, QString> fields{
        {QStringLiteral("micVol"), ann->micVol != 0 ? QString::number(ann->micVol) : QString()},
        {QStringLiteral("micMute"), ann->micMute},
        {QStringLiteral("micBoost"), ann->micBoost},
        {QStringLiteral("spkrVol"), ann->spkrVol != 0 ? QString::number(ann->spkrVol) : QString()},
        {QStringLiteral("spkrMute"), ann->spkrMute},
    };
    for (auto it = maps.cbegin(); it != maps.cend(); ++it) {
        // The one named field must hold the value and the other four must be empty, so a value
        // stored in the wrong place fails twice: where it is and where it is missing.
        const QString expected = it.key() == field ? value : QString();
        QCOMPARE(it.value(), expected);
        QCOMPARE(fields.value(it.key()), expected);
    }
}

// Creates the application object and runs the slots of the class. The generated .moc file is
// included below because a class with Q_OBJECT that is defined in a source file needs its
// meta-object code in the same file.
QTEST_MAIN(TestMediaRoom)
#include "tst_mediaroom.moc"
