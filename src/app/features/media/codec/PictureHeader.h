#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>

// The picture size a video tag announces, read from the codec's own header before anything is
// decoded, so a picture too large for a tile is refused before a decoder allocates for it. An
// invalid size means the header could not be read (the decoder then judges the tag itself).
namespace PictureHeader {

// Sorenson H.263: the picture header of every frame; keyFrame tells an intra picture.
QSize sorenson(const uint8_t *data, qsizetype size, bool *keyFrame = nullptr);
// VP6: only key frames carry the size (macroblock rows and columns).
QSize vp6(const uint8_t *data, qsizetype size);
// H.264: the largest size the sequence parameter sets of an AVC configuration record name.
QSize avcConfiguration(const QByteArray &record);
// H.264: the largest size the sequence parameter sets inside a frame's length-prefixed NAL
// units name (senders may repeat them in band); invalid when there is none.
QSize avcInBand(const uint8_t *data, qsizetype size, int lengthSize);
// One sequence parameter set NAL unit, its header byte included.
QSize h264Sps(const uint8_t *nal, qsizetype size);

} // namespace PictureHeader
