#pragma once
// Frequency of a rendered signal from its rising zero crossings (linearly
// interpolated between samples), and cents between two frequencies.
#include <cmath>
#include <cstdint>
#include <vector>

namespace signal_measure {

// Mean frequency between the first and last rising crossing of samples
// [begin, end); 0 when fewer than two crossings.
inline double Frequency(const std::vector<int32_t>& x, double rate, size_t begin = 0, size_t end = 0)
{
    if (end == 0 || end > x.size())
        end = x.size();
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
    {
        if (x[i - 1] < 0 && x[i] >= 0)
        {
            const double t = (i - 1) + static_cast<double>(-x[i - 1]) / (static_cast<double>(x[i]) - x[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

inline double Cents(double measured, double expected)
{
    return 1200.0 * std::log2(measured / expected);
}

inline std::vector<int32_t> Sine(double hz, double rate, int32_t frames, double amplitude = 0.5)
{
    std::vector<int32_t> x(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        x[i] = static_cast<int32_t>(amplitude * 16777216.0 * std::sin(2.0 * M_PI * hz * i / rate));
    return x;
}

inline double Rms(const std::vector<int32_t>& x, size_t begin, size_t end)
{
    double s = 0;
    for (size_t i = begin; i < end; ++i)
        s += (x[i] / 16777216.0) * (x[i] / 16777216.0);
    return end > begin ? std::sqrt(s / (end - begin)) : 0.0;
}

}  // namespace signal_measure
