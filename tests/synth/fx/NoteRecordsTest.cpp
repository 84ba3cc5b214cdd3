// Note records handed from the synthesizer to its voices, and the patch record.
#include <gtest/gtest.h>

#include "synth/fx/VosFxUnit.h"

namespace {

// Checks how a note record and a patch record start, copy and reset, and how a channel's bank
// select reaches the patch. The first test fills a note record, copies it and resets it, reading
// the fields after each step. The second drives one patch record through a table of controller,
// program and reset steps, where each row builds on the state the row before left.
TEST(NoteRecords, FreshRecordsAndCopies)
{
    VOS_FXSYNTH_NOTEINFO note;
    EXPECT_EQ(static_cast<int32_t>(sizeof note), note.size);
    DlsNoteData data;
    DlsNoteArticulationInfo art;
    note.key = 60;
    note.glideFromKey = -1;
    note.velocity = 100;
    note.noteData = &data;
    note.articulation = &art;
    note.drum = 1;
    note.voiceTranspose = -12;
    VOS_FXSYNTH_NOTEINFO copy;
    copy.size = 0;  // the size is the record's own, not copied
    copy.CopyFrom(note);
    EXPECT_EQ(0, copy.size);
    EXPECT_EQ(60, copy.key);
    EXPECT_EQ(-1, copy.glideFromKey);
    EXPECT_EQ(100, copy.velocity);
    EXPECT_EQ(&data, copy.noteData);
    EXPECT_EQ(&art, copy.articulation);
    EXPECT_EQ(1, copy.drum);
    EXPECT_EQ(-12, copy.voiceTranspose);
    // Reset clears the key and the pointers but keeps the size that construction wrote.
    note.Reset();
    EXPECT_EQ(0, note.key);
    EXPECT_EQ(nullptr, note.noteData);
    EXPECT_EQ(static_cast<int32_t>(sizeof note), note.size);

    EXPECT_EQ(28, kDlsArtCount);
    art.values[kDlsArtPan] = kDlsValueAbsent;
    art.Reset();
    EXPECT_EQ(0, art.values[kDlsArtPan]);

    DlsSampleDataLookup lookup;
    EXPECT_EQ(-1, lookup.patch.pendingBankLsb);
    EXPECT_EQ(1, lookup.playable);
}

struct PatchStep
{
    const char* what;
    char op;  // 'm' controller 0, 'l' controller 32, 'p' program change, 'r' reset
    int32_t value;
    uint8_t program, bankMsb, bankLsb, drum;
};

// Bank select and program change as a channel sees them.
TEST(DlsPatchId, BankSelectAndProgramChange)
{
    // The rows depend on their order. Controller 0 with 3 changes nothing yet; program 6 then puts
    // 3 in the LSB and leaves the MSB 0. With controller 32 sent as well, program 7 takes 121 as
    // the MSB and 0x102 as LSB 2, its high bit dropped.
    const PatchStep steps[] = {
        {"reset as a drum line", 'r', 1, 0, 0, 0, 1},
        {"program alone", 'p', 5, 5, 0, 0, 1},
        {"controller 0 alone selects the LSB", 'm', 3, 5, 0, 0, 1},
        {"and takes effect at the program change", 'p', 6, 6, 0, 3, 1},
        {"controller 0 then 32", 'm', 121, 6, 0, 3, 1},
        {"", 'l', 0x102, 6, 0, 3, 1},
        {"select MSB and LSB", 'p', 7, 7, 121, 2, 1},
        {"reset as a melodic line", 'r', 0, 0, 0, 0, 0},
    };
    DlsPatchId patch;
    for (const PatchStep& s : steps)
    {
        switch (s.op)
        {
            case 'm': patch.SetBankMsb(s.value); break;
            case 'l': patch.SetBankLsb(s.value); break;
            case 'p': patch.SetProgram(s.value); break;
            default: patch.Reset(s.value); break;
        }
        EXPECT_EQ(s.program, patch.program) << s.what;
        EXPECT_EQ(s.bankMsb, patch.bankMsb) << s.what;
        EXPECT_EQ(s.bankLsb, patch.bankLsb) << s.what;
        EXPECT_EQ(s.drum, patch.drum) << s.what;
    }
    // After the final reset no LSB is waiting, which -1 marks, since 0 is a valid bank.
    EXPECT_EQ(-1, patch.pendingBankLsb);

    patch.Set(10, 121, 200, 1);
    EXPECT_EQ(10, patch.program);
    EXPECT_EQ(121, patch.pendingBankSelect);
    EXPECT_EQ(200, patch.pendingBankLsb);  // zero-extended
    EXPECT_EQ(1, patch.defaultDrum);
}

} // namespace
