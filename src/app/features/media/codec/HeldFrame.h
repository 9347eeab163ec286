#pragma once

#include "widgets/PictureFrame.h"

struct AVFrame;

namespace HeldFrame {

// A reference to frame (YUV420P, even height; no plane copied), shown at size: its own, or at
// most FlvMediaDecoder::SlightOversize pixels smaller each way (lines and columns left out),
// converted line by line where it is painted. It keeps one of its decoder's buffers until the
// last copy goes. Null if the reference cannot be taken.
PictureFrame make(const AVFrame *frame, QSize size, qreal ratio);

} // namespace HeldFrame
