#include "plugin/GemvaneHostTimeline.h"

#include <cmath>

#include "plugin/GemvanePluginLimits.h"

bool GemvaneHostTimeline::IsUsablePosition(double ppq)
{
    return std::isfinite(ppq) && std::fabs(ppq) <= kGemvaneMaxHostPositionBeats;
}

double GemvaneHostTimeline::BarBeats(int32_t numerator, int32_t denominator)
{
    if (numerator < 1 || numerator > kGemvaneMaxHostSignatureValue || denominator < 1 ||
        denominator > kGemvaneMaxHostSignatureValue || (denominator & (denominator - 1)) != 0)
        return 0.0;
    return 4.0 * numerator / denominator;
}

void GemvaneHostTimeline::Reset()
{
    m_following = false;
    m_hasReport = false;
}

void GemvaneHostTimeline::Block(const GemvaneHostReport& report, double blockMs)
{
    if (!report.hasPpq || !IsUsablePosition(report.ppq) || !(report.bpm > 0.0) || !std::isfinite(report.bpm))
    {
        // No position to follow (or no tempo to run on with): the tempo alone.
        m_following = false;
        m_hasReport = false;
        return;
    }
    if (!m_hasReport)
    {
        // Following begins: the piece is placed against the host anew.
        m_beats = report.ppq;
        ++m_epoch;
    }
    else if (report.ppq == m_lastReport)
    {
        // The same position again: the host did not refresh it, its transport ran on.
        m_beats = m_next;
    }
    else
    {
        if (std::fabs(report.ppq - m_next) > kJumpBeats)
            ++m_epoch;
        m_beats = report.ppq;
    }
    m_following = true;
    m_hasReport = true;
    m_lastReport = report.ppq;
    m_next = m_beats + blockMs * report.bpm / 60000.0;
    m_barBeats = report.hasSignature ? BarBeats(report.numerator, report.denominator) : 0.0;
    // A bar start once given stays a bar line while the host repeats it.
    m_barOrigin = report.hasBarStart && IsUsablePosition(report.barStart) ? report.barStart : 0.0;
}
