// Texture sampling for the pixel stage.
//
// Coordinates are in texels, 16.16 fixed point. Point sampling reads the texel holding the sample; bilinear
// sampling treats texel centres as sitting at half-texel positions and weighs the four around the sample with
// 8-bit weights, first down each column, then across:
//   col = (top * (256 - fy) + bottom * fy + 128) >> 8, result = (left * (256 - fx) + right * fx + 128) >> 8.
// WRAP repeats the texture, every other mode clamps each texel index to the edge.
#pragma once

#include "platform/d3d8/SoftResources.h"
#include "platform/d3d8/SpanKernels.h"

#include <cstdint>

struct SSampler
{
    const SSamplingImage* image = nullptr;
    bool linear = false;
};

// Samples n pixels whose coordinates step by (du, dv) from (u, v).
void SampleAffine(const SSampler& s, int64_t u, int64_t du, int64_t v, int64_t dv, int n, uint32_t* out);
// At the AVX2 level, bilinear samples along a row stepping one or two whole texels inside the texture run the
// fused span f straight on dst, sampling and shading in one pass; false (nothing done) for every other case.
bool SampleAffineFused(const SSampler& s, int64_t u, int64_t du, int64_t v, int64_t dv, int n, const SFusedSpan& f,
                       uint32_t* dst);
// Samples n pixels with their own coordinates.
void SampleEach(const SSampler& s, const int64_t* u, const int64_t* v, int n, uint32_t* out);

// Fills image for a texture of the given format and size (texels rows of width x bytes per texel).
void BuildSamplingImage(SSamplingImage* image, D3DFORMAT format, const uint8_t* bits, int width, int height, bool wrapU,
                        bool wrapV);
