// CIPRotateImage: the half-turn evidence of Latin text and machine-readable zones.
#include "cardcrop/IPRotateImage.h"

#include "ipservice/IPRecog.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cwchar>

namespace {

// An engine that reads Latin print, with its class filter and the characters that still read as characters of
// its alphabet after a half turn (the platform reading's kSetB within that alphabet). The zone engine knows '<' but
// not '>', so its fillers are evidence.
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

// The boxes read at most: the characters of any card or page, and a bound on the time of a judgement.
constexpr size_t kLatinBoxes = 300;
// A reading wins with at least kLatinVotes votes and kLatinLead times the votes of the other: on the development
// phone photos no wrong reading led by two to one with six votes, while soft zones often lead the right way by
// less than three to one.
constexpr int kLatinVotes = 6;
constexpr int kLatinLead = 2;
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

// The boxes in reading order: those of text lines of three or more characters, the longest lines first, then the
// others, the squarest first; at most kLatinBoxes. Specks of a textured background are square too, and would crowd
// the characters out of the squarest boxes of a photo.
std::vector<tagRECT> BoxesToRead(CRawImage& binary, const std::vector<tagRECT>& boxes)
{
    std::vector<std::vector<tagRECT>> lines;
    CIPRotateImage::GenerateTextLines(binary, boxes, lines);
    std::vector<tagRECT> out;
    const auto in = [](const std::vector<tagRECT>& list, const tagRECT& r) {
        return std::any_of(list.begin(), list.end(), [&r](const tagRECT& o) {
            return o.left == r.left && o.top == r.top && o.right == r.right && o.bottom == r.bottom;
        });
    };
    for (const std::vector<tagRECT>& line : lines)
        if (line.size() >= 3)
            for (const tagRECT& r : line)
                if (!in(out, r))
                    out.push_back(r);
    std::vector<tagRECT> rest;
    for (const tagRECT& r : boxes)
        if (!in(out, r))
            rest.push_back(r);
    std::stable_sort(rest.begin(), rest.end(), CIPRotateImage::sort_ccn2017);
    out.insert(out.end(), rest.begin(), rest.end());
    if (out.size() > kLatinBoxes)
        out.resize(kLatinBoxes);
    return out;
}

// Each box is read in place and at its mirrored place in the turned image by each Latin reader; a pair whose
// codes are both outside the reader's symmetric set votes for the reading with the smaller distance when that
// reading is confident (quality above 0.2), as the platform reading votes. Voters are scaled down by shrink.
void ReadLatin(CRawImage& grey, CRawImage& greyTurned, const std::vector<tagRECT>& boxes, int shrink, LatinVotes& votes)
{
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

bool CIPRotateImage::JudgeByLatinReading(CRawImage& grey, CRawImage& greyTurned, CRawImage& binary,
                                         const std::vector<tagRECT>& boxes, bool& flag, std::vector<tagRECT>& winners)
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
        ReadLatin(bigGrey, bigTurned, BoxesToRead(bigBinary, bigBoxes), grow, votes);
    } else {
        ReadLatin(grey, greyTurned, BoxesToRead(binary, boxes), 1, votes);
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
