/*
 * Turns a message part into a loaded picture in one pass: the content type chooses the class, then
 * the decoded body is fed to it.
 */
#include "visual/part_picture.h"

#include "mime/part_content.h"
#include "platform/bmp_picture.h"
#include "platform/gif_picture.h"
#include "platform/jpeg_picture.h"
#include "visual/icon_ex.h"

namespace quillet {

std::unique_ptr<t_picture> CreatePicture(const t_mimepart &part, int maxShownHeight)
{
    const std::string type = GetContentType(part);
    std::unique_ptr<t_picture> picture;
    if (type == "image/jpeg" || type == "image/pjpeg")
        picture = std::make_unique<t_jpegpicture>();
    else if (type == "image/x-icon")
        picture = std::make_unique<TIconEx>();
    else if (type == "image/gif")
        picture = std::make_unique<t_gifpicture>();
    else if (type == "image/bmp")
        picture = std::make_unique<t_bitmappicture>();
    else
        return nullptr;
    // The height limit goes in before the bytes, so it is already in place while LoadFromBytes
    // runs.
    picture->MaxShownHeight = maxShownHeight;
    std::string stream;
    DecodeBody(part, stream);
    picture->LoadFromBytes(stream);
    return picture;
}

} // namespace quillet
