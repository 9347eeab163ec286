#pragma once

#include "widgets/LazyControl.h"
#include "widgets/Picture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <string_view>
#include <type_traits>

class MessagePanel;
class PopUpImage;
class Spinner;

// The named controls of the shell's layout that the shell and the features touch (the rest
// arrive with their features). Each field's object name is its field name.
#define LUMORA_PAGE_CONTAINERS(X)                                                                            \
    X(QWidget, hboxMainMenu)                                                                                 \
    X(QWidget, hboxMemberLoginForm)                                                                          \
    X(QWidget, vboxMemberArea)                                                                               \
    X(QWidget, vboxSession)                                                                                  \
    X(QWidget, vboxKavant)                                                                                   \
    X(QWidget, vboxShortSession)                                                                             \
    X(QWidget, vboxZestra1ToMSession)                                                                        \
    X(QWidget, vboxZestraSession)                                                                            \
    X(QWidget, vboxStudyPlan)                                                                                \
    X(QWidget, vboxClassReview)                                                                              \
    X(QWidget, grpRecordingList)                                                                             \
    X(QWidget, vboxVideoThumbNailIntro)                                                                      \
    X(QWidget, vboxRecordingIntro)                                                                           \
    X(QWidget, vboxMaterialViewer)                                                                           \
    X(QWidget, vboxVocabViewer)                                                                              \
    X(QWidget, vboxAppraisalList)                                                                            \
    X(QWidget, vboxAppraisalUse)                                                                             \
    X(QWidget, vboxWeeklySpecial)                                                                            \
    X(QWidget, hboxContactForm)                                                                              \
    X(QWidget, cvsMeeting)                                                                                   \
    X(QWidget, cvsRegSession)

#define LUMORA_PANELS(X)                                                                                     \
    X(QWidget, pnlSpinner)                                                                                   \
    X(QWidget, pnlToast)                                                                                     \
    X(QWidget, pnlCustSupHelp)                                                                               \
    X(QWidget, pnlFeedback)

// Controls placed by the layout builder itself.
#define LUMORA_CONTROLS(X)                                                                                   \
    X(QWidget, hboxMain)                                                                                     \
    X(QWidget, hboxBarSSS)                                                                                   \
    X(QWidget, hboxMenuBar)                                                                                  \
    X(QWidget, hboxBarSession)                                                                               \
    X(QWidget, labelArea)                                                                                    \
    X(QWidget, hboxBarReg)                                                                                   \
    X(QWidget, hboxBarClass)                                                                                 \
    X(Picture, imgBg)                                                                                        \
    X(QPushButton, btnRefreshSSS)                                                                            \
    X(QPushButton, btnGoBack)                                                                                \
    X(QPushButton, btnGoRefresh)                                                                             \
    X(QPushButton, btnGoTest)                                                                                \
    X(QPushButton, btnPhoneWBChat)                                                                           \
    X(QPushButton, btnMuteMic)                                                                               \
    X(QPushButton, btnHelp)                                                                                  \
    X(QLabel, lblPageNumDisplay)                                                                             \
    X(QLabel, lblLoginUsername)                                                                              \
    X(QPushButton, btnTalkToConsultant)                                                                      \
    X(QPushButton, btnTalkToCustSup)                                                                         \
    X(Picture, TalkToConsultantTriangle)                                                                     \
    X(Picture, TalkToCustSupTriangle)                                                                        \
    X(QWidget, labelAreaSpacing1)                                                                            \
    X(QWidget, labelAreaSpacing2)                                                                            \
    X(Picture, vocabSpeaker)                                                                                 \
    X(QLabel, vocabulary)                                                                                    \
    X(QTextEdit, richTxt)                                                                                    \
    X(Picture, imgLogoMain)                                                                                  \
    X(Picture, imgLogoGallery)                                                                               \
    X(Picture, imgLogoVideoThumbNail)                                                                        \
    X(Picture, imgLogoWeekly)                                                                                \
    X(Picture, imgLogoContact)                                                                               \
    X(Picture, imgLogoSession)                                                                               \
    X(Picture, imgLogoLogin)                                                                                 \
    X(Picture, imgLogoMemberArea)                                                                            \
    X(QLabel, lblHomeTitle)                                                                                  \
    X(Picture, imgBanner)                                                                                    \
    X(QWidget, vgMenu)                                                                                       \
    X(QWidget, tileMainMenu)                                                                                 \
    X(QWidget, grpMainRecording)                                                                             \
    X(QWidget, tileMainRecording)                                                                            \
    X(Picture, imgCategoryPrevPage)                                                                          \
    X(Picture, imgCategoryNextPage)                                                                          \
    X(Picture, imgVideoThumbVideoPrevPage)                                                                   \
    X(Picture, imgVideoThumbVideoNextPage)                                                                   \
    X(QWidget, vboxSessionGrade)                                                                             \
    X(QWidget, gridMemberArea)                                                                               \
    X(Picture, imgSessionConsultant)                                                                         \
    X(QLabel, lblVersionLogin)                                                                               \
    X(QLabel, lblVersionMember)                                                                              \
    X(QWidget, gridOnline)                                                                                   \
    X(Picture, imgMemberArea)                                                                                \
    X(Picture, img1on1)                                                                                      \
    X(Picture, img1on61)                                                                                     \
    X(Picture, imgss)                                                                                        \
    X(Picture, imgsss)                                                                                       \
    X(Picture, imgschedule)                                                                                  \
    X(Picture, imgFeedback)                                                                                  \
    X(Picture, imgReview)                                                                                    \
    X(Picture, imgZSschedule)                                                                                \
    X(Picture, imgZSFeedback)                                                                                \
    X(Picture, imgZSReview)                                                                                  \
    X(Picture, imgEnterSessionRoom)                                                                          \
    X(Picture, imgEnterKavant)                                                                               \
    X(Picture, imgZS1on1)                                                                                    \
    X(Picture, imgZS1on61)                                                                                   \
    X(Picture, imgZS1on61Now)                                                                                \
    X(Picture, imgZSssNow)                                                                                   \
    X(Picture, imgStartSession)                                                                              \
    X(Picture, imgMaterialViewerLogo)                                                                        \
    X(Picture, imgBtnPlay)                                                                                   \
    X(Picture, imgVideoThumbNailBtnPlay)                                                                     \
    X(Picture, imgTitleMore)                                                                                 \
    X(Picture, imgMoreContent)                                                                               \
    X(Picture, imgMemberLogin)                                                                               \
    X(QLabel, lblCity)                                                                                       \
    X(QPushButton, btnLocation)                                                                              \
    X(QLineEdit, tiUsername)                                                                                 \
    X(QLineEdit, tiPassword)                                                                                 \
    X(QPushButton, btnLogin)                                                                                 \
    X(QLabel, lblLoginFail)                                                                                  \
    X(QLabel, lblSignup)                                                                                     \
    X(QPushButton, btnSubmitContactInfo)                                                                     \
    X(QWidget, csHelpForm)                                                                                   \
    X(QLabel, mainVideoTitle)                                                                                \
    X(QWidget, hboxMainVideoUsername)                                                                        \
    X(QLabel, lblSendTo)                                                                                     \
    X(QPushButton, btnPointer)                                                                               \
    X(QPushButton, btnMouse)                                                                                 \
    X(QPushButton, btnHighlighter)                                                                           \
    X(QPushButton, btnFreehand)                                                                              \
    X(QPushButton, btnLine)                                                                                  \
    X(QPushButton, btnRect)                                                                                  \
    X(QPushButton, btnCircle)                                                                                \
    X(QPushButton, btnTriangle)                                                                              \
    X(QPushButton, btnText)                                                                                  \
    X(QPushButton, btnRemoveShapes)                                                                          \
    X(QPushButton, btnClearShapes)                                                                           \
    X(QPushButton, btnUndo)                                                                                  \
    X(QWidget, pnlMainVideo)                                                                                 \
    X(QWidget, pnlWebConf)                                                                                   \
    X(QWidget, tileWebconf)                                                                                  \
    X(QWidget, pnlChat)                                                                                      \
    X(QWidget, pnlMic)                                                                                       \
    X(QWidget, pnlPlayback)                                                                                  \
    X(QWidget, cvsOuterVideo)                                                                                \
    X(QWidget, whiteboard)                                                                                   \
    X(QLabel, toastMsg)

// The page buttons and tiles: wired to their pages from the start, placed with their pages.
#define LUMORA_PAGE_BUTTONS(X)                                                                               \
    X(Picture, imgMemberArea)                                                                                \
    X(Picture, img1on1)                                                                                      \
    X(Picture, img1on61)                                                                                     \
    X(Picture, imgss)                                                                                        \
    X(Picture, imgsss)                                                                                       \
    X(Picture, imgschedule)                                                                                  \
    X(Picture, imgFeedback)                                                                                  \
    X(Picture, imgReview)                                                                                    \
    X(Picture, imgZSschedule)                                                                                \
    X(Picture, imgZSFeedback)                                                                                \
    X(Picture, imgZSReview)                                                                                  \
    X(Picture, imgZS1on1)                                                                                    \
    X(Picture, imgZS1on61)                                                                                   \
    X(Picture, imgZS1on61Now)                                                                                \
    X(Picture, imgZSssNow)                                                                                   \
    X(QPushButton, btnRefreshSSS)

// What the first screen shows: the home page, the top bar, the background and the spinner's
// panel, and the page buttons. The other controls are built with their pages on first need.
#define LUMORA_HOME_CONTROLS(X)                                                                              \
    X(QWidget, hboxMainMenu)                                                                                 \
    X(QWidget, pnlSpinner)                                                                                   \
    X(QWidget, hboxMenuBar)                                                                                  \
    X(QWidget, hboxBarSession)                                                                               \
    X(Picture, imgBg)                                                                                        \
    X(QPushButton, btnGoBack)                                                                                \
    X(QPushButton, btnGoRefresh)                                                                             \
    X(QPushButton, btnGoTest)                                                                                \
    X(QPushButton, btnPhoneWBChat)                                                                           \
    X(QPushButton, btnMuteMic)                                                                               \
    X(QPushButton, btnHelp)                                                                                  \
    X(QLabel, lblPageNumDisplay)                                                                             \
    X(QLabel, lblLoginUsername)                                                                              \
    X(Picture, imgLogoMain)                                                                                  \
    X(QLabel, lblHomeTitle)                                                                                  \
    X(Picture, imgBanner)                                                                                    \
    X(QWidget, vgMenu)                                                                                       \
    X(QWidget, tileMainMenu)                                                                                 \
    X(QWidget, grpMainRecording)                                                                             \
    X(QWidget, tileMainRecording)                                                                            \
    X(Picture, imgCategoryPrevPage)                                                                          \
    X(Picture, imgCategoryNextPage)                                                                          \
    X(QWidget, labelArea)                                                                                    \
    X(QPushButton, btnTalkToConsultant)                                                                      \
    X(QPushButton, btnTalkToCustSup)                                                                         \
    X(Picture, TalkToConsultantTriangle)                                                                     \
    X(Picture, TalkToCustSupTriangle)                                                                        \
    X(QWidget, labelAreaSpacing1)                                                                            \
    X(QWidget, labelAreaSpacing2)                                                                            \
    LUMORA_PAGE_BUTTONS(X)

constexpr bool lumoraIsHomeControl(std::string_view name)
{
#define LUMORA_HOME_NAME(T, n) if (name == #n) return true;
    LUMORA_HOME_CONTROLS(LUMORA_HOME_NAME)
#undef LUMORA_HOME_NAME
    return false;
}

// The home page's controls are plain pointers; the others build their pages on first use.
template <typename T, bool Home> using LumoraControl = std::conditional_t<Home, T *, LazyControl<T>>;

struct LumoraControls
{
#define LUMORA_DECLARE_CONTROL(T, name) LumoraControl<T, lumoraIsHomeControl(#name)> name{};
    LUMORA_PAGE_CONTAINERS(LUMORA_DECLARE_CONTROL)
    LUMORA_PANELS(LUMORA_DECLARE_CONTROL)
    LUMORA_CONTROLS(LUMORA_DECLARE_CONTROL)
#undef LUMORA_DECLARE_CONTROL
    // The pages other than home, built on the first use of one of their controls.
    ControlGroup pages;
    MessagePanel *pnlAlertMsg = nullptr;
    Spinner *biSpinner = nullptr;
    PopUpImage *firstReserveGiftPopUp = nullptr;
};
