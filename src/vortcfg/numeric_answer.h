// Reading the operator's answer to a numeric question: blanks (spaces or tabs)
// before the number are skipped, the characters up to the next blank are read by
// the number rule, and whatever follows that blank is ignored ("20 seconds" is
// 20). An answer of blanks alone counts as no answer.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

enum class NumericAnswer { kEmpty, kNumber, kNotNumber };

// kNumber sets `*value`; the caller checks the question's range.
NumericAnswer ReadNumericAnswer(const std::string& answer, int32_t* value);

}  // namespace vortane
