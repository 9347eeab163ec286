#pragma once

// The layout scale of the running application: every fixed size is multiplied by dpiRate; a
// phone screen lays the pages out for one column. Set once by the shell at start-up.
struct LayoutScale
{
    static inline double dpiRate = 1;
    static inline bool isPhone = false;
    // The phone bars and buttons on top of dpiRate.
    static inline double boardRatePhone = 1.4;
};
