// The bmp picture loader.

#include "picture_fuzz.h"
#include "platform/bmp_picture.h"

// Puts bitmap loading through the shared check, where t_messageerror is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return quillet::FuzzPictureLoad<quillet::t_bitmappicture>(data, size);
}
