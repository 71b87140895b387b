/*
 * Repairs a field made of a Chinese brand and a Latin model code. CheckModel runs the steps in a
 * fixed order: the brand's last character is mended and missing hyphens are inserted, then the
 * text is matched with the brand list, and finally wide ideographs in the model part are split in
 * two and read again. The match leaves the brand length in m_nBrandLength, which tells the
 * splitting step where to start, and its alignment in m_vecMatch, which the rewriting needs. The
 * free functions at the end of the chain split a box and read its parts without touching the unit.
 */
#include "postprocess/BrandModel.h"

#include "image/ConnectAnalyzer.h"
#include "locate/ImageTool.h"
#include "postprocess/Address.h"

#include <algorithm>

namespace {

constexpr uint16_t kPai = 0x724C; // 牌
const uint16_t kPaiLookAlikes[] = {0x724C, 0x813E, 0x5564, 0x5A62, 0x7891, 0x8284, 0x9AC0, 0x8084};

bool IsPaiLookAlike(uint16_t c)
{
    return std::find(std::begin(kPaiLookAlikes), std::end(kPaiLookAlikes), c) != std::end(kPaiLookAlikes);
}

// Candidates that the reader does not fill keep the empty code and distance instead of a zero that
// could pass for a reading.
OCR_RESULT EmptyResult()
{
    OCR_RESULT r{};
    for (int k = 0; k < kQuelbyCandidates; ++k) {
        r.wCode[k] = kQuelbyEmptyCode;
        r.wDistance[k] = kQuelbyEmptyDistance;
    }
    return r;
}

// A box of the unit's image: its rectangle-list entry when the list runs parallel, else its box less the offset.
tagRECT UnitBox(const CRecogInfo& info, size_t i)
{
    if (info.locateInfo.vecCharRect.size() == info.vecResult.size())
        return info.locateInfo.vecCharRect[i];
    const OCR_RESULT& c = info.vecResult[i];
    tagRECT r;
    // Character boxes are placed relative to the page and the image starts at lineRect: a left
    // edge of 130 in a line starting at 100 becomes 30.
    r.left = c.left - info.lineRect.left;
    r.right = c.right - info.lineRect.left;
    r.top = c.top - info.lineRect.top;
    r.bottom = c.bottom - info.lineRect.top;
    return r;
}

} // namespace

bool ReadPiecesLatin(CCharReader& reader, CRecogInfo& copy, std::vector<OCR_RESULT>& readings,
                     std::vector<libIDCardQuelby::QUELBYINDEX>& indexes)
{
    readings.clear();
    indexes.clear();
    for (size_t p = 0; p < copy.locateInfo.vecCharRect.size(); ++p) {
        libIDCardQuelby::QUELBYINDEX index;
        OCR_RESULT r = EmptyResult();
        const tagRECT& b = copy.locateInfo.vecCharRect[p];
        r.left = b.left;
        r.top = b.top;
        r.right = b.right;
        r.bottom = b.bottom;
        // One unreadable box makes the whole reading fail; the lists may then hold the earlier
        // boxes and must not be used.
        if (reader.GetCharQuelby(copy, static_cast<int>(p), index, r) != 0)
            return false;
        if (r.wCode[0] > 0x00FE) {
            for (int k = 1; k < 5; ++k)
                if (r.wCode[k] <= 0x00FE && r.wCode[k] != 0) {
                    // Code and distance are swapped together so that they stay a pair, and the
                    // former first reading remains available as candidate k.
                    std::swap(r.wCode[0], r.wCode[k]);
                    std::swap(r.wDistance[0], r.wDistance[k]);
                    break;
                }
        }
        readings.push_back(r);
        indexes.push_back(index);
    }
    return true;
}

int CBrandModel::MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& entry,
                            std::vector<CMatch>& matches)
{
    return CAddress::MatchChars(text, skip, entry, matches);
}

int CBrandModel::CheckModel(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics)
{
    // The model part of this field starts after this field's brand.
    m_nBrandLength = 0;
    int position = -1;
    // This comes before the match so that a mended 牌 can count as an equal character of a list
    // entry.
    ReplaceOutPutResultChar(field, position);
    CheckCharLinker(field);
    MatchMaxModel(field, path, dics);
    // The splitting has to follow the match, which sets the brand length and may change the number
    // of characters.
    for (CRecogUnit& unit : field.vecRecogUnit)
        SplitModelPart(unit.recogInfo);
    return 0;
}

int CBrandModel::ReplaceOutPutResultChar(COutPutResult& field, int& position)
{
    if (field.vecRecogUnit.empty())
        return position;
    const std::vector<OCR_RESULT>& first = field.vecRecogUnit.front().recogInfo.vecResult;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i].wCode[0] == kPai) {
            position = static_cast<int>(i);
            return position;
        }
    for (CRecogUnit& unit : field.vecRecogUnit) {
        std::vector<OCR_RESULT>& chars = unit.recogInfo.vecResult;
        for (size_t i = 0; i < chars.size(); ++i) {
            OCR_RESULT& c = chars[i];
            // Only characters read as ideographs qualify, so a Latin character of the model is not
            // turned into 牌 because of a weak later candidate.
            if (!addr::IsIdeograph(c.wCode[0]))
                continue;
            for (int k = 0; k < 3; ++k)
                if (IsPaiLookAlike(c.wCode[k])) {
                    // Only the code changes; the distance and the other candidates remain those of
                    // the original reading.
                    c.wCode[0] = kPai;
                    position = static_cast<int>(i);
                    return position;
                }
        }
    }
    return position;
}

void CBrandModel::CheckCharLinker(COutPutResult& field)
{
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CRecogInfo& info = unit.recogInfo;
        const size_t n = info.vecResult.size();
        // Units of up to four characters are left alone.
        if (n <= 4)
            continue;
        int64_t sh = 0, sw = 0;
        for (size_t i = 0; i < n; ++i) {
            const tagRECT b = UnitBox(info, i);
            sh += b.bottom - b.top;
            sw += b.right - b.left;
        }
        const int h = static_cast<int>(sh / static_cast<int64_t>(n)),
                  w = static_cast<int>(sw / static_cast<int64_t>(n));
        size_t p = 0;
        // Skips the leading Chinese brand, so gaps are examined only from the first character with
        // a code below 300 onward.
        while (p < n && info.vecResult[p].wCode[0] >= 300)
            ++p;
        if (p + 1 >= n)
            continue;
        // With an average box of 20 by 32 a gap must be wider than 15 pixels, and a blob in it
        // must be wider than 10 and at least 2 high to count as a hyphen. This keeps normal
        // spacing and specks out.
        const int gapLimit = static_cast<int>(0.75 * std::min(w, h));
        const int minHeight = std::max(h / 15, 2), minWidth = h / 3;
        CRawImage& image = info.locateInfo.image;
        CUnitChars chars = MakeUnitChars(info.vecResult);
        std::vector<tagRECT> boxes;
        for (size_t i = 0; i < n; ++i)
            boxes.push_back(UnitBox(info, i));
        for (size_t i = p; i + 1 < chars.size(); ++i) {
            const tagRECT a = boxes[i], b = boxes[i + 1];
            if (b.left - a.right <= gapLimit || image.m_nBitCount != 1 || image.m_lpBits.empty())
                continue;
            tagRECT strip;
            strip.left = a.right;
            strip.right = b.left;
            // Only the rows shared by both neighbours are searched, which keeps out marks above or
            // below the characters.
            strip.top = std::max(a.top, b.top);
            strip.bottom = std::min(a.bottom, b.bottom);
            if (!ClipToImage(strip, image.m_nWidth, image.m_nHeight))
                continue;
            CRawImage piece;
            if (image.Crop(&piece, strip) == 0)
                continue;
            CConnectAnalyzer analyzer(&piece);
            if (analyzer.Analyse(nullptr) == 0)
                continue;
            for (int k = 0; k < analyzer.GetBlockCount(); ++k) {
                const CBlockConnect& blob = analyzer.GetBlock(k);
                if (blob.right - blob.left <= minWidth || blob.bottom - blob.top < minHeight)
                    continue;
                // The blob is measured inside the strip. Adding the strip's origin gives image
                // coordinates for boxes, and adding lineRect gives the coordinates stored with the
                // character.
                tagRECT r;
                r.left = blob.left + strip.left;
                r.right = blob.right + strip.left;
                r.top = blob.top + strip.top;
                r.bottom = blob.bottom + strip.top;
                CUnitChar dash;
                dash.ch = OCR_RESULT{};
                dash.ch.wCode[0] = L'-';
                dash.ch.wDistance[0] = 100;
                dash.ch.left = r.left + info.lineRect.left;
                dash.ch.right = r.right + info.lineRect.left;
                dash.ch.top = r.top + info.lineRect.top;
                dash.ch.bottom = r.bottom + info.lineRect.top;
                dash.hasIndex = true;
                // The inserted hyphen was not read by the engine, so it borrows the first index of
                // the unit as its entry.
                if (!info.vecQuelbyIndex.empty())
                    dash.index = info.vecQuelbyIndex.front();
                // Both lists grow at the same place, because the loop takes boxes[i] for chars[i].
                chars.insert(chars.begin() + static_cast<long>(i) + 1, dash);
                boxes.insert(boxes.begin() + static_cast<long>(i) + 1, r);
                // Together with the loop's own step this passes over the new hyphen, so the same
                // gap is not examined a second time.
                ++i;
                break;
            }
        }
        if (chars.size() != n)
            StoreUnitChars(info, chars);
    }
}

int CBrandModel::MatchMaxModel(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics)
{
    if (dics.LoadModelFile(path) == 0)
        return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CRecogInfo& info = unit.recogInfo;
        if (info.vecResult.size() < 2)
            return static_cast<int>(info.vecResult.size());
        CUnitChars chars = MakeUnitChars(info.vecResult);
        MatchModel(chars, dics.BrandModels());
        StoreUnitChars(info, chars);
    }
    return 1;
}

// Searches in three stages: full matches, then partial ones with at least half of the entry found,
// then partial ones completed by a second or third candidate. m_vecMatch is updated along with
// found, since MatchModel rewrites the text by that alignment.
int CBrandModel::FindMaxMatchModel(const CUnitChars& chars, const DicList& list, int& found)
{
    found = -1;
    if (chars.size() < 2)
        return static_cast<int>(chars.size());
    const std::vector<wchar_t> text = addr::FirstCodes(chars);
    // The longest entry the text holds whole. A partial entry that does not hold it is another brand and never
    // replaces it: a brand read exactly is not rewritten into a different one that shares a few letters.
    const DicEntry* whole = nullptr;
    for (const DicEntry& entry : list) {
        std::vector<CMatch> m;
        if (!entry.empty() && (whole == nullptr || entry.size() > whole->size()) &&
            MatchChars(text, 0, entry, m) / static_cast<int>(entry.size()) == 100)
            whole = &entry;
    }
    int longest = 0, bestR = 0, bestPer = 0;
    std::vector<int> partial;
    for (size_t e = 0; e < list.size(); ++e) {
        const int len = static_cast<int>(list[e].size());
        if (len == 0)
            continue;
        std::vector<CMatch> m;
        const int s = MatchChars(text, 0, list[e], m);
        const int per = s / len;
        if (per != 100 && whole != nullptr &&
            std::search(list[e].begin(), list[e].end(), whole->begin(), whole->end()) == list[e].end())
            continue;
        if (per == 100 && len > longest) {
            found = static_cast<int>(e);
            m_vecMatch = m;
            longest = len;
        } else if (per > 49) {
            // r is the number of matching characters and counts before the ratio: 4 of 6 beats 3
            // of 4.
            const int r = s / 100;
            if (r == bestR) {
                if (per > bestPer) {
                    // Among entries with equally many matches a higher ratio goes to the front, so
                    // the front is the best one: after 4 of 6 (66), 4 of 5 (80) takes its place.
                    partial.insert(partial.begin(), static_cast<int>(e));
                    bestPer = per;
                } else {
                    partial.push_back(static_cast<int>(e));
                }
            } else if (r > bestR) {
                // A partial entry that covers more characters than the longest full match
                // displaces it: 5 of 7 sets aside a full match of 3.
                if (r > longest) {
                    found = -1;
                    longest = 0;
                }
                partial.assign(1, static_cast<int>(e));
                bestR = r;
                bestPer = per;
            }
        }
    }
    // Second chance: one character read from its second or third candidate completes a partial entry.
    for (size_t p = 0; p < chars.size(); ++p)
        for (int k = 1; k <= 2; ++k) {
            const uint16_t code = chars[p].ch.wCode[k];
            if (code == 0 || code == kQuelbyEmptyCode)
                continue;
            // The trial starts from the original text for each candidate, so a single character
            // differs from the first reading.
            std::vector<wchar_t> trial = text;
            trial[p] = static_cast<wchar_t>(code);
            for (int e : partial) {
                const DicEntry& entry = list[static_cast<size_t>(e)];
                std::vector<CMatch> m;
                const int len = static_cast<int>(entry.size());
                // An entry of 5 with 4 matches has 80 per character; the right candidate at the
                // fifth raises it to 100. It must still be longer than the match already held.
                if (MatchChars(trial, 0, entry, m) / len == 100 && len > longest) {
                    found = e;
                    m_vecMatch = m;
                    longest = len;
                }
            }
        }
    if (found < 0 && !partial.empty()) {
        found = partial.front();
        // The alignment is computed again because m_vecMatch may still describe another entry.
        MatchChars(text, 0, list[static_cast<size_t>(found)], m_vecMatch);
        return bestR;
    }
    return longest;
}

int CBrandModel::MatchModel(CUnitChars& chars, const DicList& list)
{
    int found = -1;
    // The test of found is needed as well, because a single character returns 1 without an entry.
    if (FindMaxMatchModel(chars, list, found) == 0 || found < 0)
        return 0;
    const DicEntry& entry = list[static_cast<size_t>(found)];
    if (!addr::RewriteStart(chars, m_vecMatch, entry))
        return 0;
    // Set only after a successful rewrite; otherwise it stays 0 and SplitModelPart looks for the
    // start itself.
    m_nBrandLength = static_cast<int>(entry.size());
    return 0;
}

void CBrandModel::SplitModelPart(CRecogInfo& info)
{
    const std::vector<OCR_RESULT>& chars = info.vecResult;
    int start = m_nBrandLength;
    // Without a known brand the model is taken to begin at the first Latin character after an
    // ideograph, hyphens excluded, and the search starts one behind it. For three ideographs
    // followed by 'A' at index 3, start is 4; when no such character exists it is 1.
    if (start <= 0) {
        start = 1;
        size_t i = 0;
        while (i < chars.size() && !addr::IsIdeograph(chars[i].wCode[0]))
            ++i;
        for (; i < chars.size(); ++i)
            if (chars[i].wCode[0] < 0x00FF && chars[i].wCode[0] != L'-') {
                start = static_cast<int>(i) + 1;
                break;
            }
    }
    // The size is read anew in each pass because a split makes the list longer.
    for (int i = start; i < static_cast<int>(info.vecResult.size()); ++i) {
        if (!IsWideIdeograph(info.vecResult[static_cast<size_t>(i)], 79))
            continue;
        std::vector<tagRECT> pieces;
        std::vector<OCR_RESULT> readings;
        std::vector<libIDCardQuelby::QUELBYINDEX> indexes;
        if (!NeedSplit(info, i, pieces, readings, indexes))
            continue;
        ReplaceWithPieces(info, i, pieces, readings, indexes);
        // Steps over the second part, so parts just read are not split again.
        ++i;
    }
}

bool CBrandModel::NeedSplit(CRecogInfo& info, int i, std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                            std::vector<libIDCardQuelby::QUELBYINDEX>& indexes)
{
    pieces.clear();
    if (info.vecResult.empty())
        return false;
    // An index outside the unit is moved to the nearest character: 9 in a unit of 5 becomes 4.
    const size_t at = std::min(static_cast<size_t>(std::max(i, 0)), info.vecResult.size() - 1);
    return SplitAndReadLatin(*m_pReader, info, UnitBox(info, at), &CBrandModel::SplitCcW, pieces, readings, indexes);
}

bool SplitAndReadLatin(CCharReader& reader, CRecogInfo& info, const tagRECT& box, BoxSplitter split,
                       std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                       std::vector<libIDCardQuelby::QUELBYINDEX>& indexes)
{
    std::vector<tagRECT> boxes{box};
    if (split(info.locateInfo.image, boxes, 0) == 0)
        return false;
    pieces = addr::WidePieces(boxes, info.locateInfo.nMinWidth);
    if (pieces.size() < 2)
        return false;
    // The reader gets a copy whose rectangles are the parts, so the unit keeps its own rectangles
    // until the caller accepts the split.
    CRecogInfo copy = info;
    copy.locateInfo.vecCharRect = pieces;
    return ReadPiecesLatin(reader, copy, readings, indexes) && readings.size() >= 2;
}

// Returns 0 and leaves rects unchanged when the image is not 1-bit, the box misses the image or is
// narrower than 3, or no cut is found.
int CBrandModel::SplitCcW(CRawImage& image, std::vector<tagRECT>& rects, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= rects.size() || image.m_nBitCount != 1 || image.m_lpBits.empty())
        return 0;
    tagRECT b = rects[static_cast<size_t>(index)];
    if (!ClipToImage(b, image.m_nWidth, image.m_nHeight))
        return 0;
    const int w = b.right - b.left;
    if (w < 3)
        return 0;
    std::vector<KV_PROJINFO> cols(static_cast<size_t>(w));
    CImageTool tool;
    if (tool.VGetProjInfo(image.Rows(), image.m_nWidth, image.m_nHeight, cols.data(), b) == 0)
        return 0;
    // For a width of 21 the columns 6 to 15 are examined, which keeps the cut away from the outer
    // strokes.
    const int lo = w * 2 / 7, hi = w * 5 / 7;
    int cut = -1, bestRun = 0, bestCount = 0;
    for (int x = lo; x <= hi && x < w; ++x) {
        const KV_PROJINFO& c = cols[static_cast<size_t>(x)];
        const int run = c.nEnd - c.nStart;
        // When run and pixel count are both equal, the leftmost column stays the cut.
        if (cut < 0 || run < bestRun || (run == bestRun && c.nCount < bestCount)) {
            cut = x;
            bestRun = run;
            bestCount = c.nCount;
        }
    }
    if (cut < 0)
        return 0;
    int empty = 0;
    for (int x = cut + 1; x <= hi && x < w && cols[static_cast<size_t>(x)].nCount == 0; ++x)
        ++empty;
    tagRECT first = b, second = b;
    first.right = std::max(b.left + 1, b.left + cut);
    // The cut column belongs to neither part. With a left edge of 10, cut 9 and 2 blank columns,
    // the first part covers 10 up to 19 and the second starts at 22.
    second.left = b.left + cut + 1 + empty;
    // A cut in the last column leaves nothing for the second part, as with width 3 and cut 2; it
    // then receives the last column and the first part ends before it.
    if (second.left >= b.right) {
        second.left = b.right - 1;
        first.right = b.right - 1;
    }
    if (first.right <= first.left || second.right <= second.left)
        return 0;
    rects[static_cast<size_t>(index)] = first;
    // The second part goes directly behind the first, which keeps the boxes in order from left to
    // right.
    rects.insert(rects.begin() + index + 1, second);
    return 1;
}
