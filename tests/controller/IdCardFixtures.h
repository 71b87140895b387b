// Helpers of the identity-card tests: the build's engine directory, a scratch folder per test, a drawn page
// recognised as a main type through a file, the fields and units of a recognised template, post-processing run
// again on a changed copy of it, and the answers of the classification routes.
#pragma once

#include "IdCardGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "postprocess/PostProcess.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace idcardtest {

// The build's engine directory, with a trailing "/".
inline std::string EngineDir()
{
    return (std::filesystem::path(IDCARD_BINARY_DIR) / "engine").string() + "/";
}

// A scratch folder of the test group, made when missing.
inline std::filesystem::path Scratch(const std::string& group, const std::string& name)
{
    std::filesystem::path dir = std::filesystem::path(testdata::ScratchDir()) / group / name;
    std::filesystem::create_directories(dir);
    return dir;
}

// Saves a page to file, loads it into the engine and recognises it as mainId: the answer of RecogIDCard, -1000
// when the page is not written, -1001 when it is not loaded.
inline int Recognise(CProcess& engine, const dictgen::GreyImage& page, int mainId, const std::filesystem::path& file)
{
    if (!docpages::SavePng(page, file.string()))
        return -1000;
    int sub[] = {0};
    if (engine.SetIDCardID(mainId, sub, 1) != 0 || engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1001;
    return engine.RecogIDCard();
}

// Output text of the field numbered index; "<none>" when there is no such field.
inline std::wstring Output(const CIDCardTemplate& t, int index)
{
    for (const COutPutResult& f : t.vecOutPutResult)
        if (f.nIndex == index)
            return f.strResult.c_str();
    return L"<none>";
}

// Output text of the field named `name`; "<none>" when there is no such field.
inline std::wstring Output(const CIDCardTemplate& t, const std::wstring& name)
{
    for (const COutPutResult& f : t.vecOutPutResult)
        if (f.cellName.c_str() == name)
            return f.strResult.c_str();
    return L"<none>";
}

// The text of the output field named `name` after the checks and merge rules of the engine's last recognition.
inline std::wstring Named(CProcess& engine, const std::wstring& name)
{
    return Output(engine.CurrentTemplate(), name);
}

// The recognised characters of the recognition unit numbered index, as post-processing receives them.
inline std::vector<OCR_RESULT>* UnitChars(CIDCardTemplate& t, int index)
{
    for (CRegion& r : t.vecRegion)
        for (CLine& l : r.vecLine)
            for (CRecogUnit& u : l.vecRecogUnit)
                if (u.nIndex == index)
                    return &u.recogInfo.vecResult;
    return nullptr;
}

// Post-processing of a copy of the engine's last template, with the characters of its units changed first.
inline CIDCardTemplate Reprocess(CProcess& engine, const std::function<void(CIDCardTemplate&)>& change)
{
    CIDCardTemplate t = engine.CurrentTemplate();
    // A derived field keeps the ends its searches found; a recognition starts from a fresh copy of the template,
    // so the searches run again here.
    for (CDeriveUnit& d : t.vecDeriveUnit)
        for (const CFlagFind& f : d.vecFlagFind) {
            if (f.nPosType == 0)
                d.nStartCharIndex = -1;
            if (f.nPosType == 1)
                d.nEndCharIndex = -1;
        }
    change(t);
    CPostProcess post;
    post.RecogResultProcess(t, CCommanfuncIDCard::s2ws(EngineDir()).c_str());
    return t;
}

// A grey page as the engine's 8-bit image at 300 dpi.
inline CRawImage ToImage(const dictgen::GreyImage& g)
{
    CRawImage image;
    image.Init(g.width, g.height, 8, 300);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(g.pixels.data() + static_cast<size_t>(y) * g.width, g.width, image.Row(y));
    return image;
}

// The shared photos of foreign passports, by file name (testdata::Document finds them when they are present).
inline const char* const kSharedPassports[] = {"pass-chn.jpg", "pass-cze.jpg", "pass-egy.jpg", "pass-fin.png",
                                               "pass-gbr.jpg", "pass-ltu.jpg", "pass-pol.png", "passport-td3.jpg"};

// The answers of the three classification routes for a photo with every type of `types` requested: a
// recognition's classification, ClassifyIDCard in mode 2 and GetClassifyResult; empty when the photo is not loaded.
inline std::vector<int> Classified(CProcess& engine, const std::vector<int>& types, const std::filesystem::path& photo)
{
    int any[] = {0};
    const auto request = [&] {
        engine.SetIDCardID(types[0], any, 1);
        for (size_t i = 1; i < types.size(); ++i)
            engine.AddIDCardID(types[i], any, 1);
        return engine.LoadImageToMemory(photo.wstring().c_str(), 1) == 0;
    };
    std::vector<int> answers;
    if (!request())
        return answers;
    engine.RecogIDCard();
    answers.push_back(engine.ClassifiedMainId());
    int mainId = 0, subId = 0, turn = 0;
    request();
    answers.push_back(engine.ClassifyIDCard(2, mainId, subId, turn) == 0 ? mainId : 0);
    request();
    answers.push_back(engine.GetClassifyResult());
    return answers;
}

} // namespace idcardtest
