#include "mime/part_content.h"

#include "app/types_x.h"
#include "codec/charsets.h"
#include "codec/header_words.h"
#include "codec/transfer_encoding.h"
#include "platform/bmp_picture.h"
#include "platform/cp1251.h"
#include "platform/gif_picture.h"
#include "platform/jpeg_picture.h"
#include "text/text_helpers.h"
#include "visual/icon_ex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

    constexpr t_byteset kTrimmed = t_byteset::Range(0, 32);

    std::string AsciiLower(std::string s)
    {
        for (char &c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    std::string Lower1251(std::string s)
    {
        for (char &c : s)
            c = LowerChar1251(c);
        return s;
    }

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
        return Lower1251(TrimCharSet(GetHeaderValue(part, field), kTrimmed));
    }

    std::string SystemReason(int error)
    {
        // strerror speaks the C library's locale, in UTF-8.
        return Utf8ToCp1251(std::strerror(error));
    }

    [[noreturn]] void RaiseFileError(const char *what, const std::string &path, int error)
    {
        RaiseMessageError(
            std::string(what) + " \"" + Utf8ToCp1251(path) + "\". " + SystemReason(error));
    }

    // Closes and removes the temporary file unless it was renamed into place.
    class t_tempfile {
    public:
        t_tempfile(int fd, std::string path)
            : m_fd(fd)
            , m_path(std::move(path))
        {
        }
        ~t_tempfile()
        {
            if (m_fd >= 0)
                ::close(m_fd);
            if (!m_kept)
                ::unlink(m_path.c_str());
        }
        t_tempfile(const t_tempfile &) = delete;
        t_tempfile &operator=(const t_tempfile &) = delete;

        [[nodiscard]] int Fd() const { return m_fd; }
        [[nodiscard]] const std::string &Path() const { return m_path; }
        // Closes the file; the error number of a failed close, else 0.
        int Close()
        {
            const int result = ::close(m_fd);
            m_fd = -1;
            return result == 0 ? 0 : errno;
        }
        void Keep() { m_kept = true; }

    private:
        int m_fd;
        std::string m_path;
        bool m_kept = false;
    };

    void WriteFileReplacing(const std::string &path, std::string_view bytes)
    {
        // The temporary file lives beside the target so that the rename stays
        // inside one file system and is atomic.
        const std::size_t slash = path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        // The temporary name must fit the file system's name limit (255 bytes)
        // where the target's name does.
        const std::string base =
            (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 200);
        std::string pattern = folder + "." + base + ".XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            RaiseFileError("Cannot create file", path, errno);
        t_tempfile temp(fd, pattern);

        // mkstemp makes the file 0600. A replaced file keeps its permissions;
        // a new one gets 0666 less the umask, as an ordinary new file would.
        struct stat earlier { };
        if (::stat(path.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) {
            ::fchmod(temp.Fd(), earlier.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(temp.Fd(), 0666 & ~mask);
        }

        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(temp.Fd(), bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                RaiseFileError("Cannot write file", path, errno);
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(temp.Fd()) != 0)
            RaiseFileError("Cannot write file", path, errno);
        if (const int error = temp.Close(); error != 0)
            RaiseFileError("Cannot write file", path, error);
        if (::rename(temp.Path().c_str(), path.c_str()) != 0)
            RaiseFileError("Cannot create file", path, errno);
        temp.Keep();
    }

} // namespace

std::string DecodeText(const t_mimepart &part, std::string_view text, bool transferDecode)
{
    const std::string encoding = TransferEncoding(part);
    std::string charset =
        AsciiLower(TrimCharSet(GetHeaderParameter(part, "Content-Type", "charset"), kTrimmed));
    std::string result(text);
    if (transferDecode && encoding == "quoted-printable")
        result = QuotedPrintableDecode(result);
    else if (transferDecode && encoding == "base64")
        result = Base64Decode(result);
    if (charset.empty() && LooksLikeKoi8r(result))
        charset = "koi8-r";
    if (charset == "koi8-r")
        return ConvertKoi8r(result);
    if (charset == "iso-8859-5")
        return ConvertIso88595(result);
    if (charset == "utf-8")
        return ConvertCodePage(kCodePageUtf8, result);
    if (charset == "utf-7")
        return ConvertCodePage(kCodePageUtf7, result);
    if (charset == "iso-2022-jp")
        return ConvertIso2022jp(result);
    return result;
}

std::string GetBodyText(const t_mimepart &part)
{
    return DecodeText(part, part.Body(), true);
}

void DecodeBody(const t_mimepart &part, std::string &stream)
{
    stream.clear();
    if (part.BodyBegin == nullptr || part.BodyEnd == nullptr)
        return;
    const std::string encoding = TransferEncoding(part);
    const std::string_view body = part.Body();
    if (encoding == "quoted-printable") {
        stream.assign(body);
        stream.resize(QuotedPrintableDecodeBuffer(stream.data(), stream.size()));
    } else if (encoding == "base64") {
        stream.assign(body);
        stream.resize(Base64DecodeBuffer(stream.data(), stream.size()));
    } else if (encoding == "7bit" || encoding == "8bit" || encoding.empty()) {
        stream.assign(body);
    } else {
        RaiseMessageError("unknown coded data: " + encoding);
    }
}

void SaveBody(const t_mimepart &part, const std::string &path)
{
    std::string stream;
    DecodeBody(part, stream);
    if (!stream.empty())
        WriteFileReplacing(path, stream);
}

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
    picture->MaxShownHeight = maxShownHeight;
    std::string stream;
    DecodeBody(part, stream);
    picture->LoadFromBytes(stream);
    return picture;
}

std::string GetPartName(const t_mimepart &part)
{
    std::string name = DecodedParameter(part, "Content-Type", "name");
    if (!name.empty())
        return name;
    std::string value = LoweredValue(part, "content-type");
    if (value.compare(0, 6, "image/") == 0) {
        value[5] = '.';
        return value;
    }
    return {};
}

std::string GetAttachmentName(const t_mimepart &part)
{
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
    const std::size_t size = blank == std::string_view::npos ? body.size() : blank;
    const t_mimeparts embedded(body.data(), size);
    if (embedded.Count() < 1)
        return {};
    return DecodeHeaderWords(TrimCharSet(GetHeaderValue(*embedded.Items(0), "Subject"), kTrimmed));
}

std::string WrapText(std::string_view text, int width)
{
    std::string result;
    result.reserve(text.size() + text.size() / 32);
    int column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            column = 0;
        else
            ++column;
        result.push_back(c);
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
