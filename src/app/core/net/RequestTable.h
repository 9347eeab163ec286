#pragma once

// Every HTTP request object of the application with the URL field its address is bound to.
// WITH_URL(object, field) for the objects bound to a field, OWN_URL(object) for the few that keep
// their own address. The classroom web actions (loginHttpService, loginStatusService,
// teachingNoteService, logEventService, updateUserService, chatLogEventService, recordedService,
// startRecordingService) leave through the guarded send, AppShell::sendHttpRequest.
#define LUMORA_HTTP_REQUESTS(WITH_URL, OWN_URL)                                                              \
    WITH_URL(airConfigService, airConfigServiceURL)                                                          \
    WITH_URL(authLoginService, authLoginServiceURL)                                                          \
    WITH_URL(demoLogService, demoLogServiceURL)                                                              \
    WITH_URL(enterSessionService, enterSessionServiceURL)                                                    \
    WITH_URL(getEnterSessionBtnService, getEnterSessionBtnURL)                                               \
    OWN_URL(enterFreeSessionService)                                                                         \
    WITH_URL(feedbackService, feedbackServiceURL)                                                            \
    WITH_URL(shortSessionListService, shortSessionListServiceURL)                                            \
    WITH_URL(zestraSession1ToMListService, zestraSession1ToMListServiceURL)                                  \
    WITH_URL(loginHttpService, loginServiceURL)                                                              \
    WITH_URL(sessionAttendService, sessionAttendServiceURL)                                                  \
    WITH_URL(loginStatusService, loginStatusServiceURL)                                                      \
    WITH_URL(zestraSessionUpdateAttendStatusService, zestraSessionUpdateAttendStatusServiceURL)              \
    WITH_URL(teachingNoteService, teachingNoteServiceURL)                                                    \
    WITH_URL(logEventService, logEventServiceURL)                                                            \
    WITH_URL(updateUserService, updateUserServiceURL)                                                        \
    OWN_URL(updateUserTalkTimeService)                                                                       \
    WITH_URL(chatLogEventService, chatLogEventServiceURL)                                                    \
    WITH_URL(saveHelpMsgService, saveHelpMsgServiceURL)                                                      \
    WITH_URL(updateHelpMsgHttpService, updateHelpMsgServiceURL)                                              \
    WITH_URL(testSnHttpService, testSnHttpServiceURL)                                                        \
    WITH_URL(testLogSnHttpService, testLogSnHttpServiceURL)                                                  \
    WITH_URL(headsetMicPassHttpService, headsetMicPassHttpServiceURL)                                        \
    WITH_URL(headsetMicErrHttpService, headsetMicErrHttpServiceURL)                                          \
    WITH_URL(headsetNotFinishHttpService, headsetNotFinishHttpServiceURL)                                    \
    WITH_URL(pptService, pptServiceURL)                                                                      \
    WITH_URL(copyPptService, copyPptServiceURL)                                                              \
    WITH_URL(get1ToMSessionListService, get1ToMSessionListServiceURL)                                        \
    WITH_URL(shortSessionDetailsService, shortSessionDetailsServiceURL)                                      \
    WITH_URL(shortSessionOrderService, shortSessionOrderServiceURL)                                          \
    WITH_URL(shortSessionPreviewService, shortSessionPreviewServiceURL)                                      \
    WITH_URL(reserveSessionService, reserveSessionServiceURL)                                                \
    WITH_URL(zestraSessionReserveService, zestraSessionReserveServiceURL)                                    \
    WITH_URL(zestraSessionReserveService2, zestraSessionReserveServiceURL2)                                  \
    WITH_URL(zestraSessionDetailsService, zestraSessionDetailsServiceURL)                                    \
    WITH_URL(specialSessionDetailsService, specialSessionDetailsServiceURL)                                  \
    WITH_URL(cancelSessionService, cancelSessionServiceURL)                                                  \
    OWN_URL(checkFirstReserveService)                                                                        \
    OWN_URL(checkFirstReserveOneOnMNowService)                                                               \
    OWN_URL(checkFirstReserveCancelService)                                                                  \
    WITH_URL(studyPlanService, studyPlanServiceURL)                                                          \
    WITH_URL(attendedClassDateService, classReviewServiceURL)                                                \
    WITH_URL(attendedClassDetailByMonthService, classReviewServiceURL)                                       \
    WITH_URL(attendedClassURLService, classReviewServiceURL)                                                 \
    WITH_URL(videoListService, videoListServiceURL)                                                          \
    WITH_URL(vocabService, vocabServiceURL)                                                                  \
    WITH_URL(recordedService, recordedServiceURL)                                                            \
    WITH_URL(recordingWBService, recordingWBServiceURL)                                                      \
    WITH_URL(pptPlaybackService, pptPlaybackServiceURL)                                                      \
    WITH_URL(startRecordingService, startRecordingServiceURL)                                                \
    OWN_URL(getAppraisalListService)                                                                         \
    OWN_URL(getAppraisalDetailService)                                                                       \
    OWN_URL(setConsulFavoriteService)                                                                        \
    OWN_URL(sendConsultantRatingService)                                                                     \
    OWN_URL(sendMaterialRatingService)                                                                       \
    OWN_URL(sendConnectionRatingService)                                                                     \
    OWN_URL(sendClassmateRatingService)                                                                      \
    OWN_URL(sendSessionRatingService)

// The URL fields; classReviewServiceURL appears once though three objects use it.
#define LUMORA_URL_FIELDS(FIELD)                                                                             \
    FIELD(airConfigServiceURL)                                                                               \
    FIELD(authLoginServiceURL)                                                                               \
    FIELD(demoLogServiceURL)                                                                                 \
    FIELD(enterSessionServiceURL)                                                                            \
    FIELD(getEnterSessionBtnURL)                                                                             \
    FIELD(feedbackServiceURL)                                                                                \
    FIELD(shortSessionListServiceURL)                                                                        \
    FIELD(zestraSession1ToMListServiceURL)                                                                   \
    FIELD(loginServiceURL)                                                                                   \
    FIELD(sessionAttendServiceURL)                                                                           \
    FIELD(loginStatusServiceURL)                                                                             \
    FIELD(zestraSessionUpdateAttendStatusServiceURL)                                                         \
    FIELD(teachingNoteServiceURL)                                                                            \
    FIELD(logEventServiceURL)                                                                                \
    FIELD(updateUserServiceURL)                                                                              \
    FIELD(chatLogEventServiceURL)                                                                            \
    FIELD(saveHelpMsgServiceURL)                                                                             \
    FIELD(updateHelpMsgServiceURL)                                                                           \
    FIELD(testSnHttpServiceURL)                                                                              \
    FIELD(testLogSnHttpServiceURL)                                                                           \
    FIELD(headsetMicPassHttpServiceURL)                                                                      \
    FIELD(headsetMicErrHttpServiceURL)                                                                       \
    FIELD(headsetNotFinishHttpServiceURL)                                                                    \
    FIELD(pptServiceURL)                                                                                     \
    FIELD(copyPptServiceURL)                                                                                 \
    FIELD(get1ToMSessionListServiceURL)                                                                      \
    FIELD(shortSessionDetailsServiceURL)                                                                     \
    FIELD(shortSessionOrderServiceURL)                                                                       \
    FIELD(shortSessionPreviewServiceURL)                                                                     \
    FIELD(reserveSessionServiceURL)                                                                          \
    FIELD(zestraSessionReserveServiceURL)                                                                    \
    FIELD(zestraSessionReserveServiceURL2)                                                                   \
    FIELD(zestraSessionDetailsServiceURL)                                                                    \
    FIELD(specialSessionDetailsServiceURL)                                                                   \
    FIELD(cancelSessionServiceURL)                                                                           \
    FIELD(studyPlanServiceURL)                                                                               \
    FIELD(classReviewServiceURL)                                                                             \
    FIELD(videoListServiceURL)                                                                               \
    FIELD(vocabServiceURL)                                                                                   \
    FIELD(recordedServiceURL)                                                                                \
    FIELD(recordingWBServiceURL)                                                                             \
    FIELD(pptPlaybackServiceURL)                                                                             \
    FIELD(startRecordingServiceURL)
