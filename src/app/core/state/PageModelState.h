#pragma once

#include <QString>

// Page-model fields whose owners are the playback and booking lists; the page switch resets
// them as it enters or leaves their pages.
struct PageModelState
{
    bool isPlaybackChatReady = false;
    QString curSelected1ToMDate;
};
