/*
 * Renders the Chinese passport's data page as a grey photo paired with the expected reading of its
 * fields. One draw of the text feeds both the image and the field list, so the two agree.
 */
#include "PassportTypes.h"

#include "PassportGen.h"

#include <map>
#include <memory>

namespace idcardrender {

namespace {

// One page renderer per engine directory, loaded on first use (the faces and the place list).
idcardgen::PassportRenderer& PassportPages(const std::string& engineDir)
{
    static std::map<std::string, std::unique_ptr<idcardgen::PassportRenderer>> renderers;
    // A reference to the map's own slot, null for a new directory, so the assignment below fills
    // the cache.
    std::unique_ptr<idcardgen::PassportRenderer>& r = renderers[engineDir];
    if (!r)
        r = std::make_unique<idcardgen::PassportRenderer>(engineDir);
    return *r;
}

} // namespace

RenderedDocument ChinesePassport(Renderers& renderers, std::mt19937& rng)
{
    idcardgen::PassportRenderer& pages = PassportPages(renderers.EngineDir());
    RenderedDocument d;
    // A renderer that is not ok yields a document with neither photo nor fields.
    if (!pages.ok())
        return d;
    const idcardgen::PassportText t = pages.Draw(rng);
    d.photo = idcardgen::Shoot(pages.Page(t), false, rng);
    d.fields = {
        {L"护照号码", t.number},
        {L"英文姓", t.surname},
        {L"中文姓名", t.nameChinese},
        {L"出生地点", t.birthPlace},
        {L"出生地点拼音", t.birthPlaceRoman},
        {L"签发地点", t.issuePlace},
        {L"签发地点拼音", t.issuePlaceRoman},
        {L"签发日期", t.issueDate},
        {L"签发机关", t.authority},
        {L"MRZ1", Wide(t.zone[0])},
        {L"MRZ2", Wide(t.zone[1])},
    };
    return d;
}

} // namespace idcardrender
