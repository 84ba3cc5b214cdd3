#pragma once
// The short-lived shapes a visualiser draws for notes and touches. Every
// particle shares one motion: placed at random, it recedes towards the centre
// of the drawing area, shrinking and fading; placed by a touch, it grows and
// becomes more opaque where the finger put it. A rain drop is rings of colour
// around a core; a lyric word is a text that fades out.
//
// Reference-counted: the visualiser's list holds one reference, a frame one
// more while it draws. Message thread only.
#include <cstdint>

#include "base/KxBase.h"
#include "base/KxRandom.h"
#include "base/KxString.h"

class KxFont;
class KxGraphicsContext;
class KxVisualiser;

// The generator shared by the particles and the Shades kind: seeded with 0
// (its own address, or the base library's self-seed hook) on first use.
KxRandom& VisualiserRandom();
// Seeds it again with 0 (tests install the self-seed hook first).
void VisualiserRandomReseed();

// A light colour word with transparency t: one channel stays 255, the
// others lie in 127 to 253.
uint32_t RandomBrightColour(uint32_t transparency);

class KxParticle : public KxBase
{
public:
    // Holds one reference at once.
    KxParticle() { KxBase::Init(); }
    ~KxParticle() override = default;

    // One step of motion in an area of w × h.
    virtual void Update(int32_t w, int32_t h) = 0;
    virtual void Draw(KxGraphicsContext* ctx, int32_t w, int32_t h) = 0;
};

class VisualNoteOnParticle : public KxParticle
{
public:
    // Birth time now; start and current point unset (-1, -1); the font size
    // is the visualiser's word font's (0 without one).
    VisualNoteOnParticle(KxVisualiser* visualiser, int32_t velocity);
    ~VisualNoteOnParticle() override = default;

    void Update(int32_t, int32_t) override {}
    void Draw(KxGraphicsContext*, int32_t, int32_t) override {}

    // A touch's particle: placed at (x, y) at depth 0.
    void SetPosition(int32_t x, int32_t y);

    bool IsDead() const { return m_dead; }
    bool IsPlaced() const { return m_placed; }
    bool IsInitialised() const { return m_initialised; }
    uint32_t GetBirthTime() const { return m_birth; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetStartX() const { return m_startX; }
    int32_t GetStartY() const { return m_startY; }
    int32_t GetWidth() const { return m_w; }
    int32_t GetHeight() const { return m_h; }
    int32_t GetBaseWidth() const { return m_baseW; }
    float GetDepth() const { return m_depth; }
    float GetScale() const { return m_scale; }
    uint32_t GetColour() const { return m_colour; }

protected:
    KxVisualiser* m_visualiser;
    bool m_placed = false;
    uint32_t m_birth;
    bool m_initialised = false;
    int32_t m_velocity;
    int32_t m_startX = -1, m_startY = -1;
    int32_t m_x = -1, m_y = -1;
    float m_depth = 0.0f;
    float m_depthSpeed = 0.0f;
    int32_t m_fontSize = 0;
    int32_t m_appliedFontSize = 0;
    float m_scale = 1.0f;
    uint32_t m_colour = 0;
    int32_t m_baseW = 0, m_baseH = 0;
    int32_t m_w = 0, m_h = 0;
    int32_t m_growX = -1, m_growY = -1;
    bool m_dead = false;
};

// A filled ellipse in a random bright colour.
class VisualNoteOnParticle_Blob : public VisualNoteOnParticle
{
public:
    using VisualNoteOnParticle::VisualNoteOnParticle;
    void Update(int32_t w, int32_t h) override;
    void Draw(KxGraphicsContext* ctx, int32_t w, int32_t h) override;
};

// A ring that widens and fades within 4 s around a core that shrinks and
// fades within 8 s; it dies before it is 6 s old.
class VisualNoteOnParticle_Rain : public VisualNoteOnParticle_Blob
{
public:
    VisualNoteOnParticle_Rain(KxVisualiser* visualiser, int32_t note, int32_t velocity);
    void Update(int32_t w, int32_t h) override;
    void Draw(KxGraphicsContext* ctx, int32_t w, int32_t h) override;

    uint32_t GetOuterColour() const { return m_outer; }
    uint32_t GetInnerColour() const { return m_inner; }
    uint32_t GetCoreColour() const { return m_core; }

private:
    uint32_t m_outer = 0;
    uint32_t m_inner = 0;
    uint32_t m_core = 0;
};

// A word of the lyrics in its own (unshared) font that fades out within
// about 128 frames.
class VisualNoteOnParticle_LyricWord : public VisualNoteOnParticle_Blob
{
public:
    VisualNoteOnParticle_LyricWord(KxVisualiser* visualiser, int32_t note, int32_t velocity, KxFont* wordFont,
                                   const char* word, uint32_t colour);
    ~VisualNoteOnParticle_LyricWord() override;
    void Update(int32_t w, int32_t h) override;
    void Draw(KxGraphicsContext* ctx, int32_t w, int32_t h) override;

    uint32_t GetWordColour() const { return m_wordColour; }
    const KxString& GetWord() const { return m_word; }
    int32_t GetWordWidth() const { return m_wordWidth; }

private:
    KxFont* m_font = nullptr;
    KxString m_word;
    uint32_t m_wordColour;
    int32_t m_wordWidth = 0;
};
