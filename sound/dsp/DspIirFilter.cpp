#include "sound/dsp/DspIirFilter.h"

#include "base/KxFixed.h"

int32_t IirFilter::Run(IirFilter* r)
{
    if (!r || !r->input || !r->output || !r->b || (r->feedbackOrder > 0 && !r->a))
        return 0;
    const int32_t* x = r->input;
    int32_t* y = r->output;
    const int32_t count = r->count, nb = r->feedForwardOrder, na = r->feedbackOrder;
    const auto at = [](const int32_t* p) { return reinterpret_cast<uintptr_t>(p); };
    const bool apart = at(x + count) <= at(y - 2) || at(y + count) <= at(x - 2);
    if (nb == 2 && na == 2 && apart) {
        // The biquad every filter unit runs (into a buffer of its own):
        // coefficients and history in registers, the same products summed in
        // the same order.
        const int32_t b0 = r->b[0], b1 = r->b[1], b2 = r->b[2], a1 = r->a[1], a2 = r->a[2];
        int32_t x1 = x[-1], x2 = x[-2], y1 = y[-1], y2 = y[-2];
        for (int32_t j = 0; j < count; ++j) {
            const int32_t x0 = x[j];
            uint32_t sum = static_cast<uint32_t>(FixedMultiply(b0, x0));
            sum += static_cast<uint32_t>(FixedMultiply(b1, x1));
            sum += static_cast<uint32_t>(FixedMultiply(b2, x2));
            sum -= static_cast<uint32_t>(FixedMultiply(a1, y1));
            sum -= static_cast<uint32_t>(FixedMultiply(a2, y2));
            const int32_t y0 = static_cast<int32_t>(sum);
            y[j] = y0;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = y0;
        }
        return 0;
    }
    for (int32_t j = 0; j < count; ++j) {
        uint32_t sum = 0;
        for (int32_t k = 0; k <= nb; ++k)
            sum += static_cast<uint32_t>(FixedMultiply(r->b[k], x[j - k]));
        for (int32_t k = 1; k <= na; ++k)
            sum -= static_cast<uint32_t>(FixedMultiply(r->a[k], y[j - k]));
        y[j] = static_cast<int32_t>(sum);
    }
    return 0;
}
