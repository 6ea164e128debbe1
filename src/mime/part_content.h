#pragma once

// What a part becomes for the user: its body as Windows-1251 text, its decoded
// bytes in memory or in a file, the name it is listed under, the
// subject of an embedded message; and the line wrapping of body text.

#include "mime/mime_parts.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// text converted to Windows-1251: first undone from the part's transfer
// encoding (quoted-printable or base64) when transferDecode is set, then
// converted from the part's charset (KOI8-R when none is given and the text
// looks like it). Never fails.
[[nodiscard]] std::string DecodeText(
    const t_mimepart &part, std::string_view text, bool transferDecode);

// The body as Windows-1251 text (DecodeText of the body, transfer-decoded).
[[nodiscard]] std::string GetBodyText(const t_mimepart &part);

// The body as UTF-8, converted straight from the part's charset (KOI8-R when
// none is given and the text looks like it; Windows-1251, as the view reads
// it, when none is given otherwise, for an ASCII label or a charset unknown
// to the C library): for the copies
// other programs show, which need not be limited to Windows-1251. A leading
// byte-order mark is dropped. Never fails.
[[nodiscard]] std::string GetBodyUtf8(const t_mimepart &part);

// Fills stream (a memory stream: its content is all of it) with the
// transfer-decoded body bytes, no charset conversion. Raises "unknown coded
// data: " and the encoding for an encoding other than quoted-printable,
// base64, 7bit, 8bit or none; the stream is then empty.
void DecodeBody(const t_mimepart &part, std::string &stream);

// The length of DecodeBody's bytes without decoding them (no block of that
// size is made), found once per part and kept in it: the body's length for
// 7bit, 8bit and none, counted for base64 and quoted-printable. Raises
// DecodeBody's error for other encodings.
[[nodiscard]] std::uint64_t DecodedBodySize(const t_mimepart &part);

// Writes the transfer-decoded body to the file at path (a file-system path,
// UTF-8), creating or replacing it; an empty body writes nothing. The bytes go
// to a temporary file in the same folder, which is renamed over the target
// only when it is complete: a failed save leaves any earlier file as it was
// and no partial file behind. Raises DecodeBody's error, or "Cannot create
// file \"path\". " (or "Cannot write file") with the system's reason.
void SaveBody(const t_mimepart &part, const std::string &path);

// The name under which the part is listed as an attachment; empty when it is
// not one.
[[nodiscard]] std::string GetAttachmentName(const t_mimepart &part);

// The Content-Type's name parameter (encoded words decoded), else for an image
// type the lowered Content-Type value with its "/" made "." ("image.gif"),
// else empty.
[[nodiscard]] std::string GetPartName(const t_mimepart &part);

// For a message/rfc822 part, the decoded Subject of the embedded message;
// otherwise empty.
[[nodiscard]] std::string GetEmbeddedSubject(const t_mimepart &part);

// text with CR LF inserted after each space or comma that stands past column
// width of its line, unless it ends the text or is followed by CR, LF or a
// space. Nothing is removed; long words stay whole.
[[nodiscard]] std::string WrapText(std::string_view text, int width);
// The rule of WrapText byte by byte, the reference of its stretch-wise form.
[[nodiscard]] std::string WrapTextPlain(std::string_view text, int width);

} // namespace quillet
