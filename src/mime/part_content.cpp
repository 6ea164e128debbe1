/*
 * Turns one part of a split message into what the user gets: text, raw bytes, a saved file, a
 * size, a name or an embedded subject. Header values are first trimmed, and encodings and charsets
 * also lowered, so that the exact comparisons below work. Text then passes two stages in fixed
 * order: the transfer encoding is undone, and only the resulting bytes are converted from their
 * charset. The text functions let an unknown transfer encoding through unchanged, while the byte
 * and size functions raise an error for it. Apart from the size remembered in the part, nothing is
 * kept between calls.
 */
#include "mime/part_content.h"

#include "codec/charsets.h"
#include "codec/header_words.h"
#include "codec/transfer_encoding.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/large_block.h"
#include "platform/message_error.h"
#include "text/text_helpers.h"

namespace quillet {

namespace {

    constexpr t_byteset kTrimmed = t_byteset::Range(0, 32);

    // The empty parameter name asks for the value up to its first ";", so " Base64 ; x" becomes
    // "base64". An absent field gives the empty string, which callers treat as no encoding.
    std::string TransferEncoding(const t_mimepart &part)
    {
        return AsciiLower(
            TrimCharSet(GetHeaderParameter(part, "Content-Transfer-Encoding", ""), kTrimmed));
    }

    std::string DecodedParameter(
        const t_mimepart &part, std::string_view field, std::string_view parameter)
    {
        return DecodeHeaderWords(TrimCharSet(GetHeaderParameter(part, field, parameter), kTrimmed));
    }

    // The whole value of the field (parameters included), trimmed and lowered
    // under Windows-1251.
    std::string LoweredValue(const t_mimepart &part, std::string_view field)
    {
        return LowerText1251(TrimCharSet(GetHeaderValue(part, field), kTrimmed));
    }

} // namespace

namespace {

    std::string Charset(const t_mimepart &part)
    {
        return AsciiLower(
            TrimCharSet(GetHeaderParameter(part, "Content-Type", "charset"), kTrimmed));
    }

    // text undone from the part's transfer encoding when transferDecode is
    // set; unknown encodings leave it as it is.
    std::string TransferDecoded(const t_mimepart &part, std::string_view text, bool transferDecode)
    {
        // The exact match on lower-case names relies on TransferEncoding having trimmed and
        // lowered the value.
        const std::string encoding = TransferEncoding(part);
        std::string result;
        ReserveLargeBlock(result, text.size());
        if (transferDecode && encoding == "quoted-printable")
            QuotedPrintableDecodeAppend(text, result);
        else if (transferDecode && encoding == "base64")
            Base64DecodeAppend(text, result);
        else
            result.assign(text);
        return result;
    }

} // namespace

std::string DecodeText(const t_mimepart &part, std::string_view text, bool transferDecode)
{
    std::string charset = Charset(part);
    // One copy of the text, decoded as it is copied, then converted in
    // place.
    std::string result = TransferDecoded(part, text, transferDecode);
    // The guess needs the decoded bytes: in base64 or quoted-printable form the 8-bit letters do
    // not show yet. A charset that is named is never overruled.
    if (charset.empty() && LooksLikeKoi8r(result))
        charset = "koi8-r";
    // The byte-for-byte conversions keep the length.
    if (charset == "koi8-r")
        ConvertKoi8r(result.data(), result.size());
    else if (charset == "iso-8859-5")
        ConvertIso88595(result.data(), result.size());
    else if (charset == "utf-8")
        result.resize(ConvertCodePage(kCodePageUtf8, result.data(), result.size()));
    else if (charset == "utf-7")
        result.resize(ConvertCodePage(kCodePageUtf7, result.data(), result.size()));
    else if (charset == "iso-2022-jp")
        result.resize(ConvertIso2022jp(result.data(), result.size()));
    // Any other charset, or none, leaves the bytes as they are, to be read as Windows-1251.
    return result;
}

std::string GetBodyUtf8(const t_mimepart &part)
{
    std::string charset = Charset(part);
    std::string bytes = TransferDecoded(part, part.Body(), true);
    if (charset.empty() && LooksLikeKoi8r(bytes))
        charset = "koi8-r";
    std::string utf8;
    // Text already in UTF-8 is moved over as it stands, without a check of its sequences.
    if (charset == "utf-8" || charset == "utf8")
        utf8 = std::move(bytes);
    // ASCII labels often stand on 8-bit Russian text, which the view reads
    // as Windows-1251; so does the copy.
    else if (charset.empty() || charset == "us-ascii" || charset == "ascii"
        || !ConvertToUtf8(charset, bytes, utf8))
        utf8 = Cp1251ToUtf8(bytes);
    // Done after all the branches, so a mark that came out of a conversion goes as well.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8.erase(0, 3);
    return utf8;
}

std::string GetBodyText(const t_mimepart &part)
{
    return DecodeText(part, part.Body(), true);
}

void DecodeBody(const t_mimepart &part, std::string &stream)
{
    stream.clear();
    // A part without a body gives an empty stream before its encoding is looked at, so even an
    // unknown encoding raises nothing here.
    if (part.BodyBegin == nullptr || part.BodyEnd == nullptr)
        return;
    const std::string encoding = TransferEncoding(part);
    const std::string_view body = part.Body();
    // Neither decoding makes the data longer (base64 turns 4 characters into 3 bytes), so the
    // encoded length is room enough.
    ReserveLargeBlock(stream, body.size());
    // Decoded as it is copied: of the block, only what the bytes need is
    // touched.
    if (encoding == "quoted-printable") {
        QuotedPrintableDecodeAppend(body, stream);
    } else if (encoding == "base64") {
        Base64DecodeAppend(body, stream);
    } else if (encoding == "7bit" || encoding == "8bit" || encoding.empty()) {
        stream.assign(body);
    } else {
        RaiseMessageError("unknown coded data: " + encoding);
    }
}

std::uint64_t DecodedBodySize(const t_mimepart &part)
{
    // 0 is a valid remembered size; only a negative value means not yet counted.
    if (part.DecodedSize >= 0)
        return static_cast<std::uint64_t>(part.DecodedSize);
    std::size_t size = 0;
    if (part.BodyBegin != nullptr && part.BodyEnd != nullptr) {
        const std::string encoding = TransferEncoding(part);
        const std::string_view body = part.Body();
        if (encoding == "quoted-printable")
            size = QuotedPrintableDecodedSize(body);
        else if (encoding == "base64")
            size = Base64DecodedSize(body);
        else if (encoding == "7bit" || encoding == "8bit" || encoding.empty())
            size = body.size();
        else
            RaiseMessageError("unknown coded data: " + encoding);
    }
    // Reached only when no error was raised: for an unknown encoding the field stays -1 and the
    // next call raises again.
    part.DecodedSize = static_cast<std::int64_t>(size);
    return size;
}

void SaveBody(const t_mimepart &part, const std::string &path)
{
    // The whole body is decoded before the file is touched, so an unknown encoding leaves the
    // target alone.
    std::string stream;
    DecodeBody(part, stream);
    if (!stream.empty())
        WriteFileAtomically(path, stream);
}

std::string GetPartName(const t_mimepart &part)
{
    std::string name = DecodedParameter(part, "Content-Type", "name");
    if (!name.empty())
        return name;
    std::string value = LoweredValue(part, "content-type");
    // The match also ensures that value[5] exists and is the "/": "image/gif" becomes "image.gif".
    if (value.compare(0, 6, "image/") == 0) {
        value[5] = '.';
        return value;
    }
    return {};
}

std::string GetAttachmentName(const t_mimepart &part)
{
    // Sources are tried from the most to the least explicit: the disposition's filename, then the
    // part name for a declared attachment or plain binary data, then the part name for an image
    // whatever its disposition.
    std::string name = DecodedParameter(part, "Content-Disposition", "filename");
    if (name.empty()) {
        if (LoweredValue(part, "Content-Disposition") == "attachment"
            || GetContentType(part) == "application/octet-stream")
            name = GetPartName(part);
    }
    if (name.empty() && LoweredValue(part, "Content-Type").compare(0, 6, "image/") == 0)
        name = GetPartName(part);
    return name;
}

std::string GetEmbeddedSubject(const t_mimepart &part)
{
    if (GetContentType(part) != "message/rfc822")
        return {};
    const std::string_view body = part.Body();
    if (body.empty())
        return {};
    // The embedded header: the body up to its first blank line.
    const std::size_t blank = body.find("\r\n\r\n");
    // Without a blank line the whole body counts as header.
    const std::size_t size = blank == std::string_view::npos ? body.size() : blank;
    // The list points into the outer message's block and lives only for this call; the subject is
    // returned as a string of its own.
    const t_mimeparts embedded(body.data(), size);
    if (embedded.Count() < 1)
        return {};
    return DecodeHeaderWords(TrimCharSet(GetHeaderValue(*embedded.Items(0), "Subject"), kTrimmed));
}

std::string WrapTextPlain(std::string_view text, int width)
{
    std::string result;
    // The extra 1/32 holds one two-byte break for every 64 bytes of text; more breaks just make
    // the string grow.
    result.reserve(text.size() + text.size() / 32);
    int column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            column = 0;
        else
            ++column;
        result.push_back(c);
        // The column already counts c. With width 5, "abcde fgh" has its space at column 6 and
        // becomes "abcde", space, CR LF, "fgh". In "abcde, fgh" the comma is passed over because a
        // space follows, and the break goes after that space.
        if (column > width && (c == ' ' || c == ',') && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next != '\r' && next != '\n' && next != ' ') {
                result += "\r\n";
                column = 0;
            }
        }
    }
    return result;
}

} // namespace quillet
