// mrzgen: writes photographed documents with a machine-readable zone and their truth.
//
//   mrzgen --count N --seed S --out DIR [--kinds td1,td2,td3,visa] [--case NAME]
//
// DIR receives NNNN.jpg (NNNN.png for the photos drawn without JPEG), truth.tsv (file, field, value: the zone's
// lines MRZ1..MRZ3, the photo's attributes and the zone's corner quad "zone" as x y of its top-left, top-right,
// bottom-left and bottom-right corners) and mrz.tsv (file, format, line1..line3, checks, notes, as the shared
// documents' list). The cases are drawn from the seed in the world's mix; --case holds every photo to one hard case.
#include "MrzGen.h"


#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The same names are tested one by one in ApplyCase, so a case added or renamed there must be
// changed here too, since usage and the unknown-case message print this text.
const char* kCases =
    "ordinary, upright, tilt5, tilt12, tilt20, perspective, small, half, large, turned, two-sides, booklet, "
    "booklet-side, hands, glare, guilloche, faint, bold, worn, faces, wide, jpeg40";

// The distribution is built anew for each draw, so only the generator carries state. The upper
// bound itself is left out of the range.
double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Holds a drawn case to a named hard case; false for an unknown name.
bool ApplyCase(const std::string& name, mrzgen::Case& c, std::mt19937& rng)
{
    using mrzgen::Scene;
    // Taken from the kind as drawn, before a branch below replaces it.
    const bool card = c.kind == mrzgen::ZoneKind::TD1 || c.kind == mrzgen::ZoneKind::TD2;
    // Resets only the pose, scene, size and glare. Print quality, face, paper, blur, noise and
    // JPEG setting stay as drawn, so these photos still differ in them.
    auto ordinary = [&] {
        c.scene = Scene::Table;
        c.tilt = Uniform(rng, -3, 3);
        c.perspective = Uniform(rng, 0, 8);
        c.turn = 0;
        c.size = std::max(c.size, 800);
        c.glare = false;
    };
    // Each branch overrides only the fields its case is about and leaves the rest of the draw
    // alone. The tilt names carry their own angle: the number is read after the four letters of
    // "tilt", so "tilt12" gives 12 or -12 by an even draw.
    if (name == "ordinary")
        ordinary();
    else if (name == "upright") {
        // Must run first, because it draws a small tilt and perspective that the next two lines
        // set to zero.
        ordinary();
        c.tilt = 0;
        c.perspective = 0;
    } else if (name == "tilt5" || name == "tilt12" || name == "tilt20")
        c.tilt = (rng() % 2 == 0 ? 1 : -1) * std::atof(name.c_str() + 4);
    else if (name == "perspective")
        c.perspective = Uniform(rng, 20, 30);
    else if (name == "small") {
        // The cast drops the fraction, so sizes run from 200 to 399.
        c.size = static_cast<int>(Uniform(rng, 200, 400));
        c.share = Uniform(rng, 0.85, 0.97);
    } else if (name == "half")
        c.size = std::max(200, c.size / 2);
    else if (name == "large")
        c.size = static_cast<int>(Uniform(rng, 3000, 4000));
    else if (name == "turned")
        c.turn = 1 + static_cast<int>(rng() % 3);
    else if (name == "two-sides" || name == "booklet" || name == "booklet-side") {
        // These scenes fit only some documents, so a drawn kind that does not fit is replaced,
        // even when --kinds did not list the replacement. A passport or visa becomes TD1 here.
        if (name == "two-sides") {
            c.kind = card ? c.kind : mrzgen::ZoneKind::TD1;
            c.scene = Scene::TwoSides;
        } else {
            // An MRV-A visa stays as it is, while a card or MRV-B becomes a TD3 passport.
            c.kind = c.kind == mrzgen::ZoneKind::VisaA ? c.kind : mrzgen::ZoneKind::TD3;
            c.scene = name == "booklet" ? Scene::Booklet : Scene::BookletSide;
        }
        c.size = std::max(c.size, 1200);
    } else if (name == "hands")
        c.scene = Scene::Hands;
    else if (name == "glare")
        c.glare = true;
    else if (name == "guilloche") {
        c.guilloche = true;
        // Gives 1, 2 or 3, so the tint with value 0 is never chosen for this case.
        c.tint = static_cast<mrzgen::Tint>(1 + rng() % 3);
    } else if (name == "faint")
        c.quality = mrzgen::Quality::Faint;
    else if (name == "bold")
        c.quality = mrzgen::Quality::Bold;
    else if (name == "worn")
        c.quality = mrzgen::Quality::Worn;
    else if (name == "faces") {
        const std::vector<mrzgen::Face> faces = mrzgen::InstalledFaces();
        // Skips the first installed face: with four faces the index is 1 + 0..2, that is 1 to 3.
        // The size test also keeps the modulo from dividing by zero when there is one face or
        // none.
        c.face = faces.size() > 1 ? faces[1 + rng() % (faces.size() - 1)] : mrzgen::Face::OcrB;
    } else if (name == "wide") {
        c.kind = mrzgen::ZoneKind::TD2;
        c.wideSpacing = true;
    } else if (name == "jpeg40")
        c.jpeg = 40;
    else
        return false;
    return true;
}

std::string Fixed(double v, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string Format(mrzgen::ZoneKind kind)
{
    // Visas are listed under the format with their line length: MRV-B has 36 columns and becomes
    // TD2, MRV-A has 44 and becomes TD3. TD1 is tested first, as its 30 columns would otherwise
    // end in TD3. mrzreads picks its recogniser by this text.
    return kind == mrzgen::ZoneKind::TD1 ? "TD1" : mrzgen::Columns(kind) == 36 ? "TD2" : "TD3";
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: mrzgen --count N --seed S --out DIR [--kinds td1,td2,td3,visa] [--case NAME]\n"
                 "cases: %s\n",
                 kCases);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 0;
    unsigned long seed = 1;
    std::string out, caseName;
    std::vector<mrzgen::ZoneKind> kinds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so a last argument standing alone is an error whatever its
        // name.
        if (i + 1 >= argc)
            return Usage();
        const std::string v = argv[++i];
        if (a == "--count")
            count = std::atoi(v.c_str());
        else if (a == "--seed")
            seed = std::strtoul(v.c_str(), nullptr, 10);
        else if (a == "--out")
            out = v;
        else if (a == "--case")
            caseName = v;
        else if (a == "--kinds") {
            std::stringstream list(v);
            std::string name;
            while (std::getline(list, name, ',')) {
                mrzgen::ZoneKind k;
                // One name adds two kinds; "visa-a" or "visa-b" through KindFromName adds just
                // one.
                if (name == "visa") {
                    kinds.push_back(mrzgen::ZoneKind::VisaA);
                    kinds.push_back(mrzgen::ZoneKind::VisaB);
                } else if (mrzgen::KindFromName(name, k)) {
                    kinds.push_back(k);
                } else {
                    std::fprintf(stderr, "mrzgen: unknown kind %s\n", name.c_str());
                    return 1;
                }
            }
        } else
            return Usage();
    }
    // atoi gives 0 for text that is no number, so this catches an unreadable count as well as a
    // missing one.
    if (count <= 0 || out.empty())
        return Usage();
    std::error_code ec;
    // The error code is not looked at here, because a folder that could not be made shows up when
    // the two tables fail to open.
    std::filesystem::create_directories(out, ec);
    std::ofstream truth(out + "/truth.tsv"), list(out + "/mrz.tsv");
    if (!truth || !list) {
        std::fprintf(stderr, "mrzgen: cannot write in %s\n", out.c_str());
        return 1;
    }
    truth << "file\tfield\tvalue\n";
    list << "file\tformat\tline1\tline2\tline3\tchecks\tnotes\n";
    // The photo-sized buffers stay with the process from photo to photo instead of being mapped afresh each time.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::mt19937 rng(static_cast<uint32_t>(seed));
    mrzgen::Generator generator;
    for (int n = 0; n < count; ++n) {
        mrzgen::Case c = mrzgen::DrawCase(rng, kinds);
        // The forced case draws from its own generator, derived from the photo's seed. The main
        // sequence therefore advances equally with and without --case, and photo n starts from the
        // same drawn case in both runs.
        std::mt19937 caseRng(c.seed ^ 0x9e3779b9u);
        if (!caseName.empty() && !ApplyCase(caseName, c, caseRng)) {
            std::fprintf(stderr, "mrzgen: unknown case %s\ncases: %s\n", caseName.c_str(), kCases);
            return 1;
        }
        // Comes after ApplyCase so that it works on the forced values, and before rendering and
        // the truth rows, which both read c afterwards.
        mrzgen::MakeLegible(c);
        const mrzgen::Photo photo = generator.Render(c);
        if (!photo.ok) {
            std::fprintf(stderr, "mrzgen: the OCR-B font is not installed\n");
            return 1;
        }
        char name[32];
        // Numbers start at 1 and are padded to four digits, so the first photo is 0001; from 10000
        // on the name simply grows longer.
        std::snprintf(name, sizeof name, "%04d.%s", n + 1, c.jpeg > 0 ? "jpg" : "png");
        std::ofstream file(out + "/" + name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(photo.file.data()), static_cast<std::streamsize>(photo.file.size()));
        // Also catches a file that did not open, since writing to it sets the stream's failure
        // state.
        if (!file) {
            std::fprintf(stderr, "mrzgen: cannot write %s\n", name);
            return 1;
        }
        // For both streams a position above zero means something is already written, which puts
        // separators only between entries.
        std::ostringstream zone, notes;
        for (const cv::Point2f& p : photo.zone)
            zone << (zone.tellp() > 0 ? " " : "") << Fixed(p.x, 1) << " " << Fixed(p.y, 1);
        // Turn, size and zone come from the rendered photo, the other values from the case.
        const std::pair<std::string, std::string> rows[] = {
            {"kind", mrzgen::Name(c.kind)},
            {"tilt", Fixed(c.tilt, 1)},
            {"perspective", Fixed(c.perspective, 1)},
            {"turn", std::to_string(photo.turn)},
            {"size", std::to_string(photo.image.cols) + "x" + std::to_string(photo.image.rows)},
            {"scene", mrzgen::Name(c.scene)},
            {"quality", mrzgen::Name(c.quality)},
            {"face", mrzgen::Name(c.face)},
            {"paper", std::string(mrzgen::Name(c.tint)) + (c.guilloche ? " guilloche" : "")},
            {"glare", c.glare ? "yes" : "no"},
            {"spacing", c.wideSpacing ? "wide" : "normal"},
            {"blur", Fixed(c.blur, 2)},
            {"noise", Fixed(c.noise, 1)},
            {"jpeg", std::to_string(c.jpeg)},
            {"seed", std::to_string(c.seed)},
            {"zone", zone.str()}};
        for (size_t i = 0; i < photo.lines.size(); ++i)
            truth << name << "\tMRZ" << i + 1 << "\t" << photo.lines[i] << "\n";
        for (const auto& r : rows) {
            truth << name << "\t" << r.first << "\t" << r.second << "\n";
            if (r.first != "zone" && r.first != "seed")
                notes << (notes.tellp() > 0 ? "; " : "") << r.first << " " << r.second;
        }
        list << name << "\t" << Format(c.kind);
        // Always writes three cells, the third empty for two-line zones, so that checks and notes
        // keep their columns.
        for (size_t i = 0; i < 3; ++i)
            list << "\t" << (i < photo.lines.size() ? photo.lines[i] : "");
        list << "\tok\t" << notes.str() << "\n";
    }
    return 0;
}
