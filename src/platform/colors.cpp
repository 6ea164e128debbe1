/*
 * Looks up system colours in a fixed table and passes other values, clNone included, through
 * unchanged.
 */
#include "platform/colors.h"

namespace quillet {

t_color DefaultSystemColorRgb(t_color c)
{
    if (!IsSystemColor(c))
        return c;
    // 0x00BBGGRR values of a classic light theme, indexed by system colour.
    static constexpr t_color kDefaults[25] = {
        0xC8C8C8,
        0x000000,
        0xD1B499,
        0xDBCDBF,
        0xF0F0F0,
        0xFFFFFF,
        0x646464,
        0x000000,
        0x000000,
        0x000000,
        0xB4B4B4,
        0xFCF7F4,
        0xABABAB,
        0xD77800,
        0xFFFFFF,
        0xF0F0F0,
        0xA0A0A0,
        0x6D6D6D,
        0x000000,
        0x000000,
        0xFFFFFF,
        0x696969,
        0xE3E3E3,
        0x000000,
        0xE1FFFF,
    };
    // Only the low byte selects the entry: 0x80000005 gives index 5, white. An index of 25 or more
    // gives black.
    const t_color index = c & 0xFF;
    return index < 25 ? kDefaults[index] : 0;
}

} // namespace quillet
