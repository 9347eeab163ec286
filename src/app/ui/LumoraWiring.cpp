// The wiring rule for request faults: a fault that no handler of its own takes goes to the shared
// fault handler; the one request object without any handler drops its faults.
#include "ui/Lumora.h"

#include "ui/pages/PageIcons.h"

#include <QPushButton>

void Lumora::wireRequestObjects()
{
    for (HttpService *request : allRequestObjects()) {
        if (request == updateHelpMsgHttpService)
            continue; // its reply and its fault are dropped
        request->setDefaultFaultHandler([this](const HttpFault &f) { handleHttpServiceFault(f); });
    }
}

// ===== media: the mute button of the class bar flips the microphone (source "7") and shows
// its state; outside webcasts it is shown once the class is connected.
void Lumora::wireMuteButton()
{
    connect(ui.btnMuteMic, &QPushButton::clicked, this,
            [this] { classroom().setUp().muteMicrophoneFromBtn(QStringLiteral("7")); });
    const auto show = [this](bool muted) {
        const QString name = muted ? QStringLiteral("iconMicOff") : QStringLiteral("iconMicOn");
        ui.btnMuteMic->setIcon(PageIcons::icon(name));
        ui.btnMuteMic->setProperty("iconName", name);
    };
    show(false);
    connect(&classroom(), &ClassroomController::muteChanged, this, [this, show](bool muted) {
        show(muted);
        showToast(bundleText(muted ? QStringLiteral("lblCloseMic") : QStringLiteral("lblOpenMic")));
    });
    connect(&classroom(), &ClassroomController::classConnected, this, [this, show] {
        show(classroom().isMute);
        if (!classroom().roles().isWebcastSession())
            ui.btnMuteMic->show();
    });
}
// ===== end media
