#pragma once

#include "core/util/Callback.h"

#include <QString>

class QJsonObject;

#include <functional>

// What the page model asks of features that are built elsewhere (the classroom media and help,
// the whiteboard, playback, the lesson lists, the ratings, the enter-session card). Each feature
// sets its entries when it is built; an unset entry does nothing (a test sets it to watch).
struct PageNeighbours
{
    // Playback.
    std::function<void()> stopPlayer;
    // ===== playback entries: the recording lookup and the playback reset (the playback feature)
    std::function<void(const QString &fileName)> getPlaybackInfo;
    std::function<void()> resetPlayback;
    // ===== end
    // Class connection: immediate logout, and the logout one second later.
    std::function<void(int source)> logout;
    std::function<void(int source)> logoutKavantSessionWithDelay;
    std::function<void()> processAfterLoadInitSetup;
    std::function<void(double fourTimesSeconds)> updateTalkTime;
    // Classroom media and help.
    std::function<void()> startBandwidthDetect;
    std::function<void()> stopBandwidthDetect;
    std::function<void()> removeAllHelpPopups;
    std::function<void(const Callback &ok)> showFeedbackForm;
    std::function<void()> seeHelpPage;
    std::function<void()> emptyChatList;
    // Whiteboard and material: when set, the whiteboard's switch (it toggles the flag itself).
    std::function<void()> fullScreenWhiteboard;
    std::function<void()> loadMaterialViewer;
    // Whiteboard room connect after a class connect, and the whiteboard's drawing switch.
    std::function<void(const QString &room)> connectWhiteboardComponents;
    std::function<void(bool on)> enableWhiteboard;
    // Shell toggle: when set, the phone's chat/video pane switch (it toggles the flag itself).
    std::function<void()> switchWBChatForPhone;
    // Sign-in and enter session.
    std::function<void(bool demo)> changeLayout;
    std::function<void()> sendFeedbackCallBackFunc;
    std::function<void(int grade)> addGradeChildren;
    std::function<void()> fillSessionIntroData;
    std::function<void()> demoLogService;
    std::function<void()> checkFirstReserve;
    // Lessons and library.
    std::function<void()> setSession1ToMListData;
    std::function<void()> setSessionSpecialDateListData;
    std::function<void()> setStudyPlanDateList;
    std::function<void()> getClassReviewDateList;
    std::function<void()> loadVocabData;
    std::function<void()> oneOnMNowFirstReserve;
    std::function<void()> sendZestraSessionReseveDataForImage;
    // Playback entries: a recording of the class review, and one of the video library, by its
    // file name. Unset, the lessons room says that playback is not available.
    std::function<void(const QString &fileName)> toReviewClass;
    std::function<void(const QString &fileName)> gotoRecording;
    // The classroom's preview prompt confirmed: book the live broadcast being watched.
    std::function<void()> orderSessionCallBackFunc;
    // Ratings.
    std::function<void()> enterAppraisalList;
    std::function<void()> enterAssignAppraisal;
    std::function<bool()> canShowTips;
    std::function<bool()> checkIsExit;
    std::function<bool()> checkIsNeedTipsWrite;
    std::function<void()> setHaveTips;
    std::function<void()> confirmFeedback;
    std::function<void()> confirmNotFeedback;
    // Class entry hands the ratings the class entered (its classInfo) and a lesson's description.
    std::function<void(const QJsonObject &classInfo, const QString &sessionSn, const QString &userSn)>
        captureClassEntry;
    std::function<void(const QString &description)> setAppraisalDescription;
    // Self-test store: finished when it holds a value other than "notfinish".
    std::function<bool()> ifFinishTest;
    // The headset self-test, from the test button (the self-test feature).
    std::function<void()> mobileTestStart;

    // --- what the gestures of the class view, the material viewer and the library ask of the
    // whiteboard, the classroom media and the library (set when those are built).
    // The whiteboard's selected tool ("Select" when unset) and whether its tool box is shown.
    std::function<QString()> selectedWhiteboardTool;
    std::function<bool()> isToolBoxVisible;
    // Whiteboard pages.
    std::function<void()> prevPage;
    std::function<void()> nextPage;
    // Material viewer pages; the argument marks a swipe, so no button glows.
    std::function<void(bool swipe)> prevMaterialViewerPage;
    std::function<void(bool swipe)> nextMaterialViewerPage;
    // Library pages: true for the next page, false for the previous one.
    std::function<void(bool next)> gotoNextCategoryPage;
    std::function<void(bool next)> gotoNextVideoThumbNailPage;
    // --- end gestures
    // --- start-up: a page is about to be shown; its feature builds the controls it still lacks.
    std::function<void(int page)> preparePage;
    // --- end start-up
};
