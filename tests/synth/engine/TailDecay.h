#pragma once
// How fast a reverb tail dies away once the note that fed it has ended: the
// wet part of a render (effects render minus dry render) measured in 10 ms
// RMS frames from a fixed time after the note-off, when the dry release of
// either synthesizer is far below the tail.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct TailDecay
{
    double dbPerSecond = 0;  // how fast the tail falls (positive); 0 when not measurable
    double tailToNoteDb = 0; // energy of the tail against the energy of the dry note
    double rt60() const { return dbPerSecond > 0 ? 60.0 / dbPerSecond : 0; }
};

// wet and dry are mono renders of one note after silence, at rate, with the
// note-off at frame noteOff. From 0.3 s after the note-off (the dry release
// of either synthesizer is then well below the tail) the tail's energy is
// summed, and its fall is a least-squares line through the frame levels until
// the tail is 40 dB below its start (at most 2 s).
inline TailDecay MeasureTailDecay(const std::vector<double>& wet, const std::vector<double>& dry, int rate,
                                  size_t noteOff)
{
    TailDecay result;
    const size_t n = std::min(wet.size(), dry.size());
    double noteEnergy = 0, tailEnergy = 0;
    for (size_t i = 0; i < n && i < noteOff; ++i)
        noteEnergy += dry[i] * dry[i];
    for (size_t i = noteOff + static_cast<size_t>(rate * 3 / 10); i < n; ++i)
        tailEnergy += wet[i] * wet[i];
    if (tailEnergy <= 0 || noteEnergy <= 0)
        return result;
    result.tailToNoteDb = 10 * std::log10(tailEnergy / noteEnergy);
    const size_t frame = static_cast<size_t>(rate / 100);
    const size_t start = noteOff + static_cast<size_t>(rate * 3 / 10);
    std::vector<double> t, level;
    for (size_t at = start; at + frame <= n && t.size() < 200; at += frame)
    {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i)
            e += wet[i] * wet[i];
        const double db = 10 * std::log10(e / frame + 1e-30);
        if (!level.empty() && db < level.front() - 40)
            break;
        t.push_back(double(at - start) / rate);
        level.push_back(db);
    }
    if (t.size() < 10)
        return result;
    double mt = 0, ml = 0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        mt += t[i];
        ml += level[i];
    }
    mt /= t.size();
    ml /= t.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        sxy += (t[i] - mt) * (level[i] - ml);
        sxx += (t[i] - mt) * (t[i] - mt);
    }
    result.dbPerSecond = sxx > 0 ? -sxy / sxx : 0;
    return result;
}
