#pragma once

#include <cstdint>

// Lines of a 4:2:0 picture (limited range, BT.601) made into 32-bit BGRX pixels (QImage's
// RGB32), with the arithmetic of swscale's own unscaled conversion, so the pixels are the ones
// it makes, at a fraction of its cost: its x86 code takes 8 pixels a step, this 32 (AVX2) or
// 16 (SSE2). Where neither is there, available() is false and swscale converts.
namespace Yuv420Lines {

bool available();

// One line of `width` pixels: `y` that line's luma, `u` and `v` the chroma line it shares
// (half as long, rounded up). Reads and writes nothing past the width.
void convert(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgrx, int width);
// The same for lines with room: it may read the planes and write the pixels up to the width
// rounded up to whole steps (Padding pixels), as decoders' planes and our pictures' lines allow.
constexpr int Padding = 32;
void convertPadded(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgrx, int width);
// The two lines over one chroma line, each as convertPadded() makes it.
void convertPairPadded(const uint8_t *y0, const uint8_t *y1, const uint8_t *u, const uint8_t *v, uint8_t *bgrx0,
                       uint8_t *bgrx1, int width);
// The same in 16-pixel steps, as a processor without AVX2 makes them.
void convertNarrow(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgrx, int width);

} // namespace Yuv420Lines
