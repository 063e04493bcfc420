#include "engine/3d/GammaRamp.h"

#include "base/FloatConv.h"
#include "engine/core/SharedInfos.h"

#include <cmath>

namespace
{
// 1/255 as the single-precision constant the ramp has always used.
constexpr double kInv255 = 0.003921568859368563;

void ComputeChannel(uint32_t initial, uint32_t correction, uint16_t* out)
{
    const double e = std::log(0.5);
    // Unsigned wrap on purpose: corrections are stored as 32-bit words, negative ones included.
    const double x = static_cast<double>(static_cast<uint32_t>(initial + correction)) * kInv255;
    const double exponent = std::log(x) / e;
    for (int i = 0; i < 256; ++i)
    {
        // The level is a single-precision value, so the top level is exactly 1 and every ramp ends at full.
        const double h = static_cast<float>(i * static_cast<float>(kInv255));
        const double value = 65535.0 * std::pow(h, exponent);
        out[i] = std::isnan(value) ? 0 : FloatToIntClamp<uint16_t>(value);
    }
}
} // namespace

void ComputeGammaRamp(uint32_t initial, uint32_t correctRed, uint32_t correctGreen, uint32_t correctBlue,
                      SGammaRamp* ramp)
{
    ComputeChannel(initial, correctRed, ramp->m_wRed);
    ComputeChannel(initial, correctGreen, ramp->m_wGreen);
    ComputeChannel(initial, correctBlue, ramp->m_wBlue);
}

void ComputeGammaRamp(const SSharedInfos* sharedInfos, SGammaRamp* ramp)
{
    ComputeGammaRamp(sharedInfos->m_dwGammaLevel, sharedInfos->m_dwGammaRed, sharedInfos->m_dwGammaGreen,
                     sharedInfos->m_dwGammaBlue, ramp);
}
