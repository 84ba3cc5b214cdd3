// The SP-MIDI tagger without a window: line order, MIP values, the rewritten
// file (read back by the MIDI file module), an existing message replaced in
// place, and files or descriptions whose lengths and positions lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sound/midi/VosMomMidifile.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "tests/sound_dialogs/spmidi/SpmidiTestSupport.h"

namespace spmiditest {
namespace {

// Notes the MIDI file module plays from bytes, and its MIP table.
struct ReadBack
{
    int32_t notesOn = 0;
    VosMomMipTable mip{};
    // Stays false if the file object could not be created, so a refused file never looks like one
    // with no notes.
    bool ok = false;

    // Sequences the file into a queue and counts what comes out. To be ok, Sequence must not fail
    // and the damage text must be empty, so a file that was read with complaints does not pass.
    explicit ReadBack(const std::vector<uint8_t>& bytes)
    {
        VosMomR* queue = VosMomR::CreateAndOpen(nullptr, nullptr);
        VosMomMidifile* file =
            VosMomMidifile::CreateAndOpen(queue, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
        if (file)
        {
            ok = file->Sequence() >= 0 && std::string(file->GetDamage()).empty();
            mip = file->GetMip();
            for (const SentEvent& e : DrainQueue(queue))
                if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes.size() > 2 && e.bytes[2] > 0) ++notesOn;
            file->Release();
        }
        queue->Release();
    }
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n)
{
    // There is no range check: at + n must not exceed the vector's size, or the iterators run past
    // its end.
    return std::vector<uint8_t>(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at + n));
}

TEST(SpmidiTagger, LinesOneAndTenListedInOrderAndWritten)
{
    const std::vector<uint8_t> file = TwoTrackFile(LinesOneAndTen());
    Opened o(file);
    ASSERT_TRUE(o.open);
    ASSERT_EQ(o.tagger.GetLineCount(), 2);
    EXPECT_EQ(o.tagger.GetLine(0), 0);
    // Lines are counted from 0 here, so 9 is the line the panel shows as 10.
    EXPECT_EQ(o.tagger.GetLine(1), 9);
    EXPECT_EQ(o.tagger.GetLinePeak(0), 3);
    EXPECT_EQ(o.tagger.GetLinePeak(1), 2);
    EXPECT_EQ(o.tagger.GetMip(0), 3);
    // MIP values are cumulative: the second covers both lines. It is 4 and not 3 + 2 = 5 because
    // the two peaks do not fall together.
    EXPECT_EQ(o.tagger.GetMip(1), 4);
    EXPECT_EQ(o.tagger.GetOverallPeak(), 4);

    int32_t result = 1;
    const std::vector<uint8_t> out = o.Rewritten(&result);
    ASSERT_EQ(result, kVosSpmidiRewriteOk);
    // The header chunk is copied as its length says: 14 bytes, no track byte.
    EXPECT_EQ(Slice(out, 0, 14), Slice(file, 0, 14));
    // The track length grows by the whole inserted event: one delta byte, F0, the length byte and
    // the 9 bytes it counts make 12.
    EXPECT_EQ(Big32(&out[18]), Big32(&file[18]) + 12);
    const std::vector<uint8_t> tag = {0x00, 0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x00, 0x03, 0x09, 0x04, 0xF7};
    EXPECT_EQ(Slice(out, 22, 12), tag);
    // The old track data follows unchanged, then the second track.
    EXPECT_EQ(Slice(out, 34, out.size() - 34), Slice(file, 22, file.size() - 22));

    const ReadBack back(out);
    ASSERT_TRUE(back.ok);
    // The original is read by the same module, so the comparison shows that tagging neither lost
    // nor added a note.
    EXPECT_EQ(back.notesOn, ReadBack(file).notesOn);
    ASSERT_EQ(back.mip.count, 2);
    EXPECT_EQ(back.mip.channelByRank[0], 0);
    EXPECT_EQ(back.mip.channelByRank[1], 9);
    EXPECT_EQ(back.mip.mipByRank[1], 4);
}

TEST(SpmidiTagger, MovingALineUpGivesItsOwnPeakFirst)
{
    Opened o(TwoTrackFile(LinesOneAndTen()));
    ASSERT_TRUE(o.open);
    EXPECT_FALSE(o.tagger.Swap(1));  // the last position has nothing below
    EXPECT_FALSE(o.tagger.Swap(-1));
    ASSERT_TRUE(o.tagger.Swap(0));
    // Swap changes the order, and Recompute then brings the MIP values in line with it before they
    // are read.
    ASSERT_TRUE(o.tagger.Recompute());
    EXPECT_EQ(o.tagger.GetLine(0), 9);
    EXPECT_EQ(o.tagger.GetMip(0), 2);
    EXPECT_EQ(o.tagger.GetMip(1), 4);
    const std::vector<uint8_t> out = o.Rewritten();
    const std::vector<uint8_t> tag = {0x00, 0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x02, 0x00, 0x04, 0xF7};
    EXPECT_EQ(Slice(out, 22, 12), tag);
    // The opening copy is the file as opened, with a NUL after it.
    int32_t size = 0;
    // Ownership passes to the caller, who releases the copy with KxFree; the tagger then reports
    // that it holds none.
    uint8_t* copy = o.tagger.TakeOpeningCopy(&size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + size), o.bytes);
    EXPECT_EQ(copy[size], 0);
    KxFree(copy);
    EXPECT_FALSE(o.tagger.HasOpeningCopy());
    EXPECT_EQ(o.tagger.Rewrite(nullptr, nullptr), kVosSpmidiRewriteRefused);
}

TEST(SpmidiTagger, NeedAbove246IsWritten246)
{
    std::vector<uint8_t> low, high;
    for (int key = 0; key < 125; ++key)
    {
        low.push_back(static_cast<uint8_t>(key));
        high.push_back(static_cast<uint8_t>(key));
    }
    Opened o(TwoTrackFile({{0, 0, 50, low}, {1, 0, 50, high}}));
    ASSERT_TRUE(o.open);
    EXPECT_EQ(o.tagger.GetMip(0), 125);
    // Two lines of 125 keys sounding together need 250, which is cut to 246. The first line's 125
    // is below the cap and stays.
    EXPECT_EQ(o.tagger.GetMip(1), 246);
    // The last byte of the message is F7, so the one before it is the MIP value of the last line.
    EXPECT_EQ(o.tagger.GetMessage()[o.tagger.GetMessageLength() - 2], 246);
}

TEST(SpmidiTagger, ExistingMessageIsReplacedInPlaceAndLeadsTheOrder)
{
    // Line 10 first, then a line without notes (6) and a repeat of 10: both left out.
    const std::vector<uint8_t> old = {0x00, 0xF0, 0x0B, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x02, 0x05, 0x07, 0x09, 0x02, 0xF7};
    const std::vector<uint8_t> file = TwoTrackFile(LinesOneAndTen(), old);
    Opened o(file);
    ASSERT_EQ(o.walked, kVosSpmidiFileOk);
    ASSERT_NE(o.walk.mipMessage, nullptr);
    EXPECT_EQ(o.walk.mipMessageLength, 11);
    // Track data starts at offset 22, and the position skips delta time, F0 and length byte, so it
    // points at the first 7F. The length of 11 counts from there through F7.
    EXPECT_EQ(o.walk.chunks[0].mipPosition, o.bytes.data() + 22 + 3);
    EXPECT_EQ(o.walk.chunks[0].insertFlag, 0);
    ASSERT_TRUE(o.open);
    ASSERT_EQ(o.tagger.GetLineCount(), 2);
    EXPECT_EQ(o.tagger.GetLine(0), 9);
    EXPECT_EQ(o.tagger.GetLine(1), 0);

    const std::vector<uint8_t> out = o.Rewritten();
    // length + new - (old MIP length + 2)
    EXPECT_EQ(Big32(&out[18]), Big32(&file[18]) + 11 - (11 + 2));
    const std::vector<uint8_t> tag = {0x00, 0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x02, 0x00, 0x04, 0xF7};
    EXPECT_EQ(Slice(out, 22, 12), tag);
    // The rest starts at 22 + 14 = 36 in the old file and at 22 + 12 = 34 in the new one.
    EXPECT_EQ(Slice(out, 34, out.size() - 34), Slice(file, 22 + old.size(), file.size() - 22 - old.size()));
    // Tagging the tagged file again finds the new message and keeps the size.
    Opened again(out);
    ASSERT_TRUE(again.open);
    EXPECT_EQ(again.Rewritten(), out);
}

TEST(SpmidiTagger, InsertPositionPutsTheMessageAfterThatByte)
{
    // The track begins with a track name; the opener asks for the message after it.
    const std::vector<uint8_t> name = {0x00, 0xFF, 0x03, 0x02, 'h', 'i'};
    const std::vector<uint8_t> file = TwoTrackFile(LinesOneAndTen(), name);
    Opened o(file);
    ASSERT_TRUE(o.open);
    o.walk.chunks[0].insertFlag = 1;
    // Points at the last byte of the name event, the letter i at offset 27, so the new event's
    // delta time lands at offset 28 and its F0 at 29.
    o.walk.chunks[0].insertPosition = o.bytes.data() + 22 + name.size() - 1;
    // Opened again because the description changed after the first Open, and without a message, so
    // nothing but the insert position decides the place.
    ASSERT_TRUE(o.tagger.Open(&o.walk.info, nullptr, 0, nullptr));
    const std::vector<uint8_t> out = o.Rewritten();
    EXPECT_EQ(Slice(out, 22, name.size()), name);
    EXPECT_EQ(out[22 + name.size()], 0x00);
    EXPECT_EQ(out[22 + name.size() + 1], 0xF0);
    EXPECT_TRUE(ReadBack(out).ok);
}

// Files whose own lengths lie, or that are no MIDI file: refused whole.
TEST(SpmidiTagger, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = TwoTrackFile(LinesOneAndTen());
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        VosSpmidiFileResult expected;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, kVosSpmidiFileTooShort});
    cases.push_back({"header cut", Slice(good, 0, 13), kVosSpmidiFileTooShort});
    {
        std::vector<uint8_t> b = good;
        b[0] = 'X';
        cases.push_back({"no MThd", b, kVosSpmidiFileNotMidi});
    }
    {
        std::vector<uint8_t> b = good;
        // The low byte of the header length: 5 is one short of the 6 bytes a MIDI header holds.
        b[7] = 5;
        cases.push_back({"header below 6 bytes", b, kVosSpmidiFileNotMidi});
    }
    {
        std::vector<uint8_t> b = good;
        b[4] = 0x7F;
        cases.push_back({"header length past the file", b, kVosSpmidiFileBadLength});
    }
    {
        std::vector<uint8_t> b = good;
        b[18] = 0x01;
        cases.push_back({"track length past the file", b, kVosSpmidiFileBadLength});
    }
    {
        std::vector<uint8_t> b = good;
        // A length of 0xFFFFFFFF is -1 when read as signed, and added to an offset in 32 bits it
        // wraps to a small number. A plain end-of-chunk comparison could then let it pass.
        b[18] = b[19] = b[20] = b[21] = 0xFF;
        cases.push_back({"track length wraps", b, kVosSpmidiFileBadLength});
    }
    {
        std::vector<uint8_t> b = good;
        // Three bytes cannot hold the 8-byte chunk header, although both tracks before them are
        // whole.
        b.insert(b.end(), {'M', 'T', 'r'});
        cases.push_back({"chunk header cut", b, kVosSpmidiFileBadLength});
    }
    {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[14], "XTrk", 4);
        cases.push_back({"first chunk no track", b, kVosSpmidiFileNoTrack});
    }
    cases.push_back({"header only", Slice(good, 0, 14), kVosSpmidiFileNoTrack});
    {
        std::vector<uint8_t> b(static_cast<size_t>(kVosSpmidiMaxFileBytes) + 1, 0);
        // The good file stands in front of the zeros, so the size is what must get it refused.
        std::memcpy(b.data(), good.data(), good.size());
        cases.push_back({"file above the cap", b, kVosSpmidiFileTooLarge});
    }
    {
        std::vector<uint8_t> b = Slice(good, 0, 14);
        // The loop runs to the limit inclusive, which makes one empty 8-byte track more than
        // allowed.
        for (int32_t i = 0; i <= kVosSpmidiMaxChunks; ++i) b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        cases.push_back({"chunks above the cap", b, kVosSpmidiFileTooLarge});
    }
    for (const Case& c : cases)
    {
        Opened o(c.bytes);
        EXPECT_EQ(o.walked, c.expected) << c.label;
        // No partial result is left, even where good chunks came before the bad one.
        EXPECT_EQ(o.walk.info.chunkCount, 0) << c.label;
        EXPECT_FALSE(o.open) << c.label;
        EXPECT_EQ(o.tagger.GetLineCount(), 0) << c.label;
    }
}

// A MIP message whose length byte runs past its track is no MIP message:
// the new one is inserted in front and the old bytes stay as they were.
TEST(SpmidiTagger, MessageLengthPastTheTrackIsNoMessage)
{
    // The length byte 0x7E claims 126 bytes, although F7 comes only five bytes after it.
    const std::vector<uint8_t> lead = {0x00, 0xF0, 0x7E, 0x7F, 0x7F, 0x0B, 0x01, 0xF7};
    Opened o(TwoTrackFile(LinesOneAndTen(), lead));
    ASSERT_EQ(o.walked, kVosSpmidiFileOk);
    EXPECT_EQ(o.walk.mipMessage, nullptr);
    EXPECT_EQ(o.walk.chunks[0].mipPosition, nullptr);
}

// Descriptions made by an opener are checked against the bytes they point into.
TEST(SpmidiTagger, DescriptionsPointingOutsideAreRefused)
{
    // A valid message of 7 counted bytes, so that each case starts from a file that opens and
    // spoils one thing in its description.
    const std::vector<uint8_t> old = {0x00, 0xF0, 0x07, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x02, 0xF7};
    struct Case
    {
        const char* label;
        void (*damage)(VosSpmidiWalk& walk, const uint8_t* data, int32_t size);
        VosSpmidiFileResult expected;
    };
    const Case cases[] = {
        {"MIP length past the track",
         [](VosSpmidiWalk& w, const uint8_t*, int32_t) { w.chunks[0].mipLength = 1000; }, kVosSpmidiFileBadLength},
        {"MIP length negative", [](VosSpmidiWalk& w, const uint8_t*, int32_t) { w.chunks[0].mipLength = -3; },
         kVosSpmidiFileBadLength},
        {"MIP at the track start (no room for F0 and length)",
         [](VosSpmidiWalk& w, const uint8_t*, int32_t) { w.chunks[0].mipPosition = w.chunks[0].chunk + 8; },
         kVosSpmidiFileBadPosition},
        {"MIP in the second track",
         [](VosSpmidiWalk& w, const uint8_t*, int32_t) { w.chunks[0].mipPosition = w.chunks[1].chunk + 12; },
         kVosSpmidiFileBadPosition},
        {"insert outside the track",
         [](VosSpmidiWalk& w, const uint8_t* d, int32_t) {
             // The message position is cleared first, so that the insert position is what gets
             // judged; d + 3 lies inside the header chunk.
             w.chunks[0].mipPosition = nullptr;
             w.chunks[0].insertFlag = 1;
             w.chunks[0].insertPosition = d + 3;
         },
         kVosSpmidiFileBadPosition},
        {"chunk before the header's end",
         [](VosSpmidiWalk& w, const uint8_t* d, int32_t) { w.chunks[1].chunk = d + 10; }, kVosSpmidiFileBadPosition},
        {"chunk past the file",
         [](VosSpmidiWalk& w, const uint8_t* d, int32_t n) { w.chunks[1].chunk = d + n + 100; },
         kVosSpmidiFileBadPosition},
        {"chunks out of order",
         [](VosSpmidiWalk& w, const uint8_t*, int32_t) { std::swap(w.chunks[0].chunk, w.chunks[1].chunk); },
         kVosSpmidiFileBadPosition},
        {"header elsewhere", [](VosSpmidiWalk& w, const uint8_t* d, int32_t) { w.info.header = d + 1; },
         kVosSpmidiFileBadPosition},
        {"more chunks than held",
         [](VosSpmidiWalk& w, const uint8_t*, int32_t) { w.info.chunkCount = kVosSpmidiMaxChunks + 1; },
         kVosSpmidiFileTooLarge},
        {"no chunks", [](VosSpmidiWalk& w, const uint8_t*, int32_t) { w.info.chunkCount = 0; },
         kVosSpmidiFileNoTrack},
    };
    for (const Case& c : cases)
    {
        Opened o(TwoTrackFile(LinesOneAndTen(), old));
        // The tagger has opened the good file before the damage, so the checks below also show
        // that a refused Open leaves neither the earlier copy nor anything to rewrite.
        ASSERT_TRUE(o.open) << c.label;
        c.damage(o.walk, o.bytes.data(), static_cast<int32_t>(o.bytes.size()));
        VosSpmidiLayout layout;
        // The check is called directly for the exact reason, since Open only answers true or
        // false.
        EXPECT_EQ(VosSpmidiCheckFile(o.walk.info, o.bytes.data(), static_cast<int32_t>(o.bytes.size()), &layout),
                  c.expected)
            << c.label;
        EXPECT_FALSE(o.tagger.Open(&o.walk.info, o.walk.mipMessage, o.walk.mipMessageLength, nullptr)) << c.label;
        EXPECT_FALSE(o.tagger.HasOpeningCopy()) << c.label;
        int32_t result = 0;
        EXPECT_TRUE(o.Rewritten(&result).empty()) << c.label;
        EXPECT_EQ(result, kVosSpmidiRewriteRefused) << c.label;
    }
}

}  // namespace
}  // namespace spmiditest
