// Copy predictor: its colour space against OpenCV, its scaling sizes and pixels against cv::remap, and the
// predictor's answers with and without a model.
#include "classify/SIDCopyDistinguish.h"
#include "MatImage.h"
#include "TestData.h"
#include "classify/MoirePredictor.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <svm.h>

#include <filesystem>
#include <random>

using libIDCardQuelby::BGR_CORLOR;
using libIDCardQuelby::CSIDCopy_Distinguish;

TEST(SIDCopyDistinguish, HsvMatchesOpenCvOnFloats)
{
    // The fixed seed gives the same 4000 colours on every run.
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i) {
        const int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
        // OpenCV expects float channels from 0 to 1 in the order blue, green, red, while RGB2HSV
        // is given 0 to 255 with red first.
        cv::Mat px(1, 1, CV_32FC3, cv::Scalar(b / 255.0, g / 255.0, r / 255.0)), hsv;
        cv::cvtColor(px, hsv, cv::COLOR_BGR2HSV);
        const cv::Vec3f ref = hsv.at<cv::Vec3f>(0, 0);
        const auto ours = CSIDCopy_Distinguish::RGB2HSV(BGR_CORLOR{float(r), float(g), float(b)});
        // OpenCV divides by max + FLT_EPSILON, so a full saturation comes out just under 1.
        const float refS = ref[1] > 0.9999f ? 0.99f : ref[1];
        const float refV = ref[2] > 0.9999f ? 0.99f : ref[2];
        ASSERT_NEAR(ours.s, refS, 1e-4) << r << " " << g << " " << b;
        ASSERT_NEAR(ours.v, refV, 1e-4) << r << " " << g << " " << b;
        // A grey has no defined hue, so hue is compared only where there is some saturation. A hue
        // of 360 is the same as 0.
        if (ref[1] > 0.0f) {
            ASSERT_NEAR(ours.h, ref[0] >= 360.0f ? 0.0f : ref[0], 1e-2) << r << " " << g << " " << b;
        }
    }
}

TEST(SIDCopyDistinguish, ResizeSizesAndPixels)
{
    struct Case
    {
        // The larger of 896 / w and 569 / h is the scale, so the result covers the target both
        // ways. 448 x 600 gives max(2, 0.95) = 2 and thus 896 x 1200; 300 x 200 gives 2.987 and a
        // height of 597.33, cut to 597.
        int w, h, bits, outW, outH;
    } const cases[] = {
        {1792, 1138, 24, 896, 569}, {448, 600, 24, 896, 1200}, {1800, 1138, 24, 900, 569}, {300, 200, 8, 896, 597}};
    std::mt19937 rng(9);
    for (const Case& c : cases) {
        cv::Mat src(c.h, c.w, c.bits == 24 ? CV_8UC3 : CV_8UC1);
        cv::randu(src, 0, 256);
        // Blurring keeps neighbouring pixels close, so small differences in the interpolation
        // weights stay small in the result.
        cv::GaussianBlur(src, src, cv::Size(7, 7), 2.0);
        CRawImage image = matimage::FromMat(src);
        ASSERT_EQ(CSIDCopy_Distinguish::ResizeImage(image, 896, 569), 0);
        ASSERT_EQ(image.m_nWidth, c.outW);
        ASSERT_EQ(image.m_nHeight, c.outH);
        const double scale = std::max(896.0 / c.w, 569.0 / c.h);
        cv::Mat mapX(c.outH, c.outW, CV_32FC1), mapY(c.outH, c.outW, CV_32FC1), ref;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                // Output pixel x samples the source at x / scale, without the half-pixel shift of
                // cv::resize, which is why remap serves as the reference.
                mapX.at<float>(y, x) = float(x / scale);
                mapY.at<float>(y, x) = float(y / scale);
            }
        cv::remap(src, ref, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        const int channels = c.bits / 8;
        int worst = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW * channels; ++x)
                worst = std::max(worst, std::abs(int(image.Row(y)[x]) - int(ref.ptr(y)[x])));
        // OpenCV interpolates with 5-bit weights and rounds; ours weighs in double and truncates.
        EXPECT_LE(worst, 2) << c.w << "x" << c.h;
    }
    // A picture of 1 bit per pixel gives -1 and keeps its size.
    CRawImage binary = matimage::BinaryFromMat(cv::Mat::zeros(20, 20, CV_8UC1));
    EXPECT_EQ(CSIDCopy_Distinguish::ResizeImage(binary, 896, 569), -1);
    EXPECT_EQ(binary.m_nWidth, 20);
}

TEST(SIDCopyDistinguish, PredictWithAndWithoutModel)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testdata::ScratchDir()) / "sidcopy";
    // Clearing the directory first keeps a model left by an earlier run from being found by the
    // first Predict.
    fs::remove_all(dir);
    fs::create_directories(dir);
    CStdStr<wchar_t> engineDir(dir.wstring() + L"/");
    cv::Mat colour(300, 470, CV_8UC3);
    cv::randu(colour, 0, 256);
    CRawImage picture = matimage::FromMat(colour);

    CSIDCopy_Distinguish copy;
    EXPECT_EQ(copy.Predict(picture, engineDir), -3); // no model file
    EXPECT_FALSE(copy.IsModelLoaded());

    // A two-class model over the feature vectors of a colour picture (label 0) and a grey one (label 1).
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey, cv::COLOR_GRAY2BGR);
    std::vector<std::vector<svm_node>> rows;
    std::vector<double> labels;
    // The labels are the answers Predict must give back later: 0 for the colour picture and 1 for
    // the grey one.
    for (const auto& [mat, label] : {std::pair{colour, 0.0}, std::pair{grey, 1.0}}) {
        CRawImage img = matimage::FromMat(mat);
        CSIDCopy_Distinguish::ResizeImage(img, 896, 569);
        const std::vector<double> f = CSIDCopy_Distinguish::Features(img);
        ASSERT_EQ(f.size(), 128u);
        // libsvm wants sparse nodes with ascending indices that start at 1, closed by a node with
        // index -1.
        std::vector<svm_node> nodes;
        for (size_t i = 0; i < f.size(); ++i)
            nodes.push_back({int(i) + 1, f[i]});
        nodes.push_back({-1, 0.0});
        rows.push_back(nodes);
        labels.push_back(label);
    }
    // The trained model points to these nodes as its support vectors, so rows must live until the
    // model has been saved and freed.
    std::vector<svm_node*> x = {rows[0].data(), rows[1].data()};
    svm_problem problem{2, labels.data(), x.data()};
    // Clearing the structure leaves the options not set below, such as shrinking, probability and
    // class weights, at zero.
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = LINEAR;
    param.C = 10;
    param.eps = 1e-3;
    param.cache_size = 10;
    svm_model* model = svm_train(&problem, &param);
    ASSERT_EQ(svm_save_model((dir / "SIDcopymodel.txt").c_str(), model), 0);
    svm_free_and_destroy_model(&model);

    // The same object failed above for want of a model file, so a failed load must not keep a
    // later call from trying again.
    EXPECT_EQ(copy.Predict(picture, engineDir), 0);
    EXPECT_EQ(picture.m_nWidth, 470); // the caller's picture is not replaced
    CRawImage greyPicture = matimage::FromMat(grey);
    EXPECT_EQ(copy.Predict(greyPicture, engineDir), 1);
    // The model was trained on three equal channels, but a single-channel grey picture must get
    // the same label.
    CRawImage eight = matimage::FromMat(cv::Mat(40, 40, CV_8UC1, cv::Scalar(90)));
    EXPECT_EQ(copy.Predict(eight, engineDir), 1);
    CRawImage one = matimage::BinaryFromMat(cv::Mat::zeros(40, 40, CV_8UC1));
    EXPECT_EQ(copy.Predict(one, engineDir), -1);

    libIDCardQuelby::CMoirePredictor moire;
    // The directory holds only the copy model, and the moire predictor answers -2 here, a
    // different code from the copy predictor's -3.
    EXPECT_EQ(moire.Predict(picture, engineDir), -2);
    EXPECT_EQ(moire.InitDLL(L"anything"), 0);
}
