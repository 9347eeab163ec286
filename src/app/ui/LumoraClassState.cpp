// The classroom groups' part of the class-state reset. What survives: the hosts, the protocol
// list, the bandwidth settings in force and the re-login counts of the run.
#include "ui/Lumora.h"

void Lumora::resetClassroomGroups()
{
    resetClassLogin();
    resetClassConnection();
    resetClassSessionOptions();
    resetClassClockModeration();
    resetClassroomObjects();
    // Fields of the class entry and page groups that end with the class.
    sessionSn = QStringLiteral("");
    integrationMode = false;
    showName.clear();
    isPlayback = false;
    isOneToOneSession = false;
    showFeedbackForBackBtn = false;
    feedbackFilled = false;
}
