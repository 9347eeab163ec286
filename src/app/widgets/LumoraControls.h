/*
 * Gives the shell and the features one struct of pointers to the layout's named controls,
 * generated from three macro lists. Each entry passes a type, a field name and an optional marker
 * to X, and the marker decides at compile time whether the field is a plain pointer or a
 * LazyControl. A plain pointer is read as it stands. Reading a LazyControl that is still null asks
 * its ControlGroup to run the builder, which has to assign the field for the read to return a
 * control. That works only after setControlGroup has attached the field to a group and the group
 * has been given its builder; until then the read returns null.
 */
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

// These three classes are used below only as pointer types, so declaring their names is enough and
// their headers stay out of every file that includes this one. A source file that calls a method
// on one of them, deletes one or passes one where a QWidget pointer is expected must include the
// class's own header, because the compiler knows neither members nor base classes from a bare
// declaration.
class MessagePanel;
class PopUpImage;
class Spinner;

// The named controls of the shell's layout that the shell and the features touch (the rest
// arrive with their features). Each field's object name is its field name.
#define LUMORA_PAGE_CONTAINERS(X)                                                                            \
    X(QWidget, hboxMainMenu, home)                                                                           \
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

// The spinner's panel is a plain pointer, so it can be read at any moment, even while the group's
// builder is running, without starting a build. The other three are lazy: once attached to a
// group, the first read of pnlToast builds everything in that group, not just the toast. Code that
// only wants to hide a panel can go through builtControl, which gives null for one that was never
// built. In this list, as in the other two, a // comment between entries would swallow the rest of
// the macro, because the backslashes join the lines before comments are removed.
#define LUMORA_PANELS(X)                                                                                     \
    X(QWidget, pnlSpinner, home)                                                                             \
    X(QWidget, pnlToast)                                                                                     \
    X(QWidget, pnlCustSupHelp)                                                                               \
    X(QWidget, pnlFeedback)

// Controls placed by the layout builder itself.
#define LUMORA_CONTROLS(X)                                                                                   \
    X(QWidget, hboxMain)                                                                                     \
    X(QWidget, hboxBarSSS)                                                                                   \
    X(QWidget, hboxMenuBar, home)                                                                            \
    X(QWidget, hboxBarSession, home)                                                                         \
    X(QWidget, labelArea, home)                                                                              \
    X(QWidget, hboxBarReg)                                                                                   \
    X(QWidget, hboxBarClass)                                                                                 \
    X(Picture, imgBg, home)                                                                                  \
    X(QPushButton, btnRefreshSSS, home)                                                                      \
    X(QPushButton, btnGoBack, home)                                                                          \
    X(QPushButton, btnGoRefresh, home)                                                                       \
    X(QPushButton, btnGoTest, home)                                                                          \
    X(QPushButton, btnPhoneWBChat, home)                                                                     \
    X(QPushButton, btnMuteMic, home)                                                                         \
    X(QPushButton, btnHelp, home)                                                                            \
    X(QLabel, lblPageNumDisplay, home)                                                                       \
    X(QLabel, lblLoginUsername, home)                                                                        \
    X(QPushButton, btnTalkToConsultant, home)                                                                \
    X(QPushButton, btnTalkToCustSup, home)                                                                   \
    X(Picture, TalkToConsultantTriangle, home)                                                               \
    X(Picture, TalkToCustSupTriangle, home)                                                                  \
    X(QWidget, labelAreaSpacing1, home)                                                                      \
    X(QWidget, labelAreaSpacing2, home)                                                                      \
    X(Picture, vocabSpeaker)                                                                                 \
    X(QLabel, vocabulary)                                                                                    \
    X(QTextEdit, richTxt)                                                                                    \
    X(Picture, imgLogoMain, home)                                                                            \
    X(Picture, imgLogoGallery)                                                                               \
    X(Picture, imgLogoVideoThumbNail)                                                                        \
    X(Picture, imgLogoWeekly)                                                                                \
    X(Picture, imgLogoContact)                                                                               \
    X(Picture, imgLogoSession)                                                                               \
    X(Picture, imgLogoLogin)                                                                                 \
    X(Picture, imgLogoMemberArea)                                                                            \
    X(QLabel, lblHomeTitle, home)                                                                            \
    X(Picture, imgBanner, home)                                                                              \
    X(QWidget, vgMenu, home)                                                                                 \
    X(QWidget, tileMainMenu, home)                                                                           \
    X(QWidget, grpMainRecording, home)                                                                       \
    X(QWidget, tileMainRecording, home)                                                                      \
    X(Picture, imgCategoryPrevPage, home)                                                                    \
    X(Picture, imgCategoryNextPage, home)                                                                    \
    X(Picture, imgVideoThumbVideoPrevPage)                                                                   \
    X(Picture, imgVideoThumbVideoNextPage)                                                                   \
    X(QWidget, vboxSessionGrade)                                                                             \
    X(QWidget, gridMemberArea)                                                                               \
    X(Picture, imgSessionConsultant)                                                                         \
    X(QLabel, lblVersionLogin)                                                                               \
    X(QLabel, lblVersionMember)                                                                              \
    X(QWidget, gridOnline)                                                                                   \
    X(Picture, imgMemberArea, home)                                                                          \
    X(Picture, img1on1, home)                                                                                \
    X(Picture, img1on61, home)                                                                               \
    X(Picture, imgss, home)                                                                                  \
    X(Picture, imgsss, home)                                                                                 \
    X(Picture, imgschedule, home)                                                                            \
    X(Picture, imgFeedback, home)                                                                            \
    X(Picture, imgReview, home)                                                                              \
    X(Picture, imgZSschedule, home)                                                                          \
    X(Picture, imgZSFeedback, home)                                                                          \
    X(Picture, imgZSReview, home)                                                                            \
    X(Picture, imgEnterSessionRoom)                                                                          \
    X(Picture, imgEnterKavant)                                                                               \
    X(Picture, imgZS1on1, home)                                                                              \
    X(Picture, imgZS1on61, home)                                                                             \
    X(Picture, imgZS1on61Now, home)                                                                          \
    X(Picture, imgZSssNow, home)                                                                             \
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

// Entries marked "home" are what the first screen shows (the home page, the top bar, the
// background, the spinner's panel) and the page buttons, wired to their pages from the start;
// they are plain pointers. The other controls are built with their pages on first need.
#define LUMORA_IS_HOME(...) (false __VA_OPT__(|| true))

// The home page's controls are plain pointers; the others build their pages on first use.
template <typename T, bool Home> using LumoraControl = std::conditional_t<Home, T *, LazyControl<T>>;

// The fields do not own their widgets: destroying this struct deletes none of them, and a widget
// deleted elsewhere leaves its old address behind. A lazy field in that state is not built again,
// since its pointer is not null. Once lazy fields are attached to the pages member, keep the
// struct at one address, because a copy would still hold pointers to the first struct's group.
// Merely testing a lazy field, as in if (c.vboxSession), converts it to a pointer and so can build
// the pages; builtControl(c.vboxSession) gives the same answer without building.
struct LumoraControls
{
// Turns one list entry into one field. X(QWidget, hboxMainMenu, home) gives LUMORA_IS_HOME(home),
// which becomes (false || true), so the field is a QWidget pointer. X(QWidget, vboxSession) leaves
// the variable part empty, the test stays (false), and the field is a LazyControl<QWidget>. Only
// the presence of a third argument counts, not its spelling, so any other word there would also
// make a plain pointer. The braces start each field as null. All three lists expand into the same
// struct, so a name may appear only once across them. Another macro passed as X must accept the
// optional argument too, hence the dots.
#define LUMORA_DECLARE_CONTROL(T, name, ...) LumoraControl<T, LUMORA_IS_HOME(__VA_ARGS__)> name{};
    LUMORA_PAGE_CONTAINERS(LUMORA_DECLARE_CONTROL)
    LUMORA_PANELS(LUMORA_DECLARE_CONTROL)
    LUMORA_CONTROLS(LUMORA_DECLARE_CONTROL)
#undef LUMORA_DECLARE_CONTROL
    // The pages other than home, built on the first use of one of their controls.
    ControlGroup pages;
    // This field and the two after it are written out by hand, so code that walks the lists with
    // its own X does not reach them: whatever such a loop does for each control, for example
    // attaching a group or setting an object name, has to be done for these separately. They are
    // plain pointers with no link to the pages group. Reading one never runs a builder and gives
    // null until something assigns it, so a caller that may come earlier has to check first.
    MessagePanel *pnlAlertMsg = nullptr;
    // This is a different field from pnlSpinner in the panel list: that one is typed as a bare
    // QWidget, this one as Spinner, so calls specific to Spinner go through here. Being a plain
    // pointer, it keeps its value while ControlGroup::ensure is running. A lazy field that the
    // builder has not assigned yet would read as null during that time, because ensure returns at
    // once when it is entered a second time.
    Spinner *biSpinner = nullptr;
    // A null check on this pointer has no side effect, unlike the same check on a lazy field, so
    // it can be tested freely from the home page without causing the other pages to be built.
    // Nothing here resets it when the widget goes away; code that deletes the pop-up must also set
    // the field back to null, or the next check will pass on a stale address.
    PopUpImage *firstReserveGiftPopUp = nullptr;
};
