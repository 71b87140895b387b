// Field-location driver speed: CFullImage::Process with our fixed template 1034 on a 1000 x 150 TD3 zone (88
// OCR-B characters) and with our card template on a rendered identity card, beside the engine alone reading the
// zone's 88 known character boxes through QuelbyRecogChar, the floor that segmentation, line location and the
// checks add to. One thread.
#include "../tests/locate/CardFixture.h"
#include "GlyphRender.h"

#include "base/CommanfuncIDCard.h"
#include "locate/FullImage.h"
#include "locate/Recog.h"
#include "templates/IDCardTemplate.h"
#include "templates/units/FilterUnits.h"
#include "templates/units/GrayToBinaryEx.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const CTrueColorToGrayEx kLinkGrey;
[[maybe_unused]] const CGrayToBinaryEx kLinkBinary;

struct Zone
{
    CRawImage image;
    std::vector<tagRECT> boxes;
    CIDCardTemplate templ;
    bool ok = false;
};

// The zone: two TD3 lines at pixel size 32, centred on a white 1000 x 150 grey image.
Zone& TheZone()
{
    static Zone zone = [] {
        Zone z;
        const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
        CRecog::SetEngineDirectory(CCommanfuncIDCard::s2ws(dir).c_str());
        CIDCardTemplate reader;
        const std::string src = std::string(IDCARD_SOURCE_DIR) + "/data/engine/";
        reader.SetCurrentPath(CStdStringW(CCommanfuncIDCard::s2ws(src).c_str()));
        std::vector<std::vector<CIDCardTemplate>> sets;
        std::vector<CProcessImage> globals;
        reader.ReadIDCardTemplate(CStdStringW(CCommanfuncIDCard::s2ws(src + "IDCMRZ2.xml").c_str()), sets, globals);
        for (auto& set : sets)
            if (!set.empty() && set[0].nMainDocumentID == 1034)
                z.templ = set[0];
        z.image.Init(1000, 150, 8, 300);
        for (int y = 0; y < 150; ++y)
            std::memset(z.image.Row(y), 255, 1000);
        dictgen::GlyphRenderer r(dictgen::OcrBFont());
        const std::u32string lines[] = {U"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                        U"L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
        int y0 = 24;
        for (const std::u32string& text : lines) {
            dictgen::GreyImage g;
            std::vector<dictgen::Box> boxes;
            if (!r.RenderLine(text, 32, g, boxes))
                return z;
            int top = g.height, bottom = 0;
            for (const dictgen::Box& b : boxes) {
                top = std::min(top, b.top);
                bottom = std::max(bottom, b.bottom);
            }
            const int x0 = (1000 - g.width) / 2;
            for (int y = top; y < bottom; ++y)
                std::memcpy(z.image.Row(y0 + y - top) + x0, g.pixels.data() + static_cast<size_t>(y) * g.width,
                            static_cast<size_t>(g.width));
            for (const dictgen::Box& b : boxes)
                z.boxes.push_back(tagRECT{x0 + b.left, y0 + b.top - top, x0 + b.right, y0 + b.bottom - top});
            y0 += bottom - top + 28;
        }
        z.ok = !z.templ.vecRegion.empty();
        return z;
    }();
    return zone;
}

// One request per iteration: a fresh driver over a copy of the template, as the recognition driver runs them.
void RunDriver(benchmark::State& state, const CIDCardTemplate& templ, const CRawImage& image, int regionType,
               CMRZ_O_0_Processor* shared)
{
    CRawImagePlus plus;
    plus.lightType = static_cast<LIGHTTYPE>(1);
    plus.dstImage = image;
    plus.srcImage = image;
    for (auto _ : state) {
        std::vector<CRawImagePlus> images{plus};
        CIDCardTemplate t = templ;
        CFullImage driver;
        driver.SetCurrentRegionType({regionType});
        driver.SetOAnd0Processor(shared);
        driver.Process(t, images);
        benchmark::DoNotOptimize(t.vecRegion[0].vecLine.size());
    }
}

// Argument 0: without the letter O / digit 0 decision; 1: with it, its model kept loaded from request to request as
// the recognition driver keeps it; 2: with it, each request's driver loading the model again.
void BM_FullImageProcessTd3(benchmark::State& state)
{
    Zone& z = TheZone();
    CIDCardTemplate templ = z.templ;
    for (COutPutResult& field : templ.vecOutPutResult)
        field.bRecogOand0 = field.bRecogOand0 && state.range(0) != 0;
    if (!z.ok) {
        state.SkipWithError("zone or template missing");
        return;
    }
    CMRZ_O_0_Processor shared;
    RunDriver(state, templ, z.image, 1, state.range(0) == 1 ? &shared : nullptr);
}
BENCHMARK(BM_FullImageProcessTd3)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The rendered identity card (1000 x 685, three labelled fields) through our card template: region from the card's
// anchor, lines, key words and the fields they place.
void BM_FullImageProcessCard(benchmark::State& state)
{
    static const cardfixture::Card card = cardfixture::Render();
    static const CIDCardTemplate templ = cardfixture::Template(std::string(IDCARD_SOURCE_DIR) + "/data/engine/");
    TheZone(); // sets the engine directory
    if (!card.ok || templ.vecRegion.empty()) {
        state.SkipWithError("card or template missing");
        return;
    }
    RunDriver(state, templ, card.image, 2, nullptr);
}
BENCHMARK(BM_FullImageProcessCard)->Unit(benchmark::kMillisecond);

void BM_EngineAloneOnTheSameBoxes(benchmark::State& state)
{
    Zone& z = TheZone();
    CQuelbyInfo engine;
    engine.quelbyMainType = 1;
    engine.nQuelbySubType = 6;
    engine.nRecogType = 1;
    engine.nRecogImgeType = 0;
    CRecog recog;
    CRecogInfo s;
    s.firstImage = z.image;
    s.vecQuelby = {engine};
    s.locateInfo.vecCharRect = z.boxes;
    if (recog.RecogInit(s.vecQuelby[0]) != 0) {
        state.SkipWithError("engine did not start");
        return;
    }
    for (auto _ : state) {
        for (int b = 0; b < static_cast<int>(z.boxes.size()); ++b) {
            OCR_RESULT r{};
            const int e = 0;
            recog.RecogChar(s, b, e, r);
            benchmark::DoNotOptimize(r.wCode[0]);
        }
    }
}
BENCHMARK(BM_EngineAloneOnTheSameBoxes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
