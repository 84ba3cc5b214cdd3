#include "sound/dsp/DspIirFilter.h"

#include "base/KxFixed.h"

int32_t IirFilter::Run(IirFilter* r)
{
    if (!r || !r->input || !r->output || !r->b || (r->feedbackOrder > 0 && !r->a))
        return 0;
    const int32_t* x = r->input;
    int32_t* y = r->output;
    for (int32_t j = 0; j < r->count; ++j) {
        uint32_t sum = 0;
        for (int32_t k = 0; k <= r->feedForwardOrder; ++k)
            sum += static_cast<uint32_t>(FixedMultiply(r->b[k], x[j - k]));
        for (int32_t k = 1; k <= r->feedbackOrder; ++k)
            sum -= static_cast<uint32_t>(FixedMultiply(r->a[k], y[j - k]));
        y[j] = static_cast<int32_t>(sum);
    }
    return 0;
}
