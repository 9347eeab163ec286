#pragma once

// Video and bandwidth settings in force (start values are the catalogue defaults; the init
// configuration and later the class session record replace them).
struct BandwidthState
{
    double videoBandwidth = 18000;
    double videoQuality = 85;
    double sendVideoFPS = 6;
    double keyFrameInterval = 48;
    double serverToClientBW = 30000;
    double videoWinWidth = 158;
    double videoWinHeight = 135;
};
