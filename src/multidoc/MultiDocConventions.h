// The conventions of the multi-document cropper.
//
// Results: a path answers the document type itself on success (so 0 for the identity card) with at least one image
// appended; compare with the type, never with 0 or 1. Failures are -1, -2, -5 and -6.
// Sizes: the cropper and its paths take (type, height, width); the service's entries take (type, width, height)
// and swap at the call.
// Corners: every corner list runs top-left, top-right, bottom-left, bottom-right; an outline (FOUR_LIINES) holds
// its side lines left, right, top, bottom.
// Skew: radians, positive when the text rises to the right in image coordinates (y grows downwards).
// CRawImage::RotateEx turns a positive angle clockwise, so rotating by the measured skew levels the text.
// Options 1 to 3 of RotateEx turn as Rotate does whatever keepSize says.
// Arithmetic: a quotient compared with a non-integer constant (2.5, 0.15, a tolerance) is taken in floating
// point; a division by a ratio, a height or a count is guarded, and the guarded case takes the failure branch of
// the test it feeds; no NaN reaches a sort.
#pragma once

namespace multidoc {

// Document types answered by the cropper's paths.
constexpr int kTypeIDCard = 0;

// Failure codes of the paths.
constexpr int kFailNoImage = -1;
constexpr int kFailPrepare = -2;
constexpr int kFailNotFound = -5;
constexpr int kFailNoCrop = -6;

} // namespace multidoc
