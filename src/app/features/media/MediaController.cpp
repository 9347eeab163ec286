#include "features/media/MediaController.h"

#include "features/classroom/ClassroomController.h"
#include "features/media/MediaDevices.h"
#include "features/media/TileStream.h"
#include "widgets/VideoDisplay.h"

MediaController::MediaController(AppContext &context, AppShell &shell, ClassroomController &classroom)
    : QObject(&classroom), m_ctx(context), m_shell(shell), m_classroom(classroom)
{
    QObject::connect(&m_classroom, &ClassroomController::tileCreated, this, &MediaController::attachTile);
    QObject::connect(&m_classroom, &ClassroomController::microphoneChanged, this,
                     &MediaController::applyMicrophoneState);
    // The devices are taken when the class connection is made (camera kept across classes).
    QObject::connect(&m_classroom, &ClassroomController::classConnected, this, [this] {
        initCamera();
        if (!m_microphone)
            initMicrophone();
        setCameraQuality();
        applyMicrophoneState();
    });
}

MediaController::~MediaController() = default;
