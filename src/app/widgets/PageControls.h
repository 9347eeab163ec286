/*
 * Holds a second set of named control pointers, generated in the same way as LumoraControls, for
 * page buttons and page lines outside the core layout. Entries with a marker become plain pointers
 * and the rest become LazyControl fields. The struct has no ControlGroup of its own, so its lazy
 * fields must be attached with setControlGroup to a group held elsewhere, and that group must
 * outlive them. Until then, reading an unassigned lazy field gives null and builds nothing.
 */
#pragma once

#include "widgets/LazyControl.h"
#include "widgets/Picture.h"
#include "widgets/TapLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <string_view>
#include <type_traits>

// The named controls of the page model that the core layout does not hold: page buttons, the
// class view's phone controls, and the named lines of the pages that open with their containers
// only. Each field's object name is its field name.
#define LUMORA_PAGE_MODEL_CONTROLS(X)                                                                        \
    X(Picture, imgFullScreen, home)                                                                          \
    X(Picture, imgRsestScreen, home)                                                                         \
    X(QWidget, ipRecordingList)                                                                              \
    X(QWidget, vboxShortSessionPhone)                                                                        \
    X(QPushButton, btnPhoneWBFullScreen, home)                                                               \
    X(Picture, wifiStatus)                                                                                   \
    X(QPushButton, btnLogout, home)                                                                          \
    X(QPushButton, btnConsultantIntro, home)                                                                 \
    X(QPushButton, btnMaterialPreview, home)                                                                 \
    X(QPushButton, btnVocabPreview, home)                                                                    \
    X(QPushButton, btnReg1to1, home)                                                                         \
    X(QPushButton, btnReg1toM, home)                                                                         \
    X(QPushButton, btnRegSpecial, home)                                                                      \
    X(QPushButton, btnRegStudy, home)                                                                        \
    X(QPushButton, btnRegShortSession, home)                                                                 \
    X(TapLabel, lblSSLiveDate, home)                                                                         \
    X(TapLabel, lblSSLiveDatePhone, home)                                                                    \
    X(QLabel, lblZestraSession1ToM)                                                                          \
    X(QLabel, lblSelZS1ToMDate)                                                                              \
    X(QLabel, imgVideoThumbNailTitle)                                                                        \
    X(QLabel, txtSessionTitle)                                                                               \
    X(QLabel, txtSessionInfo)                                                                                \
    X(QLabel, lblSessionConsultantName)                                                                      \
    X(QRadioButton, rbEveryOne)                                                                              \
    X(QRadioButton, rbEveryIT)                                                                               \
    X(QPushButton, btnVideo)                                                                                 \
    X(QWidget, pnChatMessage)                                                                                \
    X(QWidget, vboxLeftSide)                                                                                 \
    X(QWidget, piWhiteboard)                                                                                 \
    X(QWidget, wbCntrForm)

// Entries marked "home" (the top bar's and the page buttons) are built with the home page.

struct PageControls
{
// Chooses the field type from the optional third argument: X(Picture, imgFullScreen, home) yields
// a Picture pointer, while X(QLabel, txtSessionTitle) yields a LazyControl<QLabel>. Both start as
// null. Moving an entry from one kind to the other changes when it may be read: a plain pointer
// has to be assigned before its first use, because reading it cannot trigger a build.
#define LUMORA_DECLARE_PAGE_CONTROL(T, name, ...)                                                            \
    std::conditional_t<LUMORA_IS_HOME(__VA_ARGS__), T *, LazyControl<T>> name{};
    // LUMORA_IS_HOME is expanded here, at the point of use, and its definition is in
    // widgets/LumoraControls.h. A source file therefore needs that header included ahead of this
    // one. The helper macro is undefined right after, but the list itself stays available for
    // other expansions, which see the entries in this same order.
    LUMORA_PAGE_MODEL_CONTROLS(LUMORA_DECLARE_PAGE_CONTROL)
#undef LUMORA_DECLARE_PAGE_CONTROL
};
