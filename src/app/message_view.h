#pragma once

// The composition of the message view: what the main window holds for the
// shown message and how it fills the text view, from the subject down to the
// pictures. The viewer, quillet-cat and the tests compose alike.

#include "mime/mime_parts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillet {

class t_textcontrol;
struct t_prefetchedmessage;

// The system's small-icon height in pixels, the height of attachment icons.
inline constexpr int kSmallIconHeight = 16;
// Pictures taller than this are shown this high, their width in proportion.
inline constexpr int kMaxPictureHeight = 500;
inline constexpr int kWrapColumns = 76;

// Colours of the composed view (0x00BBGGRR).
inline constexpr unsigned kSubjectColor = 1841323; // red 171, green 24, blue 28
inline constexpr unsigned kSenderColor = 9386245; // red 5, green 57, blue 143
inline constexpr unsigned kDateColor = 10066329; // grey 153
inline constexpr unsigned kNoticeColor = 198; // red 198
inline constexpr unsigned kNoticeBackground = 12320767; // light yellow

// The two notices, Windows-1251.
inline constexpr std::string_view kNoticeBothParts =
    "\xCF\xE8\xF1\xFC\xEC\xEE \xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 \xF2\xE5\xEA\xF1\xF2 \xE2 "
    "\xF4\xEE\xF0\xEC\xE0\xF2\xE5 HTML.";
inline constexpr std::string_view kNoticeHtmlOnly =
    "\xD1\xEE\xE4\xE5\xF0\xE6\xE0\xED\xE8\xE5 \xEF\xE8\xF1\xFC\xEC\xE0 "
    "\xEF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xEE\xE2\xE0\xED\xEE \xE2 \xF2\xE5\xEA\xF1\xF2 \xE8\xE7 "
    "\xF4\xEE\xF0\xEC\xE0\xF2\xE0 HTML.";

// "The rest of the message is not shown: it is too long.", Windows-1251.
inline constexpr std::string_view kNoticeTooLongRu =
    "\xCE\xF1\xF2\xE0\xEB\xFC\xED\xE0\xFF \xF7\xE0\xF1\xF2\xFC \xEF\xE8\xF1\xFC\xEC\xE0 "
    "\xED\xE5 \xEF\xEE\xEA\xE0\xE7\xE0\xED\xE0: \xEE\xED\xE0 \xF1\xEB\xE8\xF8\xEA\xEE\xEC "
    "\xE4\xEB\xE8\xED\xED\xE0\xFF.";
inline constexpr std::string_view kNoticeTooLongEn =
    "The rest of the message is not shown: it is too long.";

// What one message's view may hold for its items and text: 1 GiB, a small
// share of a desktop's memory beside the message block, and far more than
// any readable body needs. The view's coordinates end after about two million
// lines anyway, which at some 80 bytes an item is 160 MB of short lines; the
// budget bounds what long lines and the document's text add to that. The
// body's source is cut at a quarter of the budget before it is decoded (more
// than two million wrapped lines hold), so that its decoded and wrapped
// copies, made before the lines are added, stay bounded too.
inline constexpr std::size_t kViewMemoryBudget = std::size_t(1) << 30;

// A message file larger than this (4 MiB, a fifth of a second or more to
// compose) is composed after the window has been shown with the opening
// status in its status bar; a smaller one as the window is made, so that it
// appears with its view at once.
inline constexpr std::int64_t kComposeAfterShowingBytes = std::int64_t(4) << 20;
[[nodiscard]] bool ComposesAfterShowing(const std::string &fileName);
// The status bar's text while such a file is read and composed: the prefix
// ("Opening " or "Открывается ", Windows-1251), the path, the suffix.
[[nodiscard]] std::string_view OpeningStatusPrefix();
inline constexpr std::string_view kOpeningStatusSuffix = "...";

// The main window's settings of its text view: white background, bottom
// margin 20, right margin 10, "Segoe UI" with a character height of 17 pixels,
// a memory budget of kViewMemoryBudget.
void ConfigureMessageView(t_textcontrol &view);

class t_messageview {
public:
    // Reads the file at fileName (UTF-8 path) and composes the view. Any error
    // stops the composition and becomes the view's last line, "<error> " and
    // its message.
    void LoadMessage(t_textcontrol &view, const std::string &fileName);
    // The same for a message already in memory (the line-end rule of message
    // files is applied).
    void LoadMessageFromBytes(t_textcontrol &view, std::string bytes);
    // The same for what the open descriptor fd gives until its end (standard
    // input), under the same limit and line-end rule as a file; name stands
    // for the path in error texts ("-").
    void LoadMessageFromInput(t_textcontrol &view, int fd, const std::string &name);
    // The same for a message file read ahead (t_messageprefetch): its block
    // and part list are taken over, its error stands for the read's.
    void LoadPrefetchedMessage(
        t_textcontrol &view, const std::string &fileName, t_prefetchedmessage message);

    // Declared before the part list, which points into it, so that the list is
    // destroyed first.
    std::unique_ptr<std::string> MessageStream;
    std::unique_ptr<t_mimeparts> MimeParts;
    // An HTML part exists and a default web browser was found.
    bool BrowserKnown = false;
    // Whether the composition asks the desktop for the default web browser
    // (BrowserKnown). A program that only prints the view, in which nothing
    // depends on it, turns it off and leaves BrowserKnown false; the viewer
    // turns it off and asks later, when HtmlPartFound.
    bool LookUpBrowser = true;
    // The composition reached the body and found an HTML part: where
    // BrowserKnown would ask for the browser.
    bool HtmlPartFound = false;
    std::string SenderText;
    std::string SubjectText;
    // The title of print jobs: SafeFileName of the subject.
    std::string PrintTitle;
    // The message of the error that ended the composition, empty when none.
    std::string ErrorText;
    // Bytes of rasters the pictures decoded, at most kMessageRasterBudget.
    std::uint64_t RasterBytesDecoded = 0;

    ~t_messageview();

private:
    // load fills MessageStream with the message block (and MimeParts, when
    // it has them already); name is the path shown in error texts.
    void Compose(t_textcontrol &view, const std::string &name, const std::function<void()> &load);
    void AddAttachmentLines(t_textcontrol &view);
    void AddBody(t_textcontrol &view);
    void AddPictures(t_textcontrol &view);
};

// The name shown on the attachment line of a part (its attachment name, or
// the subject of an embedded message), empty when the part has no line; ext
// receives the extension whose icon the line shows.
[[nodiscard]] std::string AttachmentLineName(
    const t_mimepart &part, std::string *extension = nullptr);

} // namespace quillet
