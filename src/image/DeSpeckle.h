// Removal of small isolated specks from 1-bit images: components are merged where they overlap or line up, and a
// small component far from any text neighbour on its row is erased.
#pragma once

#include "image/ConnectAnalyzer.h"
#include "image/ImageProcessor.h"

#include <vector>

class CDeSpeckle : public CImageProcessor
{
public:
    explicit CDeSpeckle(CRawImage* source) : CImageProcessor(source), m_analyzer(source) {}

    // The work is done by DeleteNoise; these do nothing.
    int ProcessTo(CRawImage* /*target*/) override { return 1; }
    int Process() override { return 1; }

    // Stored only.
    int SetOption(int option) { return m_nOption = option; }
    // Erases the specks of the source: in place for a null target (or the source itself), otherwise into the
    // target, which receives the source with every speck erased. 0 when the source is not 1-bit; else 1.
    int DeleteNoise(CRawImage* target);
    // Merging passes over the components; both return 1.
    int GetOverlapConn();
    int GetNearConn();

    static bool SortByBlockTopAscend(const CBlockConnect& a, const CBlockConnect& b) { return a.top < b.top; }

private:
    void SortBlocks();
    bool IsNoise(int index);

    int m_nOption = 0;
    int m_nUnit = 2;
    CConnectAnalyzer m_analyzer;
    std::vector<tagRECT> m_erase;
    std::vector<tagRECT> m_keep;
};
