#pragma once
// Direct-form I filter over caller buffers, 8.24 coefficients and samples.
// Any thread, audio thread included.
#include <cstdint>

struct IirFilter
{
    const int32_t* input;   // first input; feedForwardOrder samples of history before it
    int32_t* output;        // first output; feedbackOrder samples of history before it
    const int32_t* a;       // feedback coefficients a[0..feedbackOrder]; a[0] unused
    const int32_t* b;       // feed-forward coefficients b[0..feedForwardOrder]
    int32_t feedbackOrder;
    int32_t feedForwardOrder;
    int32_t count;

    // y[j] = sum b[k] x[j-k] (k = 0..nb) - sum a[k] y[j-k] (k = 1..na), each
    // output stored before the next is computed; 32-bit wrapping sums. 0.
    static int32_t Run(IirFilter* record);
};
