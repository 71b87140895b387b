// A check of a LIBSVM model file before LIBSVM reads it. LIBSVM trusts its input: a support-vector line with fewer
// coefficients than the classes need, fewer lines than "total_sv" says, or counts of support vectors that do not
// add up make it read through null pointers or past its arrays, at load or at the first prediction. The engine's
// model files are written by LIBSVM itself (one header key per line, then "SV" and one line per vector), so the
// check takes that form only.
#pragma once

namespace idcard {

// True when the file at path (UTF-8) is a model of that form that LIBSVM loads and predicts with safely: known
// svm_type and kernel_type (not "precomputed", whose vectors index the input), nr_class of at least 2, every count
// on its line (rho, probA, probB: nr_class x (nr_class - 1) / 2 numbers; label, nr_sv: nr_class), nr_sv adding up to
// total_sv, label and nr_sv present for the classifiers, and then total_sv lines of nr_class - 1 coefficients
// followed by index:value pairs. False for anything else, an unreadable file included.
bool SvmModelFileIsSound(const char* path);

} // namespace idcard
