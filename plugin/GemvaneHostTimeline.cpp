#include "plugin/GemvaneHostTimeline.h"

#include <algorithm>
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
    m_jumped = false;
    m_repeatedMs = 0.0;
    m_lateBeats = 0.0;
    m_following = false;
    m_hasReport = false;
    m_pace = 0.0;
    m_anchorMs = -1.0;
}

double GemvaneHostTimeline::Pace(double ppq)
{
    m_paceJumped = false;
    if (m_anchorMs < 0.0)
    {
        m_anchorPpq = m_freshPpq = ppq;
        m_anchorMs = m_freshMs = 0.0;
        m_paceNext = true;
        return m_pace;
    }
    if (ppq == m_freshPpq || !(m_freshMs > 0.0))
        return m_pace;  // not refreshed: the pace it had
    // Over the last call or calls (since its last fresh report), and over the window.
    const double recent = (ppq - m_freshPpq) / m_freshMs * 60000.0;
    const double measured = m_anchorMs > 0.0 ? (ppq - m_anchorPpq) / m_anchorMs * 60000.0 : recent;
    m_freshPpq = ppq;
    m_freshMs = 0.0;
    auto usable = [](double bpm) { return bpm >= 1.0 && bpm <= kGemvaneMaxHostTempo; };
    // Rounded, so that a steady host's pace stays the same tempo block after block.
    auto take = [this, ppq](double bpm) {
        m_pace = std::round(bpm * 1000.0) / 1000.0;
        m_paceNext = false;
        m_anchorPpq = ppq;
        m_anchorMs = 0.0;
    };
    if (m_pace > 0.0 && m_hasReport && !m_paceNext &&
        std::fabs(ppq - m_next) * 60000.0 / m_pace > kPaceOffMs)
    {
        // Off its pace by more than its rounding: a tempo change when its
        // last calls moved on at a tempo not far from it, else a jump (a
        // loop's way back, a locate), the pace then measured anew from here.
        if (usable(recent) && recent >= m_pace / 2 && recent <= m_pace * 2)
            take(recent);
        else
        {
            m_paceJumped = true;
            m_anchorPpq = ppq;
            m_anchorMs = 0.0;
            m_paceNext = true;
        }
        return m_pace;
    }
    if (!usable(recent))
    {
        // Moved back, or too slow or fast to be a tempo: no pace from this stretch.
        m_paceJumped = m_hasReport;
        m_anchorPpq = ppq;
        m_anchorMs = 0.0;
        return m_pace;
    }
    if (m_paceNext || m_pace <= 0.0)
        take(recent);
    else if (m_anchorMs >= kPaceWindowMs && usable(measured))
        take(measured);
    return m_pace;
}

double GemvaneHostTimeline::Drift(double ppq, double off, double blockBeats)
{
    const double grid = ppq * kRoundingGrid;
    m_gridReports = std::fabs(grid - std::round(grid)) < 1e-6 ? m_gridReports + 1 : 0;
    // The band narrows a little each block, and takes this report in.
    const double decay = kBandDecayPerBlock * blockBeats;
    m_bandHigh -= decay;
    m_bandLow += decay;
    if (m_bandHigh < m_bandLow)
        m_bandHigh = m_bandLow = (m_bandHigh + m_bandLow) / 2;
    m_bandHigh = std::max(m_bandHigh, off);
    m_bandLow = std::min(m_bandLow, off);
    // Where the host is within its band: its middle for a jitter or a lag,
    // its top for a host that rounds down (its freshest reports are nearly exact).
    const double target = m_gridReports >= kRoundedReports ? m_bandHigh : (m_bandHigh + m_bandLow) / 2;
    const double slew = kDriftSlewPerBlock * blockBeats;
    const double step = std::clamp(target, -slew, slew);
    // The band is kept from the place it moved to.
    m_bandHigh -= step;
    m_bandLow -= step;
    return step;
}

void GemvaneHostTimeline::Block(const GemvaneHostReport& report, double blockMs)
{
    m_jumped = false;
    m_lateBeats = 0.0;
    if (!report.hasPpq || !IsUsablePosition(report.ppq))
    {
        // No position to follow: the tempo alone.
        Reset();
        m_bpm = 0.0;
        return;
    }
    const bool tempoGiven = report.bpm > 0.0 && std::isfinite(report.bpm);
    if (tempoGiven)
    {
        m_pace = 0.0;
        m_anchorMs = -1.0;
    }
    const double bpm = tempoGiven ? report.bpm : Pace(report.ppq);
    if (m_anchorMs >= 0.0)
    {
        m_anchorMs += blockMs;
        m_freshMs += blockMs;
    }
    if (!(bpm > 0.0))
    {
        // No tempo known yet to run on with: the tempo alone.
        m_following = false;
        m_hasReport = false;
        m_bpm = 0.0;
        return;
    }
    if (!m_hasReport)
    {
        // Following begins: the piece is placed against the host anew.
        m_beats = report.ppq;
        m_bandHigh = m_bandLow = 0.0;
        m_gridReports = 0;
        ++m_epoch;
    }
    else if (report.ppq == m_lastReport)
    {
        // The same position again: the host did not refresh it, its transport ran on.
        m_beats = m_next;
        m_repeatedMs += blockMs;
    }
    else
    {
        // Without its tempo the pace tells; with it, a quarter beat or more
        // off where it should be (a loop of a quarter beat too).
        const double off = report.ppq - m_next;
        // A tempo change inside the last block left the host off where the
        // old tempo put it by a part of a block: it is where it says, and the
        // band of its wobble starts anew from there.
        const bool tempoChanged = tempoGiven && m_bpm > 0.0 && std::fabs(bpm - m_bpm) > kTempoChangeRatio * m_bpm;
        if (tempoGiven ? std::fabs(off) >= kJumpBeats : m_paceJumped)
        {
            ++m_epoch;
            m_jumped = true;
            // Its wobble stays what it was: the report it jumped to has it too.
            m_beats = report.ppq;
            // At most the calls its report stood repeated before it.
            m_lateBeats = m_repeatedMs * bpm / 60000.0;
            if (off < 0.0)
            {
                // Back to a little past where it landed before: the same loop start, reached that long ago.
                const double past = report.ppq - m_landing;
                if (m_hasLanding && past >= 0.0 && past <= kLateLandingBeats)
                    m_lateBeats = past;
                else
                    m_landing = report.ppq;
                m_hasLanding = true;
            }
        }
        else if (!tempoGiven)
            m_beats = report.ppq;
        else if (tempoChanged)
        {
            m_beats = report.ppq;
            m_bandHigh = m_bandLow = 0.0;
        }
        else
            m_beats = m_next + Drift(report.ppq, off, blockMs * bpm / 60000.0);
    }
    if (report.ppq != m_lastReport || !m_hasReport)
        m_repeatedMs = 0.0;
    m_following = true;
    m_hasReport = true;
    m_lastReport = report.ppq;
    m_bpm = bpm;
    m_next = m_beats + blockMs * bpm / 60000.0;
    m_barBeats = report.hasSignature ? BarBeats(report.numerator, report.denominator) : 0.0;
    // A bar start once given stays a bar line while the host repeats it.
    m_barOrigin = report.hasBarStart && IsUsablePosition(report.barStart) ? report.barStart : 0.0;
}
