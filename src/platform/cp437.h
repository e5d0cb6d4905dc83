// Code page 437, the PC's character set, as Unicode: every byte is drawn as the
// glyph the PC shows for it, the control codes included (1 is a smiling face,
// 27 a left arrow), so no byte from a record or the line ever reaches a modern
// terminal as a raw control character.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// The Unicode code point the PC shows for `byte`.
uint32_t Cp437CodePoint(uint8_t byte);
// Appends the UTF-8 form of the glyph for `byte` to `*out`.
void AppendCp437AsUtf8(uint8_t byte, std::string* out);

}  // namespace vortane
