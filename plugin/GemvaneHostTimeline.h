#pragma once
// Where a plug-in host's transport is, from what it reports at the start of
// each block. Hosts differ: one leaves the song position out, one repeats it
// for several calls (it refreshes it less often than it calls), one never
// moves it, one gives a value too large to advance, one gives it without its
// tempo, one jumps (a loop, a locate). The position is followed only when the
// host gives a usable one and a tempo (its own, or the pace at which its
// position moves when it gives none); between fresh reports it runs on at
// that tempo from the last one, so a repeated position is never the host
// falling behind. A fresh report a quarter beat or more from where the host
// should be, back or forward, is a jump (a loop's way back, a locate; without
// its tempo: one its last calls' pace does not explain as a tempo change):
// the epoch counts them, so that the piece enters the host's bar anew where
// the host is. Anything less is the host's own wobble (its position jittered
// by its clock, rounded to its MIDI clock's grid, late by a steady amount,
// drifting from the sample count) and is followed as drift: the place runs on
// at the tempo and moves a little each block toward the middle of the band
// the host's reports fall in (toward its top for a host that rounds down),
// never skipping. A jump seen on the first fresh report after repeated ones
// may have happened as early as the first repeat: the host's place then is
// up to the repeats' length late (GetLateBeats). A host that advances its
// report by its own estimate between refreshes shows no repeat: a jump back
// that lands a little past where its jumps landed before (a loop's start,
// seen late) is late by that much.
//
// Audio thread (the processor's block); allocates nothing.
#include <cstdint>

// What the host said at the start of a block (absent fields false).
struct GemvaneHostReport
{
    bool hasPpq = false;
    double ppq = 0.0;             // song position in beats
    double bpm = 0.0;             // the tempo the piece plays at (0: none given or not usable)
    bool hasBarStart = false;
    double barStart = 0.0;        // position of the last bar start, in beats
    bool hasSignature = false;
    int32_t numerator = 4;
    int32_t denominator = 4;
};

class GemvaneHostTimeline
{
public:
    // A fresh report this far (in beats) or further from where the host
    // should be is a jump: more than any host's wobble (two blocks of
    // jitter, its MIDI clock's grid of a 24th of a beat, a steady lag),
    // no more than a loop or locate a user makes.
    static constexpr double kJumpBeats = 0.25;
    // A jump back landing this far (in beats) or less past where one landed
    // before is taken as late by that much (a loop's way back seen late).
    static constexpr double kLateLandingBeats = 0.125;
    // Following the host's wobble: the place moves at most this part of a
    // block each block (a slight change of pace, never a skip), and the band
    // of its reports narrows by this part of a block each block (so that a
    // host that steadies is followed more closely).
    static constexpr double kDriftSlewPerBlock = 0.25;
    static constexpr double kBandDecayPerBlock = 0.01;
    // A given tempo this part or more away from the last block's is a tempo
    // change (a ramp's steps are smaller and are followed as drift).
    static constexpr double kTempoChangeRatio = 0.01;
    // A host whose fresh reports, this many in a row, lie on a grid of 1/96
    // beat rounds its position down to its MIDI clock: it is where its
    // highest reports say.
    static constexpr int kRoundedReports = 3;
    static constexpr double kRoundingGrid = 96.0;
    // Without the host's tempo, its pace is measured over at least this long
    // (a position rounded by the host then barely moves the tempo), and
    // taken at once from its last calls when its position is further than
    // kPaceOffMs off that pace (it changed its tempo).
    static constexpr double kPaceWindowMs = 250.0;
    static constexpr double kPaceOffMs = 1.0;

    // The transport stopped: the next report is taken as it comes.
    void Reset();
    // One block of `blockMs` with what the host reported at its start.
    void Block(const GemvaneHostReport& report, double blockMs);

    // Whether the host's position is followed in this block (else the piece
    // plays by the host's tempo alone).
    bool IsFollowing() const { return m_following; }
    // Where the host is at the start of this block, in beats.
    double GetBeats() const { return m_beats; }
    // The tempo the host's position moves at: its own when it gives one, else
    // the pace measured from its moving position (0 while unknown).
    double GetBpm() const { return m_bpm; }
    // Changes at each jump and each time following begins.
    int64_t GetEpoch() const { return m_epoch; }
    // Whether this block's report jumped (not only following beginning).
    bool Jumped() const { return m_jumped; }
    // How far the host's reports wobble around where it is, in beats (0 for a sample-exact host).
    double GetWobbleBeats() const { return m_bandHigh > -m_bandLow ? m_bandHigh : -m_bandLow; }
    // In a block that jumped: how long before it the jump may truly have
    // happened, in beats at the host's tempo (the calls its report stood
    // repeated right before the jump; 0 for a host that refreshed it).
    double GetLateBeats() const { return m_lateBeats; }
    // The host's bar in beats, 0 when it gives no usable time signature.
    double GetBarBeats() const { return m_barBeats; }
    // A host bar line, in beats: its last bar start when given, else 0.
    double GetBarOrigin() const { return m_barOrigin; }

    // Whether `ppq` is a song position the plug-in follows (finite, within its bound).
    static bool IsUsablePosition(double ppq);
    // A time signature's bar in beats, 0 for one the plug-in does not take.
    static double BarBeats(int32_t numerator, int32_t denominator);

private:
    // Without the host's tempo: the pace of its position (0 while unknown).
    double Pace(double ppq);
    // A fresh report `off` beats from where the host should be, within its
    // wobble: how far the place moves toward it this block.
    double Drift(double ppq, double off, double blockBeats);

    bool m_following = false;
    bool m_hasReport = false;  // a usable report came since the reset
    double m_lastReport = 0.0;
    double m_beats = 0.0;
    double m_bpm = 0.0;
    double m_next = 0.0;       // where the host should be at the next block
    // The band its fresh reports fall in since the last jump, in beats from where it should be.
    double m_bandHigh = 0.0;
    double m_bandLow = 0.0;
    int m_gridReports = 0;     // its last fresh reports on the rounding grid, in a row
    int64_t m_epoch = 0;
    bool m_jumped = false;
    double m_repeatedMs = 0.0;  // the calls since its last fresh report whose report repeated it
    double m_lateBeats = 0.0;
    bool m_hasLanding = false;  // where its last jump back landed, the earliest of those near it
    double m_landing = 0.0;
    double m_barBeats = 0.0;
    double m_barOrigin = 0.0;
    // The pace of a host without a tempo: measured from this report, this long ago.
    double m_pace = 0.0;
    double m_anchorPpq = 0.0;
    double m_anchorMs = -1.0;  // below 0: no anchor
    double m_freshPpq = 0.0;   // its last fresh report, this long ago
    double m_freshMs = 0.0;
    bool m_paceNext = false;   // the next measure is taken at once (a start or a jump), not after the window
    bool m_paceJumped = false;  // this report jumped from its pace
};
