// Small helpers of the template tests: files written into a scratch folder and XML snippets loaded into a reader.
#pragma once

#include "TestData.h"
#include "templates/Markup.h"
#include "templates/ProcessImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace templatetest {

// Writes bytes to a file of the scratch folder (under a sub folder of the test's own) and returns its path.
inline std::string WriteFile(const std::string& name, const std::string& bytes)
{
    std::string dir = testdata::ScratchDir() + "/templates";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string ScratchFolder()
{
    return testdata::ScratchDir() + "/templates/";
}

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Loads an XML snippet; the cursor stands before its root element.
inline void Load(CMarkup& xml, const std::string& text)
{
    ASSERT_TRUE(xml.SetDoc(text)) << text;
}

// The steps of a "vecProcessImage" list written inline.
inline std::vector<CProcessImage> ReadSteps(const std::string& steps)
{
    CMarkup xml;
    EXPECT_TRUE(xml.SetDoc("<vecProcessImage>" + steps + "</vecProcessImage>"));
    std::vector<CProcessImage> list;
    EXPECT_EQ(1, CProcessImage::ReadAllProcessInfo(xml, list));
    return list;
}

template <typename Unit> Unit* UnitOf(const CProcessImage& step)
{
    return dynamic_cast<Unit*>(step.m_pProcess.get());
}

} // namespace templatetest
