// The icon picture loader.

#include "picture_fuzz.h"
#include "visual/icon_ex.h"

// Puts icon loading through the shared check, where t_messageerror is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return quillet::FuzzPictureLoad<quillet::TIconEx>(data, size);
}
