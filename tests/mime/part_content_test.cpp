/*
 * Checks what is made of a single message part: its text in Windows-1251 or UTF-8, its decoded
 * bytes, a saved file, a picture, the name it is listed under and its wrapped text. Most tests
 * assemble a small message, split it with t_mimeparts and pass the first part to the function
 * under test. Text functions fall back to something readable when an encoding or charset is
 * unknown, whereas decoding, saving and making pictures throw t_messageerror. The saving tests
 * work in a temporary folder of their own. The last test puts the parts of real messages through
 * the same functions and compares those that have to agree.
 */
#include "mime/part_content.h"

#include "platform/cp1251.h"

#include "app/message_file.h"
#include "codec/transfer_encoding.h"
#include "platform/message_error.h"
#include "support/picture_samples.h"
#include "visual/part_picture.h"

#include "support/corpus_files.h"
#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace quillet {
namespace {

    using ::testing::HasSubstr;
    using ::testing::StartsWith;

    // "Привет, мир! Как дела у тебя" in KOI8-R and in Windows-1251.
    const std::string kKoi8 =
        "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xEB\xC1\xCB \xC4\xC5\xCC\xC1 "
        "\xD5 \xD4\xC5\xC2\xD1";
    const std::string k1251 =
        "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xCA\xE0\xEA \xE4\xE5\xEB\xE0 "
        "\xF3 \xF2\xE5\xE1\xFF";

    // Encodes test data with padding and with lines of 76 characters, as mail carries it. Three
    // bytes give four characters: 00 01 02 becomes "AAEC", and a single FF left over becomes
    // "/w==".
    std::string Base64(std::string_view bytes)
    {
        static const char *alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::size_t i = 0;
        // Written as i + 2 < size because size - 2 would wrap round to a huge number for inputs
        // shorter than two bytes.
        for (; i + 2 < bytes.size(); i += 3) {
            // The casts keep bytes from 0x80 up from being sign-extended, which would set the bits
            // of their neighbours.
            const unsigned v = static_cast<unsigned char>(bytes[i]) << 16
                | static_cast<unsigned char>(bytes[i + 1]) << 8
                | static_cast<unsigned char>(bytes[i + 2]);
            for (int s = 18; s >= 0; s -= 6)
                out.push_back(alphabet[(v >> s) & 63]);
            // A full line takes 78 bytes with its CR LF, so the remainder is 76 exactly when a
            // line is full: at 76, at 154 and so on. Groups are four characters long and 76 is a
            // multiple of four, so the test cannot step over that point.
            if (out.size() % 78 == 76)
                out += "\r\n";
        }
        // One or two bytes are left. The missing ones count as zero bits, and "=" stands in for
        // each character that would hold nothing but them.
        if (i < bytes.size()) {
            unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size())
                v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            out.push_back(alphabet[(v >> 18) & 63]);
            out.push_back(alphabet[(v >> 12) & 63]);
            out.push_back(i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=');
            out.push_back('=');
        }
        return out;
    }

    // A one-part message: the header lines (CR LF added), a blank line, the body.
    struct t_message {
        // Has to stay above Parts, which is built from its bytes and points into them.
        std::string Block;
        t_mimeparts Parts;
        t_message(std::initializer_list<std::string_view> header, std::string_view body)
            : Block(Join(header, body))
            , Parts(Block.data(), Block.size())
        {
        }
        // The block holds at least the blank line, so it is never empty and there is a first part
        // to refer to. The reference is good only as long as this object lives.
        [[nodiscard]] const t_mimepart &Part() const { return *Parts.Items(0); }

        // Static because it runs while Block is being initialised, before the object is complete.
        static std::string Join(
            std::initializer_list<std::string_view> header, std::string_view body)
        {
            std::string s;
            for (std::string_view line : header) {
                s.append(line);
                s.append("\r\n");
            }
            s.append("\r\n");
            s.append(body);
            return s;
        }
    };

    // Runs the action and returns the message of the t_messageerror it throws. Exceptions of other
    // types pass through and fail the test, and a run without an error gives a text that differs
    // from the messages expected here.
    std::string ErrorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const t_messageerror &e) {
            return e.what();
        }
        return "(no error)";
    }

    // --- Body text -------------------------------------------------------

    struct t_textcase {
        const char *Name;
        std::vector<std::string> Header;
        std::string Body;
        // In Windows-1251 for the GetBodyText rows and in UTF-8 for the GetBodyUtf8 rows.
        std::string Expected;
    };

    TEST(GetBodyText, UndoesTheTransferEncodingThenConvertsTheCharset)
    {
        // The result is Windows-1251, so text labelled with that charset passes unchanged. Without
        // a charset, KOI8-R is recognised from the bytes themselves. KOI8-U is not converted and
        // comes back in its own bytes. Quotation marks, blanks and capitals around a charset or
        // encoding make no difference. An unknown transfer encoding gives the raw body here, where
        // DecodeBody throws.
        const t_textcase rows[] = {
            { "base64 koi8-r",
                { "Content-Type: text/plain; charset=koi8-r", "Content-Transfer-Encoding: base64" },
                Base64(kKoi8), k1251 },
            { "quoted-printable, no charset, KOI8-R prose",
                { "Content-Type: text/plain", "Content-Transfer-Encoding: quoted-printable" },
                "=F0=D2=C9=D7=C5=D4, =CD=C9=D2! =EB=C1=CB =C4=C5=CC=C1 =D5 =D4=C5=C2=D1", k1251 },
            { "windows-1251 unchanged", { "Content-Type: text/plain; charset=windows-1251" }, k1251,
                k1251 },
            { "us-ascii unchanged", { "Content-Type: text/plain; charset=us-ascii" }, k1251,
                k1251 },
            { "koi8-u not converted", { "Content-Type: text/plain; charset=KOI8-U" }, kKoi8,
                kKoi8 },
            { "BASE64 in capitals, charset in capitals",
                { "Content-Type: text/plain; charset=\" KOI8-R \"",
                    "Content-Transfer-Encoding:  BASE64 " },
                Base64(kKoi8), k1251 },
            { "utf-8", { "Content-Type: text/plain; charset=utf-8" },
                "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xCF\xF0\xE8\xE2\xE5\xF2" },
            { "x-uuencode returns the raw body",
                { "Content-Type: text/plain; charset=us-ascii",
                    "Content-Transfer-Encoding: x-uuencode" },
                "begin 644 a\r\n", "begin 644 a\r\n" },
        };
        for (const t_textcase &row : rows) {
            SCOPED_TRACE(row.Name);
            std::vector<std::string_view> lines(row.Header.begin(), row.Header.end());
            std::string block;
            // The block is put together by hand because t_message takes an initializer list, which
            // cannot be made from a vector.
            for (std::string_view l : lines)
                block += std::string(l) + "\r\n";
            block += "\r\n" + row.Body;
            const t_mimeparts parts(block.data(), block.size());
            EXPECT_EQ(GetBodyText(*parts.Items(0)), row.Expected);
        }
    }

    TEST(GetBodyUtf8, ConvertsFromTheCharsetStraightIntoUtf8)
    {
        const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
        // The expected text is derived from the Windows-1251 sample, so the KOI8-R rows have to
        // arrive at the same letters by another route.
        const std::string prose = Cp1251ToUtf8(k1251);
        // The byte CF tells the charsets apart: it is П in Windows-1251 (D0 9F in UTF-8) but о in
        // KOI8-R, so the last row shows that a label with a suffix is not taken for koi8-r. Bytes
        // labelled UTF-8 are not repaired, so a stray FF stays, while a bad byte in a converted
        // charset turns into EF BF BD. The literal around FF is split because a hex escape would
        // swallow the following "b" as another digit.
        const t_textcase rows[] = {
            { "base64 koi8-r",
                { "Content-Type: text/html; charset=koi8-r", "Content-Transfer-Encoding: base64" },
                Base64(kKoi8), prose },
            { "no charset, KOI8-R prose", { "Content-Type: text/html" }, kKoi8, prose },
            { "no charset, else Windows-1251", { "Content-Type: text/html" }, "\xCF", "\xD0\x9F" },
            { "us-ascii read as the view reads it", { "Content-Type: text/html; charset=us-ascii" },
                k1251, prose },
            { "utf-8 as it is, its byte-order mark dropped",
                { "Content-Type: text/html; charset=UTF-8" },
                "\xEF\xBB\xBF\xE4\xB8\xAD \xF0\x9F\x98\x80 \xFF",
                "\xE4\xB8\xAD \xF0\x9F\x98\x80 \xFF" },
            { "koi8-u, which the view leaves alone", { "Content-Type: text/html; charset=koi8-u" },
                "\xA4", "\xD1\x94" }, // є
            { "iso-8859-1", { "Content-Type: text/html; charset=iso-8859-1" }, "\xF1", "\xC3\xB1" },
            { "gb2312", { "Content-Type: text/html; charset=gb2312" }, "\xD6\xD0", "\xE4\xB8\xAD" },
            { "utf-7", { "Content-Type: text/html; charset=utf-7" }, "+BB8EQAQ4BDIENQRC-", privet },
            { "a bad sequence becomes U+FFFD", { "Content-Type: text/html; charset=gb2312" },
                "a\xFF"
                "b",
                "a\xEF\xBF\xBD"
                "b" },
            { "an unknown charset or a label with iconv's suffix: Windows-1251",
                { "Content-Type: text/html; charset=\"koi8-r//IGNORE\"" }, "\xCF", "\xD0\x9F" },
        };
        for (const t_textcase &row : rows) {
            SCOPED_TRACE(row.Name);
            std::string block;
            for (const std::string &l : row.Header)
                block += l + "\r\n";
            block += "\r\n" + row.Body;
            const t_mimeparts parts(block.data(), block.size());
            EXPECT_EQ(GetBodyUtf8(*parts.Items(0)), row.Expected);
        }
    }

    TEST(DecodeText, LeavesTheTransferEncodingWhenAskedAndStillConvertsTheCharset)
    {
        const t_message m(
            { "Content-Type: text/plain; charset=koi8-r", "Content-Transfer-Encoding: base64" },
            "");
        // The text comes from the argument and not from the part, whose body is empty; the part
        // supplies only the header. With false the bytes count as already decoded, so the base64
        // header is ignored and only the charset conversion is left to do.
        EXPECT_EQ(DecodeText(m.Part(), kKoi8, false), k1251);
        EXPECT_EQ(DecodeText(m.Part(), Base64(kKoi8), true), k1251);
    }

    TEST(GetBodyText, GivesNothingForAMessageWithoutBody)
    {
        // There is no empty line, so the block is all header and the part has no body.
        const std::string block = "Subject: x\r\n";
        const t_mimeparts parts(block.data(), block.size());
        EXPECT_EQ(GetBodyText(*parts.Items(0)), "");
    }

    // --- Decoded bytes ------------------------------------------------------

    TEST(DecodeBody, DecodesEachKnownEncodingAndRefusesTheOthers)
    {
        struct t_row {
            const char *Name;
            const char *Encoding;
            std::string Body;
            std::string Expected;
        };
        // Encoding names match in any case. In the quoted-printable row "=3D" becomes "=", and the
        // "=" at the line end vanishes together with its line break. The first expected value
        // needs its length because it begins with a NUL.
        const t_row rows[] = {
            { "base64", "base64", "AAEC/w==", std::string("\0\1\2\xFF", 4) },
            { "quoted-printable", "Quoted-Printable", "a=3Db=\r\nc", "a=bc" },
            { "7bit", "7bit", "plain\r\n", "plain\r\n" },
            { "8bit", "8BIT", kKoi8, kKoi8 },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            const std::string header = std::string("Content-Transfer-Encoding: ") + row.Encoding;
            const t_message m({ "Content-Type: application/octet-stream", header }, row.Body);
            // Filled beforehand to show that decoding replaces the content instead of adding to
            // it.
            std::string stream = "old content";
            DecodeBody(m.Part(), stream);
            EXPECT_EQ(stream, row.Expected);
        }
        // Without a transfer encoding field the bytes pass through unchanged.
        const t_message none({ "Content-Type: text/plain" }, "as is");
        std::string stream;
        DecodeBody(none.Part(), stream);
        EXPECT_EQ(stream, "as is");

        const t_message uu({ "Content-Transfer-Encoding: X-UUEncode" }, "begin 644 a\r\n");
        // On failure the stream ends up empty, so a caller that catches the error does not find
        // the old content in it. The error names the encoding in small letters, however the header
        // wrote it.
        stream = "old content";
        EXPECT_EQ(
            ErrorOf([&] { DecodeBody(uu.Part(), stream); }), "unknown coded data: x-uuencode");
        EXPECT_EQ(stream, "");
    }

    // --- Saving ---------------------------------------------------------------

    class SaveBodyTest : public ::testing::Test {
    protected:
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders. Removing the folder first clears what an aborted run with the same id
        // may have left; a missing folder is no error.
        void SetUp() override
        {
            m_folder = std::filesystem::temp_directory_path()
                / ("quillet_save_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
        }
        void TearDown() override { std::filesystem::remove_all(m_folder); }

        [[nodiscard]] std::string PathOf(const char *name) const
        {
            return (m_folder / name).string();
        }
        // Sorted because a directory is listed in no defined order. Tests compare the whole list,
        // so a leftover temporary file shows up as an extra name. Subfolders are listed but not
        // entered.
        [[nodiscard]] std::vector<std::string> Files() const
        {
            std::vector<std::string> names;
            for (const auto &entry : std::filesystem::directory_iterator(m_folder))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }
        // A file that cannot be opened reads as an empty string, so whether a file exists has to
        // be checked with Files().
        static std::string Read(const std::string &path)
        {
            std::ifstream in(path, std::ios::binary);
            return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        }
        static void Write(const std::string &path, const std::string &bytes)
        {
            // The stream is a temporary that closes at the end of the statement, so the bytes are
            // in the file before the next call looks at it.
            std::ofstream(path, std::ios::binary) << bytes;
        }

        std::filesystem::path m_folder;
    };

    TEST_F(SaveBodyTest, WritesTheDecodedBodyReplacingAnEarlierFile)
    {
        const t_message m({ "Content-Transfer-Encoding: base64" }, "AAEC/w==");
        const std::string path = PathOf("a.bin");
        // Longer than the four new bytes, so writing over the old file without shortening it would
        // leave a visible tail.
        Write(path, "earlier, longer content");
        SaveBody(m.Part(), path);
        EXPECT_EQ(Read(path), std::string("\0\1\2\xFF", 4));
        EXPECT_EQ(Files(), std::vector<std::string> { "a.bin" });
    }

    TEST_F(SaveBodyTest, KeepsThePermissionsOfAReplacedFile)
    {
        const t_message m({ "Content-Type: text/plain" }, "new");
        const std::string path = PathOf("a.txt");
        Write(path, "old");
        using std::filesystem::perms;
        // Mode 0640. Replacing a file by renaming a new one over it would lose the mode unless it
        // is carried over.
        std::filesystem::permissions(
            path, perms::owner_read | perms::owner_write | perms::group_read);
        SaveBody(m.Part(), path);
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(std::filesystem::status(path).permissions(),
            perms::owner_read | perms::owner_write | perms::group_read);
    }

    TEST_F(SaveBodyTest, SavesUnderANameAsLongAsTheFileSystemAllows)
    {
        const t_message m({ "Content-Type: text/plain" }, "body");
        // 255 bytes is the usual limit for one name on Linux file systems. A helper file named
        // after the target with something added would be too long to create.
        const std::string name(255, 'n');
        SaveBody(m.Part(), PathOf(name.c_str()));
        EXPECT_EQ(Files(), std::vector<std::string> { name });
    }

    TEST_F(SaveBodyTest, WritesNoFileForAnEmptyBody)
    {
        const t_message m({ "Content-Transfer-Encoding: base64" }, "");
        const std::string path = PathOf("a.bin");
        Write(path, "earlier");
        // An empty body leaves an existing file as it was: it is neither emptied nor removed. A
        // caller cannot take the file's presence as proof that this save wrote it.
        SaveBody(m.Part(), path);
        EXPECT_EQ(Read(path), "earlier");
        SaveBody(m.Part(), PathOf("new.bin"));
        EXPECT_EQ(Files(), std::vector<std::string> { "a.bin" });
    }

    TEST_F(SaveBodyTest, LeavesTheEarlierFileWhenTheBodyCannotBeDecoded)
    {
        const t_message m({ "Content-Transfer-Encoding: x-uuencode" }, "begin 644 a\r\n");
        const std::string path = PathOf("a.bin");
        Write(path, "earlier");
        // The body has to be decoded before the target is touched, or this error would cost the
        // user the earlier file.
        EXPECT_EQ(ErrorOf([&] { SaveBody(m.Part(), path); }), "unknown coded data: x-uuencode");
        EXPECT_EQ(Read(path), "earlier");
        EXPECT_EQ(Files(), std::vector<std::string> { "a.bin" });
    }

    TEST_F(SaveBodyTest, NamesThePathAndTheReasonWhenTheFileCannotBeCreated)
    {
        const t_message m({ "Content-Type: text/plain" }, "body");
        const std::string missing = PathOf("no/such/folder/a.txt");
        // The message is the quoted path followed by the system's own text for the error, here
        // that of a missing folder. Parent folders are not created.
        EXPECT_EQ(ErrorOf([&] { SaveBody(m.Part(), missing); }),
            "Cannot create file \"" + missing + "\". No such file or directory");
    }

    TEST_F(SaveBodyTest, LeavesNoTemporaryFileWhenTheRenameFails)
    {
        const t_message m({ "Content-Type: text/plain" }, "body");
        // The target is a folder with a file in it, and a file cannot be renamed over a folder.
        // This makes the last step of saving fail after the bytes could be written.
        const std::string folder = PathOf("taken");
        std::filesystem::create_directory(folder);
        Write(folder + "/inside", "kept");
        // Only the start is compared; the reason that follows is the system's wording.
        EXPECT_THAT(ErrorOf([&] { SaveBody(m.Part(), folder); }),
            StartsWith("Cannot create file \"" + folder + "\". "));
        // The failed save has to clean up after itself, leaving just the folder and its content.
        EXPECT_EQ(Files(), std::vector<std::string> { "taken" });
        EXPECT_EQ(Read(folder + "/inside"), "kept");
    }

    // --- Pictures -------------------------------------------------------------

    const t_raster kImage = quillet::test::PatternImage(6, 4, 6);

    TEST(CreatePicture, MakesThePictureOfEachSupportedImageType)
    {
        using namespace quillet::test;
        // The icon and the GIF frame are given the same 6 by 4 size as kImage, so one pair of size
        // checks serves the whole table.
        t_icoimage ico { 6, 4, 0, 32, kImage, {} };
        // 24 values, one for each of the 6 × 4 pixels.
        t_gifframe frame { 0, 0, 6, 4, false, -1, std::vector<std::uint8_t>(24, 1), {} };
        struct t_row {
            const char *Type;
            std::string File;
            const char *ClassName;
        };
        const t_row rows[] = {
            { "image/jpeg", MakeJpeg(kImage, t_jpegkind::Rgb), "TJPEGImage" },
            { "IMAGE/PJPEG", MakeJpeg(kImage, t_jpegkind::Progressive), "TJPEGImage" },
            { "image/gif", MakeGif(6, 4, { kBlack, kWhite }, { frame }), "TGIFImage" },
            { "image/bmp", MakeBmp({ "info_24bit", 40, 24, 0 }, kImage), "TBitmap" },
            { "image/x-icon", MakeIco(1, { ico }), "TIconEx" },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Type);
            // The added parameter, and the capitals in one row, show that only the media type
            // itself decides, in any case.
            const std::string type = std::string("Content-Type: ") + row.Type + "; name=\"p\"";
            const t_message m({ type, "Content-Transfer-Encoding: base64" }, Base64(row.File));
            const std::unique_ptr<t_picture> picture = CreatePicture(m.Part());
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->ClassName(), row.ClassName);
            EXPECT_EQ(picture->Width(), 6);
            EXPECT_EQ(picture->Height(), 4);
        }
    }

    TEST(CreatePicture, GivesNoPictureForOtherTypes)
    {
        // These types give a null pointer and no error, so a caller has to tell "not a picture"
        // from "damaged picture". The match is exact: "image/jpg" is refused although "image/jpeg"
        // is accepted.
        for (const char *type :
            { "image/png", "image/jpg", "text/plain", "application/octet-stream" }) {
            SCOPED_TRACE(type);
            const t_message m(
                { std::string("Content-Type: ") + type, "Content-Transfer-Encoding: base64" },
                "iVBORw0KGgo=");
            EXPECT_EQ(CreatePicture(m.Part()), nullptr);
        }
    }

    TEST(CreatePicture, FailsOnADamagedImageOrAnUnknownEncoding)
    {
        std::string jpeg = quillet::test::MakeJpeg(kImage, quillet::test::t_jpegkind::Rgb);
        // Cuts the file just before its start-of-scan marker, so the headers are intact but no
        // pixel data follows. The marker has to be present: if find failed, resize would throw.
        jpeg.resize(jpeg.find("\xFF\xDA"));
        const t_message damaged(
            { "Content-Type: image/jpeg", "Content-Transfer-Encoding: base64" }, Base64(jpeg));
        std::unique_ptr<t_picture> picture;
        EXPECT_THAT(
            ErrorOf([&] { picture = CreatePicture(damaged.Part()); }), StartsWith("JPEG error #"));
        // The exception leaves before the assignment, so the pointer keeps its null.
        EXPECT_EQ(picture, nullptr);

        // The image type is a supported one, so the call gets as far as decoding the body and
        // reports the encoding, not the picture.
        const t_message uu(
            { "Content-Type: image/gif", "Content-Transfer-Encoding: x-uuencode" }, "x");
        EXPECT_EQ(
            ErrorOf([&] { picture = CreatePicture(uu.Part()); }), "unknown coded data: x-uuencode");
        EXPECT_EQ(picture, nullptr);
    }

    // --- Names -------------------------------------------------------------------

    struct t_namecase {
        const char *Name;
        std::vector<std::string> Header;
        std::string Expected;
    };

    TEST(GetAttachmentName, ListsAPartUnderTheNameItsHeaderGives)
    {
        // A file name in Content-Disposition is used even for an inline part. The name parameter
        // counts when the disposition is exactly "attachment"; with "attachment; size=3" the same
        // parameter is ignored. A nameless image is called after its whole Content-Type, in small
        // letters and with a dot for the slash, so parameters end up in the name too. Encoded
        // words come back decoded, in Windows-1251.
        const t_namecase rows[] = {
            { "nameless image/jpeg",
                { "Content-Type: image/jpeg", "Content-Transfer-Encoding: base64" }, "image.jpeg" },
            { "image type in capitals", { "Content-Type: IMAGE/GIF" }, "image.gif" },
            { "image type keeps its parameters", { "Content-Type: image/gif; X-Mode=Fast" },
                "image.gif; x-mode=fast" },
            { "inline with filename",
                { "Content-Type: text/plain",
                    "Content-Disposition: inline; filename=\"notes.txt\"" },
                "notes.txt" },
            { "attachment without name, text/plain",
                { "Content-Type: text/plain", "Content-Disposition: attachment" }, "" },
            { "bare attachment with a name",
                { "Content-Type: text/plain; name=a.txt", "Content-Disposition: attachment" },
                "a.txt" },
            { "attachment with parameters is not bare",
                { "Content-Type: text/plain; name=a.txt",
                    "Content-Disposition: attachment; size=3" },
                "" },
            { "octet-stream with an encoded-word name",
                { "Content-Type: application/octet-stream; name=\"=?koi8-r?B?79Teo9QuZG9j?=\"" },
                "\xCE\xF2\xF7\xB8\xF2.doc" },
            { "encoded-word filename",
                { "Content-Type: application/msword",
                    "Content-Disposition: attachment; filename=\"=?koi8-r?B?79Teo9QuZG9j?=\"" },
                "\xCE\xF2\xF7\xB8\xF2.doc" },
            { "plain text body", { "Content-Type: text/plain; charset=us-ascii" }, "" },
            { "no header at all", {}, "" },
        };
        for (const t_namecase &row : rows) {
            SCOPED_TRACE(row.Name);
            std::string block;
            for (const std::string &l : row.Header)
                block += l + "\r\n";
            // In the row without header lines the block begins with this line break, which is the
            // case of a message with no header at all.
            block += "\r\nbody";
            const t_mimeparts parts(block.data(), block.size());
            EXPECT_EQ(GetAttachmentName(*parts.Items(0)), row.Expected);
        }
    }

    TEST(GetPartName, PrefersTheNameParameterTrimmed)
    {
        // The blanks sit inside the quotation marks, so they are left after unquoting and have to
        // be trimmed separately.
        const t_message m({ "Content-Type: image/png; name=\"  photo.png \"" }, "");
        EXPECT_EQ(GetPartName(m.Part()), "photo.png");
        const t_message other({ "Content-Type: application/pdf" }, "");
        EXPECT_EQ(GetPartName(other.Part()), "");
    }

    TEST(GetEmbeddedSubject, NamesAnEmbeddedMessageByItsDecodedSubject)
    {
        // The body of this part is a complete message with its own header. Its Subject is looked
        // up there and not in the part's header, and the search ends at the embedded empty line,
        // so the second Subject is never reached.
        const t_message m({ "Content-Type: message/rfc822" },
            "From: a@b\r\nSubject:  =?utf-8?B?0KLQtdC80LAg0L/QuNGB0YzQvNCw?= \r\n\r\n"
            "Subject: not this one\r\n");
        EXPECT_EQ(GetEmbeddedSubject(m.Part()), "\xD2\xE5\xEC\xE0 \xEF\xE8\xF1\xFC\xEC\xE0");
        // The subject is not used as an attachment name, so a caller listing embedded messages has
        // to ask for it separately.
        EXPECT_EQ(GetAttachmentName(m.Part()), "");

        // The embedded header has neither an empty line nor a final line break, and its last field
        // has to be found all the same.
        const t_message headerOnly({ "Content-Type: message/rfc822" }, "Subject: only a header");
        EXPECT_EQ(GetEmbeddedSubject(headerOnly.Part()), "only a header");

        const t_message noSubject(
            { "Content-Type: message/rfc822" }, "From: a@b\r\n\r\nSubject: body\r\n");
        EXPECT_EQ(GetEmbeddedSubject(noSubject.Part()), "");

        // The type is checked first: a text part whose body merely looks like a header gives no
        // subject.
        const t_message notMessage({ "Content-Type: text/plain" }, "Subject: x\r\n\r\n");
        EXPECT_EQ(GetEmbeddedSubject(notMessage.Part()), "");
    }

    // --- Wrapping ------------------------------------------------------------------

    TEST(WrapText, BreaksAfterTheFirstSpaceOrCommaPastTheWidth)
    {
        std::string hundred;
        // Ten groups of ten bytes, with spaces at columns 10, 20 and so on. The first space past
        // column 76 is at column 80, so the break falls after 80 bytes.
        for (int i = 0; i < 10; ++i)
            hundred += "abcdefghi ";
        const std::string letters(200, 'x');
        const std::string seventySix(76, 'a');
        struct t_row {
            const char *Name;
            std::string Text;
            std::string Expected;
        };
        // A break is placed after a space or comma only when that character lies past the width: a
        // space at column 76 does not break the line, one at column 77 does. Spaces that follow
        // stay on the old line, so the new one starts with a letter. Nothing is inserted at the
        // end of the text or in front of an existing line break. Words are never cut, so a line
        // without separators stays as long as it is.
        const t_row rows[] = {
            { "100-byte line, a space after every ninth letter", hundred,
                hundred.substr(0, 80) + "\r\n" + hundred.substr(80) },
            { "200 letters kept whole", letters, letters },
            { "comma before a space: broken after the space", seventySix + "a, next",
                seventySix + "a, \r\nnext" },
            { "comma before a letter: broken after the comma", seventySix + "a,next",
                seventySix + "a,\r\nnext" },
            { "space at column 76 is not past the width", std::string(75, 'a') + " next",
                std::string(75, 'a') + " next" },
            { "a run of spaces is broken after its last space", seventySix + "a   next",
                seventySix + "a   \r\nnext" },
            { "a space ending the text", seventySix + "a ", seventySix + "a " },
            { "a space before a line break", seventySix + "a \r\nnext", seventySix + "a \r\nnext" },
            { "line breaks restart the count",
                std::string(70, 'a') + "\r\n" + std::string(70, 'b') + " c",
                std::string(70, 'a') + "\r\n" + std::string(70, 'b') + " c" },
            { "a lone LF restarts the count too",
                std::string(70, 'a') + "\n" + std::string(76, 'b') + " c",
                std::string(70, 'a') + "\n" + std::string(76, 'b') + " \r\nc" },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            // Both functions have to give the same bytes, so a change to the wrapping rule has to
            // be made in both.
            EXPECT_EQ(WrapText(row.Text, 76), row.Expected);
            EXPECT_EQ(WrapTextPlain(row.Text, 76), row.Expected);
        }
    }

    // --- Real messages ----------------------------------------------------------

    TEST(PartContentCorpus, EveryPartOfEveryMessageGivesTextNamesAndPicturesOrAnError)
    {
        const auto corpus = quillet::test::CorpusMessages();
        if (corpus.empty())
            GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
        int pictures = 0;
        int names = 0;
        for (const auto &path : corpus) {
            SCOPED_TRACE(path.filename().string());
            // The part list points into this string, which therefore stays alive for the whole
            // pass over the parts.
            const std::string block = ReadMessageFile(path.string());
            const t_mimeparts list(block.data(), block.size());
            for (int i = 0; i < list.Count(); ++i) {
                const t_mimepart &part = *list.Items(i);
                const std::string text = GetBodyText(part);
                const std::string wrapped = WrapText(text, 76);
                // Wrapping only inserts line breaks and removes nothing, so the text cannot get
                // shorter.
                EXPECT_GE(wrapped.size(), text.size());
                EXPECT_EQ(wrapped, WrapTextPlain(text, 76));
                // Adds one for each part that has a name, as the comparison counts as 0 or 1.
                names += !GetAttachmentName(part).empty();
                (void)GetPartName(part);
                (void)GetEmbeddedSubject(part);
                std::string stream;
                try {
                    DecodeBody(part, stream);
                    // None of the known encodings decodes to more bytes than it was given. The
                    // size function has to agree with the real decoding, including on when it
                    // throws.
                    EXPECT_LE(stream.size(), part.Body().size());
                    EXPECT_EQ(DecodedBodySize(part), stream.size());
                } catch (const t_messageerror &e) {
                    // An unknown encoding is the one accepted reason for failure; any other
                    // message fails the test.
                    EXPECT_THAT(e.what(), StartsWith("unknown coded data: "));
                    EXPECT_THROW((void)DecodedBodySize(part), t_messageerror);
                }
                // Real mail holds damaged images, so a t_messageerror is accepted here, while an
                // exception of another type would still fail the test.
                try {
                    const std::unique_ptr<t_picture> picture = CreatePicture(part);
                    if (picture != nullptr && !picture->Empty() && picture->Width() > 0)
                        ++pictures;
                } catch (const t_messageerror &) {
                }
            }
        }
        // The counts go into the test report for information and are not compared with anything,
        // as they depend on the corpus in use.
        RecordProperty("pictures", pictures);
        RecordProperty("attachment_names", names);
    }

} // namespace
} // namespace quillet
