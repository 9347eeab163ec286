#pragma once

class PointerSharing;

// The presenter's recorded mouse and pointer marks on the board: each cue shows its mark (the
// mouse a little off the spot, as the live mark sits), the dispatcher hides the other first,
// and page, shape and clear cues hide both.
class MarksReplay
{
public:
    static constexpr double MOUSE_OFFSET_X = 12;
    static constexpr double MOUSE_OFFSET_Y = 5;

    explicit MarksReplay(PointerSharing &sharing) : m_sharing(sharing) {}

    void playbackMouse(double x, double y);
    void playbackPointer(double x, double y);
    void hide(bool mouse, bool pointer);

private:
    PointerSharing &m_sharing;
};
