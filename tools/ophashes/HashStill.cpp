// Cases of the still-photo card search: the multi-document cropper's identity-card and general paths and the
// service's flat four-corner entry (return code, every crop's pixels, the cropper's angle, turn, scale, work size
// and key rectangles), and the text-based auto-crop (regions, directions, angles) with and without a frame-line
// source. Inputs: the shared photos in colour and in grey, and, where the build has the card generator, 12-megapixel
// photos of identity cards, licences and passport pages on desks, and photos of odd sizes in each size band of the
// cropper's work scale.
#include "OpHashes.h"

#include "base/CommanfuncIDCard.h"
#include "cardcrop/AutoCrop.h"
#include "cardcrop/ServiceSources.h"
#include "multidoc/CloudGeneral.h"
#include "service/IPExports.h"
#include "service/ImageProcess.h"
#include "service/ImageProcessBindings.h"

#if OPHASHES_CARDGEN
#include "CardGen.h"
#include "MatImage.h"
#include "StillPhoto.h"
#endif

#include <memory>
#include <random>
#include <string>

namespace {

// The service reads with the engine's dictionaries, as a started library does.
void UseEngine()
{
    static const bool done = [] {
        IPSetQuelbyDirectory(CCommanfuncIDCard::s2ws(ophashes::EngineDir()).c_str());
        m_gImageProcess.m_finders = CImageProcess::BoundFinders();
        return true;
    }();
    (void)done;
}

void HashImages(ophashes::Hasher& h, const std::vector<CRawImage>& images)
{
    h.Value(images.size());
    for (const CRawImage& image : images)
        h.Image(image);
}

// The cropper's answer for one document type, with what it leaves of its measures.
uint64_t HashProcessAll(const CRawImage& photo, int type)
{
    UseEngine();
    CRawImage image(photo);
    CIPCloudGeneralBinding binding;
    std::vector<CRawImage> out;
    ophashes::Hasher h;
    h.Value(binding.ProcessAll(out, image, type, 540, 856));
    HashImages(h, out);
    h.Image(image); // the caller's photo stays as it was
    const CCloudGeneral& cg = binding.Cropper();
    h.Value(cg.m_fAngle);
    h.Value(cg.m_nRotate);
    h.Value(cg.m_fScale);
    h.Value(cg.m_bBigAngle);
    h.Value(cg.m_nWorkWidth);
    h.Value(cg.m_nWorkHeight);
    h.Value(cg.m_fCharHeight);
    h.Value(cg.m_vecKeyRects.size());
    for (const tagRECT& r : cg.m_vecKeyRects)
        h.Value(r);
    h.Image(cg.m_imgWork);
    return h.Result();
}

// The flat entry the templates' still-photo mode calls, and the corners it leaves.
uint64_t HashFlat(const CRawImage& photo, int type)
{
    UseEngine();
    CRawImage image(photo);
    std::vector<CRawImage> out;
    ophashes::Hasher h;
    h.Value(IPPTFindFourCorners(out, &image, type, 1280, 808));
    HashImages(h, out);
    h.Image(image);
    int c[8] = {};
    h.Value(IPGetPTFourCorners(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]));
    h.Value(c);
    return h.Result();
}

uint64_t HashAutoCrop(const CRawImage& photo, int type, bool lines)
{
    CRawImage image(photo);
    CQZLineSource source;
    CAutoCrop crop;
    if (lines)
        crop.SetLineSource(&source);
    ophashes::Hasher h;
    h.Value(crop.AutoCrop(image, type));
    h.Image(image);
    h.Value(crop.m_vecRegion.size());
    for (const tagRECT& r : crop.m_vecRegion)
        h.Value(r);
    for (int d : crop.m_vecDirect)
        h.Value(d);
    for (float a : crop.m_vecAngle)
        h.Value(a);
    tagRECT id{};
    h.Value(crop.GetIDRegion(id));
    h.Value(id);
    return h.Result();
}

CRawImage Grey(const CRawImage& colour)
{
    CRawImage copy(colour), grey;
    if (copy.m_nBitCount == 24)
        copy.TrueColorToGray(&grey, 0);
    else
        grey = copy;
    return grey;
}

struct Input
{
    std::string name;
    std::shared_ptr<const CRawImage> image;
};

#if OPHASHES_CARDGEN
// A front and a back side by side on a desk, as the cropper's benchmark photographs them.
CRawImage Pair(cv::Size frame, double angle, uint32_t seed)
{
    std::mt19937 rng(seed);
    cardgen::Degrade d;
    d.noiseSigma = 3;
    d.jpegQuality = 90;
    auto at = [frame](double angleDegrees, double dx) {
        cardgen::Placement p;
        p.frame = frame;
        p.cardWidthShare = 0.4;
        p.angleDegrees = angleDegrees;
        p.centreShift = {dx, 0.0};
        return p;
    };
    const double shift = frame.width * 0.24;
    const cardgen::Photo photo =
        cardgen::MakePhoto({cardgen::RenderCard({cardgen::CardKind::kIDFront, false, seed}),
                            cardgen::RenderCard({cardgen::CardKind::kIDBack, false, seed + 1})},
                           {at(angle, -shift), at(-angle, shift)}, d, rng);
    return matimage::FromMat(photo.bgr);
}

CRawImage Still(cardgen::StillKind kind, cv::Size size, double angle, int turns, double tilt, uint32_t seed)
{
    cardgen::StillOptions o;
    o.kind = kind;
    o.photo = size;
    o.bits = 24;
    o.angleDegrees = angle;
    o.quarterTurns = turns;
    o.tilt = tilt;
    o.seed = seed;
    return matimage::FromMat(cardgen::MakeStillPhoto(o).image);
}

void Generated(std::vector<Input>& photos, std::vector<Input>& small)
{
    using cardgen::StillKind;
    auto keep = [](std::vector<Input>& list, const std::string& name, CRawImage image) {
        list.push_back({name, std::make_shared<const CRawImage>(std::move(image))});
    };
    const cv::Size twelve{4000, 3000};
    keep(photos, "pair 4000x3000", Pair(twelve, 3, 21));
    keep(photos, "pair 4000x3000 tilted", Pair(twelve, 8, 22));
    struct Shot
    {
        const char* name;
        StillKind kind;
        double angle;
        int turns;
        double tilt;
    };
    const Shot shots[] = {
        {"front", StillKind::kIDFront, 1.5, 0, 0.0},
        {"front skewed", StillKind::kIDFront, 6.0, 0, 0.03},
        {"front turned", StillKind::kIDFront, -4.0, 1, 0.0},
        {"back", StillKind::kIDBack, -3.0, 0, 0.02},
        {"back upside down", StillKind::kIDBack, 2.0, 2, 0.0},
        {"id pair", StillKind::kIDPair, 2.5, 0, 0.0},
        {"licence", StillKind::kLicence, 3.0, 0, 0.02},
        {"passport", StillKind::kPassport, -2.0, 0, 0.0},
        {"passport turned", StillKind::kPassport, 5.0, 3, 0.02},
    };
    uint32_t seed = 31;
    for (const Shot& s : shots)
        keep(photos, std::string(s.name) + " 4000x3000", Still(s.kind, twelve, s.angle, s.turns, s.tilt, seed++));
    // One photo in each band of the work scale (0.2, 0.25, 0.3, 0.5, 0.6, 0.9, 1, the enlargements), widths off
    // every vector width.
    const cv::Size sizes[] = {{4801, 3201}, {4001, 2999}, {3999, 3001}, {3265, 2449}, {2999, 2001},
                              {2047, 1537}, {1601, 1201}, {1001, 753},  {631, 473},   {517, 389}};
    for (const cv::Size& size : sizes)
        keep(photos, "front " + std::to_string(size.width) + "x" + std::to_string(size.height),
             Still(StillKind::kIDFront, size, 4.0, 0, 0.02, seed++));
    // The auto-crop's working scale.
    const Shot crops[] = {
        {"front", StillKind::kIDFront, 1.5, 0, 0.0},           {"back", StillKind::kIDBack, -2.0, 0, 0.0},
        {"id pair", StillKind::kIDPair, 1.0, 0, 0.0},          {"front turned", StillKind::kIDFront, 3.0, 1, 0.0},
        {"licence", StillKind::kLicence, 2.0, 0, 0.0},         {"passport", StillKind::kPassport, 1.0, 0, 0.0},
        {"health", StillKind::kHealthCard, 1.0, 0, 0.0},       {"title", StillKind::kTitleCard, -1.0, 0, 0.0},
        {"certificate", StillKind::kCertificate, 0.5, 0, 0.0},
    };
    for (const Shot& s : crops)
        keep(small, std::string(s.name) + " 1200x900", Still(s.kind, {1200, 900}, s.angle, s.turns, s.tilt, seed++));
    keep(small, "front 1199x899", Still(StillKind::kIDFront, {1199, 899}, 2.0, 0, 0.0, seed++));
    keep(small, "front 1203x905", Still(StillKind::kIDFront, {1203, 905}, -2.0, 0, 0.0, seed++));
}
#endif

const ophashes::Registrar kStill([](const std::vector<ophashes::Source>& sources, std::vector<ophashes::Case>& cases) {
    std::vector<Input> photos, small;
    for (const ophashes::Source& source : sources) {
        photos.push_back({source.name, std::make_shared<const CRawImage>(source.image)});
        photos.push_back({source.name + " grey", std::make_shared<const CRawImage>(Grey(source.image))});
        small.push_back({source.name + " grey", std::make_shared<const CRawImage>(Grey(source.image))});
    }
#if OPHASHES_CARDGEN
    Generated(photos, small);
#endif
    for (const Input& in : photos) {
        for (int type : {0, 2, 3, 5, 13})
            cases.push_back({in.name + " still processall " + std::to_string(type),
                             [in, type] { return HashProcessAll(*in.image, type); }});
        for (int type : {0, 2})
            cases.push_back(
                {in.name + " still flat " + std::to_string(type), [in, type] { return HashFlat(*in.image, type); }});
    }
    for (const Input& in : small) {
        const std::shared_ptr<const CRawImage> grey = std::make_shared<const CRawImage>(Grey(*in.image));
        for (int type = 0; type <= 6; ++type)
            for (bool lines : {false, true})
                cases.push_back({in.name + " still autocrop " + std::to_string(type) + (lines ? " lines" : ""),
                                 [grey, type, lines] { return HashAutoCrop(*grey, type, lines); }});
    }
});

} // namespace
