// Helpers of the identity-card tests: the build's engine directory, a scratch folder per test, and a drawn page
// recognised as a main type through a file.
#pragma once

#include "IdCardGen.h"
#include "TestData.h"
#include "controller/Process.h"

#include <filesystem>
#include <string>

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

} // namespace idcardtest
