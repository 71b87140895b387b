// CIPRotateImage: the half-turn evidence of Latin text and machine-readable zones.
#include "cardcrop/IPRotateImage.h"

#include "ipservice/IPRecog.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cwchar>

namespace {

// An engine that reads Latin print, with its class filter and the characters that still read as characters of
// its alphabet after a half turn. The zone engine knows '<' but not '>', so its fillers are evidence.
struct LatinReader
{
    int subType;
    int filter;
    const wchar_t* symmetric;
};

constexpr LatinReader kLatinReaders[] = {
    {11, 7, L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/"}, // Latin engine: digits, capitals, small letters
    {6, 0, L"016789OSUNIZHXLTPDEWM"},                      // zone engine: digits, capitals and '<' in OCR-B
};

// The squarest boxes read; enough for any card or page, and a bound on the time of a judgement.
constexpr size_t kLatinBoxes = 120;
// A reading wins with at least kLatinVotes votes and kLatinLead times the votes of the other.
constexpr int kLatinVotes = 6;
constexpr int kLatinLead = 3;
// Reading stops early once a lead is beyond doubt.
constexpr int kLatinSureVotes = 12;
constexpr int kLatinSureLead = 5;

// Print on a smaller image is mostly too small for the character boxes (components under 10 pixels are not
// segmented); such an image is read enlarged by a whole factor, at most kLatinMaxGrow.
constexpr int kLatinMinSide = 360;
constexpr int kLatinMaxGrow = 4;

bool InSet(const wchar_t* set, uint16_t code)
{
    return code == 0 || std::wcschr(set, static_cast<wchar_t>(code)) != nullptr;
}

double QualityOf(const OCR_RESULT& r)
{
    return CIPRotateImage::Quality(r);
}

bool Leads(int a, int b, int votes, int lead)
{
    return a >= votes && a >= lead * b;
}

struct LatinVotes
{
    int up = 0, down = 0;
    std::vector<tagRECT> upVoters, downVoters;
    bool Sure() const
    {
        return Leads(up, down, kLatinSureVotes, kLatinSureLead) || Leads(down, up, kLatinSureVotes, kLatinSureLead);
    }
};

// Each box is read in place and at its mirrored place in the turned image by each Latin reader; a pair whose
// codes are both outside the reader's symmetric set votes for the reading with the smaller distance when that
// reading is confident (quality above 0.2), as the platform reading votes. Voters are scaled down by shrink.
void ReadLatin(CRawImage& grey, CRawImage& greyTurned, std::vector<tagRECT> boxes, int shrink, LatinVotes& votes)
{
    std::stable_sort(boxes.begin(), boxes.end(), CIPRotateImage::sort_ccn2017);
    if (boxes.size() > kLatinBoxes)
        boxes.resize(kLatinBoxes);
    const int W = grey.m_nWidth, H = grey.m_nHeight;
    const auto shrunk = [shrink](const tagRECT& r) {
        return tagRECT{r.left / shrink, r.top / shrink, r.right / shrink, r.bottom / shrink};
    };
    CIPRecog recog;
    for (const LatinReader& reader : kLatinReaders) {
        if (!recog.RecogKernerInit(QUELBY_CHAR_ENGINE, reader.subType, reader.filter, 1))
            continue;
        for (const tagRECT& box : boxes) {
            const tagRECT mirrored{W - box.right, H - box.bottom, W - box.left, H - box.top};
            OCR_RESULT up{}, down{};
            if (recog.RecogChar(&grey, up, box) != 0 || InSet(reader.symmetric, up.wCode[0]))
                continue;
            if (recog.RecogChar(&greyTurned, down, mirrored) != 0 || InSet(reader.symmetric, down.wCode[0]))
                continue;
            if (down.wDistance[0] < up.wDistance[0]) {
                if (QualityOf(down) > 0.2) {
                    ++votes.down;
                    votes.downVoters.push_back(shrunk(mirrored));
                }
            } else if (QualityOf(up) > 0.2) {
                ++votes.up;
                votes.upVoters.push_back(shrunk(box));
            }
            if (votes.Sure())
                return;
        }
    }
}

} // namespace

bool CIPRotateImage::JudgeByLatinReading(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes,
                                         bool& flag, std::vector<tagRECT>& winners)
{
    if (grey.IsEmpty() || greyTurned.IsEmpty() || boxes.size() < 4)
        return false;
    LatinVotes votes;
    const int side = std::min(grey.m_nWidth, grey.m_nHeight);
    const int grow = std::min(kLatinMaxGrow, (kLatinMinSide + side - 1) / std::max(side, 1));
    if (grow > 1) {
        CRawImage big(grey), bigGrey, bigTurned, bigBinary;
        if (CImageScale::ResizeImage(big, static_cast<float>(grow)) == 0)
            return false;
        InitImage(big, bigGrey, bigTurned, bigBinary);
        std::vector<tagRECT> bigBoxes;
        CalculateCCN(bigBinary, bigBoxes);
        MergeCharVertical(bigBoxes);
        if (bigBoxes.size() < 4 || bigTurned.IsEmpty())
            return false;
        ReadLatin(bigGrey, bigTurned, std::move(bigBoxes), grow, votes);
    } else {
        ReadLatin(grey, greyTurned, boxes, 1, votes);
    }
    if (Leads(votes.down, votes.up, kLatinVotes, kLatinLead)) {
        flag = true;
        winners.insert(winners.end(), votes.downVoters.begin(), votes.downVoters.end());
        return true;
    }
    if (Leads(votes.up, votes.down, kLatinVotes, kLatinLead)) {
        flag = false;
        winners.insert(winners.end(), votes.upVoters.begin(), votes.upVoters.end());
        return true;
    }
    return false;
}

// Where the Latin reading decided against the platform reading, the side it chose has the Latin voters in its vote
// list too, so that a caller taking the text boxes of the chosen side finds the page's characters there.
bool CIPRotateImage::ApplyLatinReading(bool decided, bool latinFlag, bool flag, const std::vector<tagRECT>& winners)
{
    if (!decided || latinFlag == flag)
        return flag;
    std::vector<tagRECT>& side = latinFlag ? m_vecDownRect : m_vecUpRect;
    side.insert(side.end(), winners.begin(), winners.end());
    return latinFlag;
}
