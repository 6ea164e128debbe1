// The peer of quillet-cat in the whole-process benchmark (scripts/bench): a
// small program on GMime 3, a general MIME library, doing the decoding work a
// mail viewer needs and nothing more. It parses the message, decodes the
// subject and the sender, undoes the transfer encoding of every leaf,
// converts each text part to UTF-8 and decodes each attachment name; it lays
// nothing out. It prints the subject, the sender, the text parts' UTF-8 text
// and one line per part (type, name, decoded bytes).
//
//   quillet_gmime_peer FILE.eml              decode everything, print as above
//   quillet_gmime_peer --save DIR FILE.eml   save every attachment into DIR

#include <gmime/gmime.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

struct t_peer {
    GMimeStream *Out = nullptr; // stdout
    const char *SaveDir = nullptr;
    int Index = 0;
    int Status = 0;
};

void Print(GMimeStream *out, const std::string &text)
{
    g_mime_stream_write(out, text.data(), text.size());
}

// Decoded bytes of the part into to: transfer encoding undone, text parts
// converted from their charset to UTF-8.
gint64 DecodeInto(GMimePart *part, GMimeStream *to)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (content == nullptr)
        return 0;
    GMimeStream *target = to;
    GMimeStream *filtered = nullptr;
    GMimeContentType *type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    const char *charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    if (type != nullptr && g_mime_content_type_is_type(type, "text", "*") && charset != nullptr
        && g_ascii_strcasecmp(charset, "utf-8") != 0) {
        GMimeFilter *convert = g_mime_filter_charset_new(charset, "UTF-8");
        if (convert != nullptr) {
            filtered = g_mime_stream_filter_new(to);
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), convert);
            g_object_unref(convert);
            target = filtered;
        }
    }
    const gint64 start = g_mime_stream_tell(to);
    g_mime_data_wrapper_write_to_stream(content, target);
    if (filtered != nullptr) {
        g_mime_stream_flush(filtered);
        g_object_unref(filtered);
    }
    return g_mime_stream_tell(to) - start;
}

std::string PlainName(const char *name, int index)
{
    std::string plain = std::to_string(index) + "-";
    for (const char *c = name; *c != '\0'; ++c)
        plain.push_back(*c == '/' || static_cast<unsigned char>(*c) < 32 ? '_' : *c);
    return plain;
}

void SaveLeaf(t_peer &peer, GMimePart *part, const char *name)
{
    const std::string path = std::string(peer.SaveDir) + "/" + PlainName(name, peer.Index);
    GError *error = nullptr;
    GMimeStream *file =
        g_mime_stream_fs_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644, &error);
    if (file == nullptr) {
        std::fprintf(stderr, "quillet_gmime_peer: cannot create %s: %s\n", path.c_str(),
            error != nullptr ? error->message : "");
        g_clear_error(&error);
        peer.Status = 1;
        return;
    }
    DecodeInto(part, file);
    if (g_mime_stream_flush(file) != 0 || g_mime_stream_close(file) != 0)
        peer.Status = 1;
    g_object_unref(file);
    Print(peer.Out, path + "\n");
}

void Leaf(GMimeObject *, GMimeObject *object, gpointer data)
{
    t_peer &peer = *static_cast<t_peer *>(data);
    ++peer.Index;
    if (!GMIME_IS_PART(object))
        return;
    GMimePart *part = GMIME_PART(object);
    const char *name = g_mime_part_get_filename(part);
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (peer.SaveDir != nullptr) {
        if (name != nullptr)
            SaveLeaf(peer, part, name);
        return;
    }
    const bool text = type != nullptr && g_mime_content_type_is_type(type, "text", "*");
    gint64 bytes = 0;
    if (text) {
        bytes = DecodeInto(part, peer.Out);
        Print(peer.Out, "\n");
    } else {
        GMimeStream *sink = g_mime_stream_null_new();
        bytes = DecodeInto(part, sink);
        g_object_unref(sink);
    }
    char *mime = type != nullptr ? g_mime_content_type_get_mime_type(type) : nullptr;
    Print(peer.Out,
        std::to_string(peer.Index) + "\t" + (mime != nullptr ? mime : "") + "\t"
            + (name != nullptr ? name : "") + "\t" + std::to_string(bytes) + "\n");
    g_free(mime);
}

} // namespace

int main(int argc, char **argv)
{
    t_peer peer;
    const char *file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            peer.SaveDir = argv[++i];
        else
            file = argv[i];
    }
    if (file == nullptr) {
        std::fputs("usage: quillet_gmime_peer [--save DIR] FILE.eml\n", stderr);
        return 2;
    }
    g_mime_init();
    GError *error = nullptr;
    GMimeStream *in = g_mime_stream_fs_open(file, O_RDONLY | O_CLOEXEC, 0, &error);
    if (in == nullptr) {
        std::fprintf(stderr, "quillet_gmime_peer: cannot open %s: %s\n", file,
            error != nullptr ? error->message : std::strerror(errno));
        g_clear_error(&error);
        return 1;
    }
    GMimeParser *parser = g_mime_parser_new_with_stream(in);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (message == nullptr) {
        std::fprintf(stderr, "quillet_gmime_peer: no message in %s\n", file);
        g_object_unref(in);
        return 1;
    }
    GMimeStream *stdoutStream = g_mime_stream_fs_new(dup(1));
    peer.Out = g_mime_stream_buffer_new(stdoutStream, GMIME_STREAM_BUFFER_BLOCK_WRITE);
    g_object_unref(stdoutStream);
    if (peer.SaveDir == nullptr) {
        const char *subject = g_mime_message_get_subject(message);
        char *from =
            internet_address_list_to_string(g_mime_message_get_from(message), nullptr, FALSE);
        Print(peer.Out,
            std::string(subject != nullptr ? subject : "") + "\n" + (from != nullptr ? from : "")
                + "\n");
        g_free(from);
    }
    g_mime_message_foreach(message, Leaf, &peer);
    g_mime_stream_flush(peer.Out);
    g_object_unref(peer.Out);
    g_object_unref(message);
    g_object_unref(in);
    g_mime_shutdown();
    return peer.Status;
}
