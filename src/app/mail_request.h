#pragma once

// Mail addresses and the mail request the desktop's mail program receives.
// Texts are Windows-1251 unless said otherwise.

#include <string>
#include <string_view>

namespace quillet {

struct t_mailaddress {
    std::string Name;
    std::string Address;
    friend bool operator==(const t_mailaddress &, const t_mailaddress &) = default;
};

// 'Sales Desk <desk_box>' gives 'Sales Desk' and 'desk_box'. Without a pair of
// angle brackets holding at least four characters both are the whole text.
[[nodiscard]] t_mailaddress SplitMailAddress(std::string_view text);

// The "mailto:" request for an address text and a subject. Bytes below 32 and
// "%", "&", "?" and "#" are escaped as %XX, so a subject cannot add fields to
// the request; "?" is removed from the display name.
[[nodiscard]] std::string MailRequestText(std::string_view address, std::string_view subject);

// The "mailto:" URI (RFC 6068) the desktop's mail program receives: the bare
// address of the address text and "?subject=" with the subject, both made
// UTF-8, every byte outside RFC 3986's unreserved characters and RFC 6068's
// "some-delims" percent-encoded, so neither can add a header field or a
// second recipient ("?", "&", "=", "#", "%" and, in the address, "," are
// encoded; a blank is "%20"). Each run of CR and LF becomes one blank first,
// so no encoded line break reaches the mail program. A display name has no place in the URI and is
// dropped.
[[nodiscard]] std::string MailtoUri(std::string_view address, std::string_view subject);

} // namespace quillet
