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
    X(Picture, imgFullScreen)                                                                                \
    X(Picture, imgRsestScreen)                                                                               \
    X(QWidget, ipRecordingList)                                                                              \
    X(QWidget, vboxShortSessionPhone)                                                                        \
    X(QPushButton, btnPhoneWBFullScreen)                                                                     \
    X(Picture, wifiStatus)                                                                                   \
    X(QPushButton, btnLogout)                                                                                \
    X(QPushButton, btnConsultantIntro)                                                                       \
    X(QPushButton, btnMaterialPreview)                                                                       \
    X(QPushButton, btnVocabPreview)                                                                          \
    X(QPushButton, btnReg1to1)                                                                               \
    X(QPushButton, btnReg1toM)                                                                               \
    X(QPushButton, btnRegSpecial)                                                                            \
    X(QPushButton, btnRegStudy)                                                                              \
    X(QPushButton, btnRegShortSession)                                                                       \
    X(TapLabel, lblSSLiveDate)                                                                               \
    X(TapLabel, lblSSLiveDatePhone)                                                                          \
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

// The ones the top bar holds and the page buttons, built with the home page.
#define LUMORA_HOME_PAGE_MODEL_CONTROLS(X)                                                                   \
    X(Picture, imgFullScreen)                                                                                \
    X(Picture, imgRsestScreen)                                                                               \
    X(QPushButton, btnPhoneWBFullScreen)                                                                     \
    X(QPushButton, btnLogout)                                                                                \
    X(QPushButton, btnConsultantIntro)                                                                       \
    X(QPushButton, btnMaterialPreview)                                                                       \
    X(QPushButton, btnVocabPreview)                                                                          \
    X(QPushButton, btnReg1to1)                                                                               \
    X(QPushButton, btnReg1toM)                                                                               \
    X(QPushButton, btnRegSpecial)                                                                            \
    X(QPushButton, btnRegStudy)                                                                              \
    X(QPushButton, btnRegShortSession)                                                                       \
    X(TapLabel, lblSSLiveDate)                                                                               \
    X(TapLabel, lblSSLiveDatePhone)

constexpr bool lumoraIsHomePageModelControl(std::string_view name)
{
#define LUMORA_HOME_NAME(T, n) if (name == #n) return true;
    LUMORA_HOME_PAGE_MODEL_CONTROLS(LUMORA_HOME_NAME)
#undef LUMORA_HOME_NAME
    return false;
}

struct PageControls
{
#define LUMORA_DECLARE_PAGE_CONTROL(T, name)                                                                 \
    std::conditional_t<lumoraIsHomePageModelControl(#name), T *, LazyControl<T>> name{};
    LUMORA_PAGE_MODEL_CONTROLS(LUMORA_DECLARE_PAGE_CONTROL)
#undef LUMORA_DECLARE_PAGE_CONTROL
};
