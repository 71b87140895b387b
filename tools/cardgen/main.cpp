// cardgen: writes synthetic card frames and their truth.
//   cardgen --kind idfront|idback|licence|business|inner|latin|military|police [--count N] [--seed S] [--out DIR]
//           [--dark] [--nv21] [--jpeg Q]
// Each frame is DIR/frame_NNN.png; DIR/truth.txt holds one truth line per frame.
//   cardgen --phone [--count N] [--seed S] [--out DIR] [--shared DIR]
// writes phone photos of documents, DIR/NNNN.jpg, with DIR/truth.tsv (file, field, value: the scene and each
// document's kind, corners, turn and perspective); with --shared the photos of the given folder (JPEG and PNG) are
// laid as documents too, each taken whole.
#include "CardGen.h"
#include "PhonePhoto.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lays documents from one pool into count photos and logs each. A single generator feeds both the
// scene and the JPEG quality, so photo i depends on the draws made for the photos before it; an
// extra draw in the loop changes the later ones. Returns 1 at the first image that cannot be
// written, leaving earlier files in place.
int WritePhonePhotos(int count, unsigned seed, const std::string& out, const std::string& shared)
{
    std::vector<cardgen::PhoneDocument> documents = cardgen::RenderedDocuments(seed, 20);
    if (!shared.empty()) {
        std::vector<cardgen::PhoneDocument> photos = cardgen::FolderDocuments(shared);
        documents.insert(documents.end(), photos.begin(), photos.end());
    }
    // Has to come before the stream is opened, because ofstream does not create folders. An
    // existing folder is accepted; a failure throws.
    std::filesystem::create_directories(out);
    std::ofstream truth(out + "/truth.tsv");
    truth << "file\tfield\tvalue\n";
    std::mt19937 rng(seed);
    const cardgen::PhoneRanges ranges;
    for (int i = 0; i < count; ++i) {
        const cardgen::PhonePhoto photo = cardgen::MakePhonePhoto(documents, ranges, rng);
        char name[32];
        std::snprintf(name, sizeof name, "%04d.jpg", i);
        // The remainder is 0 to 45, so quality lies between 50 and 95: a draw of 100 leaves 8 and
        // gives 58.
        const int quality = 50 + static_cast<int>(rng() % 46);
        if (!cv::imwrite(out + "/" + name, photo.bgr, {cv::IMWRITE_JPEG_QUALITY, quality}))
            return 1;
        // Rows follow a successful write, so the table does not name a photo that failed to be
        // saved.
        truth << cardgen::PhoneTruthRows(name, photo);
    }
    return 0;
}

} // namespace

// Reads the arguments, then runs either the phone mode or the card frame mode. Exit code 2 means a
// bad argument or kind, 1 a phone photo that could not be written.
int main(int argc, char** argv)
{
    std::string kind = "idfront", out = ".";
    int count = 10, jpeg = 0;
    unsigned seed = 1;
    bool dark = false, nv21 = false, phone = false;
    std::string shared;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value matches only if another argument follows, so a trailing
        // --count ends in the unknown-argument branch. The following argument is taken as it is,
        // even if it starts with dashes. A count that is not a number becomes 0 and yields no
        // frames.
        const bool more = i + 1 < argc;
        if (a == "--kind" && more)
            kind = argv[++i];
        else if (a == "--count" && more)
            count = std::atoi(argv[++i]);
        else if (a == "--seed" && more)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--out" && more)
            out = argv[++i];
        else if (a == "--jpeg" && more)
            jpeg = std::atoi(argv[++i]);
        else if (a == "--dark")
            dark = true;
        else if (a == "--nv21")
            nv21 = true;
        else if (a == "--phone")
            phone = true;
        else if (a == "--shared" && more)
            shared = argv[++i];
        else {
            std::fprintf(stderr, "cardgen: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // Branches off before the kind is looked at, so --kind, --dark, --nv21 and --jpeg have no
    // effect together with --phone.
    if (phone)
        return WritePhonePhotos(count, seed, out, shared);
    // The default stands for idfront; the last branch of the chain lets that name through and
    // rejects any other unmatched one.
    cardgen::CardKind k = cardgen::CardKind::kIDFront;
    if (kind == "idback")
        k = cardgen::CardKind::kIDBack;
    else if (kind == "licence")
        k = cardgen::CardKind::kLicence;
    else if (kind == "business")
        k = cardgen::CardKind::kBusinessCard;
    else if (kind == "inner")
        k = cardgen::CardKind::kInnerFrame;
    else if (kind == "latin")
        k = cardgen::CardKind::kLatinCard;
    else if (kind == "military")
        k = cardgen::CardKind::kMilitaryCard;
    else if (kind == "police")
        k = cardgen::CardKind::kPoliceCard;
    else if (kind != "idfront") {
        std::fprintf(stderr, "cardgen: unknown kind %s\n", kind.c_str());
        return 2;
    }
    // Drives placement and degradation, while the card itself gets its own seed below. The output
    // folder must already exist in this mode.
    std::mt19937 rng(seed);
    std::ofstream truth(out + "/truth.txt");
    for (int i = 0; i < count; ++i) {
        // The braces fill CardOptions by position, so the order of its members matters. Frame 3 of
        // seed 5 asks for the same card as frame 0 of seed 8.
        const cardgen::Card card = cardgen::RenderCard({k, dark, seed + static_cast<unsigned>(i)});
        std::uniform_real_distribution<double> angle(-6, 6), shift(-60, 60);
        cardgen::Placement p;
        p.angleDegrees = angle(rng);
        // Braces evaluate from left to right, which fixes the order of the two draws; reordering
        // draws in this loop would change the frames made from a given seed.
        p.centreShift = {shift(rng), shift(rng)};
        p.quarterTurns = static_cast<int>(rng() % 4);
        cardgen::Degrade d;
        // Blur, noise and stray edges are the same for each frame; only the JPEG quality and NV21
        // settings come from the command line.
        d.blurSigma = 0.8;
        d.noiseSigma = 4;
        d.strayEdges = 3;
        d.jpegQuality = jpeg;
        d.nv21 = nv21;
        const cardgen::Frame f = cardgen::MakeFrame(card, p, d, rng);
        char name[64];
        // The leading slash joins the name to the folder; the truth line skips it with name + 1
        // and so starts with, for example, frame_007.png.
        std::snprintf(name, sizeof name, "/frame_%03d.png", i);
        cv::imwrite(out + name, f.grey);
        truth << name + 1 << ' ' << cardgen::TruthLine(f.truth) << '\n';
    }
    return 0;
}
