#pragma once

// The picture of a message part, made by the picture class of its type. It
// sits above the part content because the icon class, TIconEx, is made here.

#include "mime/mime_parts.h"
#include "platform/picture.h"

#include <memory>

namespace quillet {

// A new picture of the part's image for image/jpeg and image/pjpeg (JPEG),
// image/x-icon (TIconEx), image/gif (GIF) and image/bmp (bitmap); nullptr for
// any other type. A body that does not decode or load raises the error and
// leaves no picture. maxShownHeight, when not 0, is the height the picture is
// shown at most (t_picture::MaxShownHeight).
[[nodiscard]] std::unique_ptr<t_picture> CreatePicture(
    const t_mimepart &part, int maxShownHeight = 0);

} // namespace quillet
