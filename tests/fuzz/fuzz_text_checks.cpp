// The checks of recognised text: MRZ check digits and repairs, dates in their formats, identity numbers (resident
// and Hong Kong) and VINs, over characters and candidates from the input.
#include "postprocess/DateProcess.h"
#include "postprocess/IDNumber.h"
#include "postprocess/MRZ.h"
#include "postprocess/VINProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

// Characters mostly from the alphabets the checks know, now and then any code.
wchar_t Character(FuzzedDataProvider& in)
{
    // The table holds 45 characters once its closing zero is left out of the modulus; '<' fills
    // three places and 'X' two, so both are drawn more often. Byte 81 gives 81 % 45 = 36, the
    // first '<'.
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<<<Xx-./ ";
    const uint8_t byte = in.ConsumeIntegral<uint8_t>();
    // Seven bytes in eight stay in the table; the other 32 values take two more bytes for any
    // 16-bit code. Spent input reads as 0 and gives '0'.
    if (byte < 224)
        return static_cast<wchar_t>(kAlphabet[byte % (sizeof(kAlphabet) - 1)]);
    return static_cast<wchar_t>(in.ConsumeIntegral<uint16_t>());
}

// Lays out up to most characters from left to right, or none once the input is spent.
std::vector<OCR_RESULT> Characters(FuzzedDataProvider& in, size_t most)
{
    std::vector<OCR_RESULT> chars(in.ConsumeIntegralInRange<size_t>(0, most));
    int x = 0;
    for (OCR_RESULT& c : chars) {
        c.left = x;
        c.right = x + in.ConsumeIntegralInRange(0, 30);
        c.top = 0;
        c.bottom = in.ConsumeIntegralInRange(0, 40);
        // The step may be negative, so boxes can overlap: one ending at 12 with a step of -5 puts
        // the next left edge at 7.
        x = c.right + in.ConsumeIntegralInRange(-5, 20);
        for (int k = 0; k < kQuelbyCandidates; ++k) {
            c.wCode[k] = static_cast<uint16_t>(Character(in));
            // Distances are drawn independently, so candidates need not be in rising order and may
            // repeat.
            c.wDistance[k] = in.ConsumeIntegral<uint16_t>();
        }
    }
    return chars;
}

CStdStr<wchar_t> Text(FuzzedDataProvider& in, size_t most)
{
    CStdStr<wchar_t> text;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    for (size_t i = 0; i < n; ++i)
        text.push_back(Character(in));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Integers are taken from the end of the input, so its last byte picks the case: 7 % 5 = 2
    // runs the identity number checks.
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {
        std::vector<OCR_RESULT> line1 = Characters(in, 50), line2 = Characters(in, 50);
        CMRZ mrz;
        // Both numbers ignore the length of line2, so they can be negative, reversed or past its
        // end, even when it is empty.
        CMRZ::CheckDigit(line2, in.ConsumeIntegralInRange(-2, 50), in.ConsumeIntegralInRange(-2, 50));
        if (in.ConsumeBool())
            mrz.ModifyPPMRZ(line1, line2, in.ConsumeBool());
        else
            mrz.ModifyVSMRZ(line1, line2, in.ConsumeBool());
        mrz.CheckPPMRZ2(line2);
        break;
    }
    case 1: {
        CDateProcess dates;
        const CStdStr<wchar_t> inFormat = Text(in, 12), outFormat = Text(in, 12), text = Text(in, 24);
        CStdStr<wchar_t> out;
        dates.ProcessDateInfo(inFormat, text, outFormat, out, static_cast<RECOGTYPE>(in.ConsumeIntegralInRange(0, 30)));
        dates.MatchMonth(text.c_str());
        break;
    }
    case 2: {
        std::vector<OCR_RESULT> chars = Characters(in, 30);
        CIDNumber number;
        number.VerifyIDNumber(chars, in.ConsumeIntegralInRange(-2, 30), in.ConsumeIntegralInRange(-2, 30));
        number.ModifyIDNumber(chars, in.ConsumeIntegralInRange(0, 3));
        number.ConfirmDateCorrect(chars);
        break;
    }
    case 3: {
        std::vector<OCR_RESULT> chars = Characters(in, 30);
        hk_id_number_verify hk;
        // verify gets its own copy, so verifyEx starts from the characters as drawn.
        std::vector<OCR_RESULT> copy = chars;
        hk.verify(copy);
        hk.verifyEx(chars);
        break;
    }
    default: {
        std::vector<OCR_RESULT> chars = Characters(in, 40);
        CVINProcessor vin;
        vin.CheckRule(chars);
        // Copied after CheckRule, so both calls below start from the same characters.
        std::vector<OCR_RESULT> copy = chars;
        vin.processMoreThen17(copy);
        vin.processSpecialLetters(chars);
        break;
    }
    }
    return 0;
}
