/*
 * Turns a mouse drag on an attachment line or picture into a file drag. The event filter on the
 * view's viewport remembers the item under a plain left press; once the mouse has moved far
 * enough, it asks DragData for a URL and hands that to RunDrag. DragData relies on CopyOf, which
 * decodes the part and writes it to disk on first use, then reuses the path kept under the item's
 * index. The destructor removes the copies and their folder.
 */
#include "app/gui/attachment_drag.h"

#include "app/file_names.h"
#include "app/message_commands.h"
#include "app/temp_copy.h"
#include "mime/mime_parts.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/gui/message_boxes.h"
#include "platform/message_error.h"
#include "view/gui/text_edit.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMouseEvent>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace quillet {

namespace {

    // Writes bytes to a new file for name in folder, never over a file or a
    // link that is there (a taken name gets "[1]"...); the name used is left
    // in name. A failure removes what was written and raises.
    void WriteCopy(const std::string &folder, std::string &name, std::string_view bytes)
    {
        const t_filedescriptor dir = OpenFolder(folder);
        t_filedescriptor file = dir.Valid() ? CreateUniqueFile(dir, name) : t_filedescriptor();
        const bool created = file.Valid();
        // Closing is part of the test because some file systems report a failed write only at
        // close.
        if (created && WriteAll(file, bytes) && file.Close() == 0)
            return;
        // Saved first: removing the file may change errno before the message is built.
        const int error = errno;
        if (created)
            RemoveFileAt(dir, name);
        RaiseMessageError("Cannot create file \"" + Utf8ToCp1251(folder + "/" + name) + "\". "
            + Utf8ToCp1251(std::strerror(error)));
    }

} // namespace

t_attachmentdrag::t_attachmentdrag(TTextEdit &view, std::function<const t_mimeparts *()> parts)
    : QObject(&view)
    , m_view(view)
    , m_parts(std::move(parts))
{
    RunDrag = [this](std::unique_ptr<QMimeData> data) {
        auto *drag = new QDrag(m_view.viewport());
        drag->setMimeData(data.release());
        // exec returns when the drag has ended, so the object can be scheduled for deletion right
        // after it.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        drag->deleteLater();
    };
    view.viewport()->installEventFilter(this);
}

t_attachmentdrag::~t_attachmentdrag()
{
    // The files go first, since rmdir removes only an empty folder.
    for (const auto &copy : m_copies)
        ::unlink(copy.second.c_str());
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
}

std::string t_attachmentdrag::CopyOf(const t_block &item)
{
    const auto known = m_copies.find(item.ItemIndex);
    // A remembered copy may have been deleted or moved away by the program it was dropped on; it
    // is then written again and its map entry replaced.
    if (known != m_copies.end() && ::access(known->second.c_str(), F_OK) == 0)
        return known->second;
    std::string name;
    const t_mimepart *part = ItemPart(m_parts ? m_parts() : nullptr, item, name);
    if (part == nullptr || name.empty())
        return {};
    std::string body;
    DecodeBody(*part, body);
    if (body.empty())
        return {};
    if (m_folder.empty()) {
        std::string pattern = PrivateTempFolder() + "/drag-XXXXXX";
        // mkdtemp fills in the X's of pattern in place. m_folder is set only on success, so after
        // a failure the next drag tries again.
        if (::mkdtemp(pattern.data()) == nullptr)
            RaiseMessageError("Cannot create folder \"" + Utf8ToCp1251(pattern) + "\". "
                + Utf8ToCp1251(std::strerror(errno)));
        m_folder = pattern;
    }
    // Two parts of one name get "[1]"... rather than one another's copy.
    std::string fileName = PlainFileName(name);
    WriteCopy(m_folder, fileName, body);
    std::string path = m_folder + "/" + fileName;
    m_copies[item.ItemIndex] = path;
    return path;
}

std::unique_ptr<QMimeData> t_attachmentdrag::DragData(const t_block &item)
{
    const std::string path = CopyOf(item);
    if (path.empty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setUrls({ QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))) });
    return data;
}

bool t_attachmentdrag::eventFilter(QObject * /*object*/, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Each press forgets the previous item, so a right click or a press with Shift held cannot
        // start a drag.
        m_pressed = nullptr;
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
            break;
        const QPoint p = mouse->position().toPoint();
        const t_block *item = m_view.Blocks().ItemAt(m_view.ToLogical(p.x(), p.y()));
        if (item != nullptr && (item->ItemKind == ikAttachment || item->ItemKind == ikPicture)) {
            m_pressed = item;
            m_pressAt = p;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressed == nullptr || !mouse->buttons().testFlag(Qt::LeftButton))
            break;
        // Horizontal and vertical distance are added: with a start distance of 10, a move by (6,
        // 3) still waits and one by (6, 4) drags.
        if ((mouse->position().toPoint() - m_pressAt).manhattanLength()
            < QApplication::startDragDistance())
            return true; // no selection starts on the item meanwhile
        const t_block *item = m_pressed;
        // Cleared before the drag runs, so one press starts at most one drag.
        m_pressed = nullptr;
        std::unique_ptr<QMimeData> data;
        // If the copy fails, data stays null and no drag starts, yet the move is still consumed.
        Guarded([&] { data = DragData(*item); });
        if (data != nullptr && RunDrag)
            RunDrag(std::move(data));
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = nullptr;
        break;
    default:
        break;
    }
    // Presses and releases pass on to the view, so clicks keep working.
    return false;
}

} // namespace quillet
