/*
 * Runs the open and save dialogs on Qt's own QFileDialog and turns what happens in it into the
 * component's notifications. Run builds the dialog from the request, attaches it to the component
 * as the site and blocks in exec(). Meanwhile Qt's signals become SelectionChanged, FolderChanged
 * and TypeChanged, and the component calls back into the same object for the path, the name box,
 * the position and the panel. After an accepted run the selection is translated into the result,
 * and then Closing and Detached end the exchange.
 */
#include "dialogs/gui/file_dialog_qt.h"

#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/theme_icons.h"
#include "text/text_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <vector>

namespace quillet {

namespace {

    // The shell's large icon size.
    constexpr int kLargeIcon = 32;

    // QString::fromStdString reads UTF-8, so this pair of helpers is for paths and panel names;
    // Windows-1251 texts such as the title go through Cp1251ToQString instead.
    QString FromUtf8(const std::string &s)
    {
        return QString::fromStdString(s);
    }

    std::string ToUtf8(const QString &s)
    {
        return s.toStdString();
    }

    // The pairs of a filter list: description and pattern, each ended by NUL.
    std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string &list)
    {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (start < list.size()) {
            const std::size_t end = list.find('\0', start);
            // An empty field marks the end of the list, so an empty description or pattern in the
            // middle also cuts off the pairs after it. A last field without its NUL is dropped.
            if (end == std::string::npos || end == start)
                break;
            fields.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        std::vector<std::pair<std::string, std::string>> pairs;
        // A description without a pattern is left out: with three fields the loop takes 0 and 1,
        // then stops at i = 2 because 3 < 3 fails.
        for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
            pairs.emplace_back(fields[i], fields[i + 1]);
        return pairs;
    }

    QPixmap PixmapOf(const t_iconhandle &icon)
    {
        const t_raster raster = icon.Composite();
        // An empty raster gives a null pixmap, which the panel shows as no icon.
        if (raster.Width <= 0 || raster.Height <= 0)
            return {};
        // t_pixel is 0xAARRGGBB, the layout of Format_ARGB32; the pixmap
        // takes a copy, so the image may borrow the pixels.
        const QImage image(reinterpret_cast<const uchar *>(raster.Pixels.data()), raster.Width,
            raster.Height, static_cast<qsizetype>(raster.Width) * 4, QImage::Format_ARGB32);
        return QPixmap::fromImage(image);
    }

    // The places of a Linux file dialog's sidebar: the computer, the home
    // folder and the user's standard folders that exist, then the disks
    // mounted for the user (removable ones included; memory and network file
    // systems have no device file and are left out).
    QList<QUrl> Places()
    {
        // The sidebar shows a bare "file:" URL as the computer. It names no folder, so it cannot
        // go through add, whose isDir test would reject it.
        QList<QUrl> places { QUrl(QStringLiteral("file:")) };
        QStringList seen;
        const auto add = [&](const QString &path) {
            // The seen list keeps a folder from appearing twice, for example when the desktop
            // location is set to the home folder itself.
            if (path.isEmpty() || seen.contains(path) || !QFileInfo(path).isDir())
                return;
            seen.append(path);
            places.append(QUrl::fromLocalFile(path));
        };
        for (const auto location : { QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
                 QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation })
            add(QStandardPaths::writableLocation(location));
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
            const QString root = volume.rootPath();
            // The "/" closing each prefix admits only mounts below these folders: "/mnt/disk" is
            // listed, a volume mounted on "/mnt" itself is not.
            if (volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/")
                && (root.startsWith(QLatin1String("/media/"))
                    || root.startsWith(QLatin1String("/run/media/"))
                    || root.startsWith(QLatin1String("/mnt/"))))
                add(root);
        }
        return places;
    }

    // The widest of the type names of the files mail usually carries: the
    // type column's width before a folder is listed.
    int TypeColumnText(const QFontMetrics &fm)
    {
        static const char *const kTypes[] = { "message/rfc822", "text/plain", "text/html",
            "application/pdf", "image/jpeg", "image/png", "application/zip",
            "application/vnd.oasis.opendocument.text",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document" };
        // The names are measured as the MIME database words them, in the user's language, so the
        // widest one can differ from one desktop to another.
        const QMimeDatabase types;
        int widest = 0;
        for (const char *name : kTypes)
            widest = std::max(
                widest, fm.horizontalAdvance(types.mimeTypeForName(QLatin1String(name)).comment()));
        return widest;
    }

    // The dialog of one run, and the site the component talks to.
    class t_infofiledialog final : public QFileDialog, public t_filedialogsite {
    public:
        // The properties are filled in before any signal is connected, so the constructor sends no
        // notification for the initial filter, folder and name. That matters because the component
        // gets its site only afterwards, in Run.
        t_infofiledialog(
            QWidget *owner, const t_openfilerequest &request, t_filedialogevents &events)
            : QFileDialog(owner)
            , m_request(request)
            , m_events(events)
        {
            // This comes first because the findChild lookups below need Qt's own widgets; a native
            // dialog has no such children.
            setOption(QFileDialog::DontUseNativeDialog);
            setAcceptMode(request.Save ? AcceptSave : AcceptOpen);
            const bool multi = (request.Flags & OFN_ALLOWMULTISELECT) != 0;
            // Save wins over multi-selection: a save dialog takes one name, which need not exist
            // yet. An open dialog with several names is limited to existing files even without
            // OFN_FILEMUSTEXIST.
            if (request.Save)
                setFileMode(AnyFile);
            else if (multi)
                setFileMode(ExistingFiles);
            else
                setFileMode((request.Flags & OFN_FILEMUSTEXIST) != 0 ? ExistingFile : AnyFile);
            // The overwrite question is asked in accept(), where the name is final.
            setOption(DontConfirmOverwrite);
            setOption(DontResolveSymlinks, (request.Flags & OFN_NODEREFERENCELINKS) != 0);
            if (!request.Title.empty())
                setWindowTitle(Cp1251ToQString(request.Title));

            QStringList filters;
            for (const auto &[description, pattern] : FilterPairs(request.Filter))
                filters.append(QtNameFilter(description, pattern));
            if (!filters.isEmpty()) {
                setNameFilters(filters);
                // FilterIndex counts from 1, so 2 selects filters.at(1); 0 or a number past the
                // end falls back to the first pair.
                const int index = request.FilterIndex - 1;
                selectNameFilter(filters.at(index >= 0 && index < filters.size() ? index : 0));
            }
            m_filters = filters;
            if (!request.DefExt.empty()) {
                // The suffix is passed without its dot, ".eml" as "eml"; Qt then appends it to a
                // typed name that has no extension.
                setDefaultSuffix(Cp1251ToQString(
                    request.DefExt.front() == '.' ? request.DefExt.substr(1) : request.DefExt));
            }
            // The folder goes before the name, because selectFile moves to the folder of an
            // absolute File; in the other order InitialDir would undo that move.
            if (!request.InitialDir.empty())
                setDirectory(FromUtf8(request.InitialDir));
            if (!request.File.empty())
                selectFile(FromUtf8(request.File));

            // These object names belong to the inside of Qt's dialog, not to its public interface.
            // A failed lookup gives null, so each use of the two pointers has to test for it.
            m_nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            m_typeBox = findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            // OFN_EX_NOPLACESBAR hides the places bar of Windows' dialog; a
            // Linux file dialog shows its places beside the folder.
            ShowPlaces();
            SizeColumnsToContents();
            if ((request.Flags & OFN_ENABLETEMPLATE) != 0)
                AddInfoPanel();
            // Comes last because the size depends on the steps above: InitialSize adds the
            // m_placesWidth set by ShowPlaces, and sizeHint() takes in the information panel.
            resize(InitialSize());

            connect(this, &QFileDialog::currentChanged, this, [this](const QString &path) {
                m_viewPath = path;
                // From here CurrentPath answers with the item selected in the list, until the user
                // types a name or enters another folder.
                m_viewCurrent = true;
                m_events.SelectionChanged();
            });
            if (m_nameBox != nullptr) {
                // textEdited reports typing only, not setText, so a name written by
                // SetFileNameText neither drops the selected item nor sends a notification back to
                // the component.
                connect(m_nameBox, &QLineEdit::textEdited, this, [this] {
                    m_viewCurrent = false;
                    m_events.SelectionChanged();
                });
            }
            connect(this, &QFileDialog::directoryEntered, this, [this] {
                // The remembered item belongs to the folder just left; CurrentPath must now build
                // its answer from the new folder and the name box.
                m_viewCurrent = false;
                m_events.FolderChanged();
            });
            if (m_typeBox != nullptr) {
                // The combo box changes its index before it reports the
                // activation, and QFileDialog then puts its own extension into
                // a save dialog's name; the component's rule decides instead.
                connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this] {
                    m_nameBeforeTypeChange = m_nameBox != nullptr ? m_nameBox->text() : QString();
                });
            }
            connect(this, &QFileDialog::filterSelected, this, [this](const QString &filter) {
                // Puts the saved name back before TypeChanged, so that the component works on the
                // name the user had and not on one Qt has already altered.
                if (m_request.Save && m_nameBox != nullptr)
                    m_nameBox->setText(m_nameBeforeTypeChange);
                // The combo box's index tells two filters with the same text apart, whereas
                // indexOf finds the first of them. Without the box an unknown filter gives -1,
                // reported as 0.
                const int index = m_typeBox != nullptr
                    ? m_typeBox->currentIndex()
                    : static_cast<int>(m_filters.indexOf(filter));
                m_events.TypeChanged(index + 1);
            });
        }

        // Translates Qt's selection into result; meant for a dialog that was accepted. With
        // nothing selected it returns false and leaves result as it was, and Run then reports the
        // run as not confirmed.
        bool Confirmed(t_openfileresult &result)
        {
            const QStringList files = selectedFiles();
            if (files.isEmpty())
                return false;
            // A single file takes the plain form even when several were allowed. Two files,
            // /mail/a.eml and /mail/b.eml, give "/mail\0a.eml\0b.eml\0\0"; one from another folder
            // keeps its whole path, whose leading "/" tells it from a name in the folder.
            if ((m_request.Flags & OFN_ALLOWMULTISELECT) != 0 && files.size() > 1) {
                // Folder, then the names in it (or whole paths), each ended by NUL.
                const QString folder = QFileInfo(files.front()).absolutePath();
                result.File = ToUtf8(folder) + '\0';
                for (const QString &file : files) {
                    const QFileInfo info(file);
                    result.File += ToUtf8(info.absolutePath() == folder ? info.fileName() : file);
                    result.File += '\0';
                }
                result.File += '\0';
            } else {
                result.File = ToUtf8(files.front());
            }
            result.Flags = 0;
            // Compares without regard to ASCII case and with the dot on both sides: for ".eml",
            // "a.EML" matches, while "a.txt" and a name without extension set the flag. Only the
            // first file is looked at, and suffix() is the part after the last dot.
            const std::string defExt = AsciiLower(m_request.DefExt);
            const QString suffix = QFileInfo(files.front()).suffix();
            if (!defExt.empty()
                && AsciiLower("." + ToUtf8(suffix))
                    != (defExt.front() == '.' ? defExt : "." + defExt))
                result.Flags |= OFN_EXTENSIONDIFFERENT;
            const int index = static_cast<int>(m_filters.indexOf(selectedNameFilter()));
            // When the request had no filters, Qt's selected filter is not in m_filters, and the
            // request's own index goes back unchanged.
            result.FilterIndex = index >= 0 ? index + 1 : m_request.FilterIndex;
            return true;
        }

        // --- t_filedialogsite ---
        std::string CurrentPath() override
        {
            // The selected item wins while it is current. Otherwise the name box decides: in
            // /mail, "a.eml" gives /mail/a.eml, "/tmp/x" stays as typed and an empty box gives
            // /mail. The root already ends in "/", so no second one is added there.
            if (m_viewCurrent && !m_viewPath.isEmpty())
                return ToUtf8(m_viewPath);
            const QString folder = directory().absolutePath();
            const QString typed = m_nameBox != nullptr ? m_nameBox->text() : QString();
            if (typed.isEmpty())
                return ToUtf8(folder);
            if (typed.startsWith(u'/'))
                return ToUtf8(typed);
            return ToUtf8(folder.endsWith(u'/') ? folder + typed : folder + u'/' + typed);
        }
        bool HasFileNameControl() override { return m_nameBox != nullptr; }
        std::string FileNameText() override
        {
            return m_nameBox != nullptr ? ToUtf8(m_nameBox->text()) : std::string();
        }
        void SetFileNameText(const std::string &text) override
        {
            if (m_nameBox != nullptr)
                m_nameBox->setText(FromUtf8(text));
        }
        void DisableFileNameControl() override
        {
            if (m_nameBox != nullptr)
                m_nameBox->setEnabled(false);
        }
        t_rect WindowRect() override
        {
            // The frame is included, and right and bottom lie one past the last pixel: left 100
            // and width 600 give 700, where QRect::right() would say 699. The sizes are thus plain
            // differences.
            const QRect r = frameGeometry();
            return { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
        }
        t_rect ScreenRect() override
        {
            const QScreen *s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
            // Without a screen the window's own rectangle stands in, which leaves no free room and
            // so nothing to centre in.
            if (s == nullptr)
                return WindowRect();
            const QRect r = s->geometry();
            return { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
        }
        // For a window, move() sets the corner of the frame, the same corner that WindowRect
        // reports.
        void MoveWindow(int x, int y) override { move(x, y); }
        void ShowInfo(const t_iconhandle *icon, std::string_view text) override
        {
            // There is no panel when the request did not ask for the template or AddInfoPanel
            // found no grid. The label and the paint box are created together, so one test covers
            // both.
            if (m_infoLabel == nullptr)
                return;
            QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            shown.replace(u'\r', u'\n');
            m_infoLabel->setText(shown);
            // Without an icon an empty pixmap is set, so that the previous item's icon does not
            // stay beside the new text.
            m_paintBox->setPixmap(icon != nullptr ? PixmapOf(*icon) : QPixmap());
        }

    protected:
        void showEvent(QShowEvent *event) override
        {
            // QDialog chooses its default position in the base handler, so that runs before
            // InitDone lets the component move the window.
            QFileDialog::showEvent(event);
            if (m_shown)
                return;
            // A dialog can be shown again during a run, but InitDone is due once. The flag is set
            // before the call, so a show event arising inside InitDone does not repeat it.
            m_shown = true;
            m_events.InitDone();
        }

        void accept() override
        {
            // selectedFiles() already carries the default suffix, so a typed "note" is checked as
            // "note.eml". Returning without the base accept() keeps the dialog open.
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && !Acceptable(files.front()))
                return;
            QFileDialog::accept();
        }

    private:
        // The checks of the request's options on the chosen name; each refusal
        // says why and keeps the dialog open.
        bool Acceptable(const QString &file)
        {
            const QFileInfo info(file);
            if (info.isDir())
                return true; // QFileDialog enters the folder
            // Tested before the file itself: a missing folder also makes info.exists() false, and
            // the message should name the folder as the cause.
            if ((m_request.Flags & OFN_PATHMUSTEXIST) != 0
                && !QFileInfo(info.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                    tr("%1\nThe folder does not exist.\nCheck the path given.")
                        .arg(info.absolutePath()));
                return false;
            }
            if ((m_request.Flags & OFN_FILEMUSTEXIST) != 0 && !info.exists()) {
                QMessageBox::warning(this, windowTitle(),
                    tr("%1\nFile not found.\nCheck the file name given.").arg(info.fileName()));
                return false;
            }
            if (m_request.Save && (m_request.Flags & OFN_OVERWRITEPROMPT) != 0 && info.exists()) {
                // No is the default button, so pressing Enter on the question keeps the existing
                // file and returns to the dialog.
                return QMessageBox::warning(this, windowTitle(),
                           tr("%1 already exists.\nDo you want to replace it?")
                               .arg(info.fileName()),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                    == QMessageBox::Yes;
            }
            return true;
        }

        void ShowPlaces()
        {
            const QList<QUrl> places = Places();
            setSidebarUrls(places);
            auto *sidebar = findChild<QListView *>(QStringLiteral("sidebar"));
            auto *splitter = findChild<QSplitter *>(QStringLiteral("splitter"));
            // If Qt's widgets are not found, m_placesWidth stays 0 and InitialSize reserves no
            // width for the places.
            if (sidebar == nullptr || splitter == nullptr)
                return;
            sidebar->show();
            // Wide enough for the longest place's name beside its icon.
            int widest = 0;
            for (int row = 0; row < sidebar->model()->rowCount(); ++row)
                widest = std::max(
                    widest, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
            // The limits keep one name from dominating: with a frame of 1, a widest entry of 90
            // gives 100 and is raised to 120, while 300 gives 310 and is cut to 240.
            m_placesWidth = std::clamp(widest + 2 * sidebar->frameWidth() + 8, 120, 240);
            // The dialog may still be narrower than the places at this point; the second size is
            // kept at 1 or more.
            splitter->setSizes({ m_placesWidth, std::max(1, width() - m_placesWidth) });
        }

        // The file list's name column takes the room the others leave; size,
        // type and date are as wide as their widest text, so none is cut.
        void SizeColumnsToContents()
        {
            auto *tree = findChild<QTreeView *>(QStringLiteral("treeView"));
            if (tree == nullptr)
                return;
            QHeaderView *header = tree->header();
            // By default the last column takes the spare width, which would compete with the name
            // column stretched below.
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }

        // A size that shows the places, a name of about 32 characters and the
        // other columns whole before the folder is even listed: each column's
        // text as the model writes it, with the cells' padding, the scroll bar
        // and the layout's margins; within the screen's free area.
        [[nodiscard]] QSize InitialSize() const
        {
            const QFontMetrics fm(font());
            const QLocale locale = QLocale::system();
            // A day, month and hour of two digits each make the short date format about as long as
            // it gets.
            const QDateTime late(QDate(2000, 12, 28), QTime(23, 59, 59));
            // The size sample, just under 1023 MiB, has four digits before the decimals; from 1024
            // MiB on the text would change to 1 GiB. With an average character of 7 pixels the
            // name column is 7 * 32 + 24 = 248.
            const int columns[] = {
                fm.averageCharWidth() * 32 + 24, // the name beside its icon
                fm.horizontalAdvance(locale.formattedDataSize(qint64(1023) * 1024 * 1024 - 1)),
                TypeColumnText(fm),
                fm.horizontalAdvance(locale.toString(late, QLocale::ShortFormat)),
            };
            constexpr int kCellPadding = 16;
            // With places of 120 and columns of 248, 80, 300 and 110, w reaches 128 + 738 + 4 * 16
            // = 930 before the scroll bar and the last 40 are added.
            int w = m_placesWidth + 8;
            for (const int c : columns)
                w += c + kCellPadding;
            w += style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40;
            QSize size = sizeHint().expandedTo(QSize(w, 480));
            // The cap is applied last, so on a small screen it overrides both the columns and the
            // height of 480: a free area of 1366 x 768 allows 1229 x 691.
            if (const QScreen *s = screen())
                size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
            return size;
        }

        void AddInfoPanel()
        {
            // The panel relies on QFileDialog laying itself out in a grid. With another layout the
            // dialog runs without a panel, and ShowInfo does nothing.
            auto *grid = qobject_cast<QGridLayout *>(layout());
            if (grid == nullptr)
                return;
            // Children of the dialog, so Qt deletes the panel and its labels together with it.
            auto *panel = new QWidget(this);
            panel->setObjectName(QStringLiteral("InfoPanel"));
            auto *row = new QHBoxLayout(panel);
            row->setContentsMargins(20, 20, 20, 20);
            m_paintBox = new QLabel(panel);
            m_paintBox->setObjectName(QStringLiteral("PaintBox"));
            m_paintBox->setFixedWidth(42);
            m_paintBox->setMinimumHeight(50);
            m_paintBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_infoLabel = new QLabel(panel);
            m_infoLabel->setObjectName(QStringLiteral("InfoLabel"));
            m_infoLabel->setWordWrap(true);
            m_infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // File names may contain "<" or "&"; as plain text they appear literally instead of
            // being read as markup.
            m_infoLabel->setTextFormat(Qt::PlainText);
            row->addWidget(m_paintBox);
            row->addWidget(m_infoLabel, 1);
            // Adds a row below the existing ones across all columns: with rows 0 to 3 in use,
            // rowCount() is 4 and the panel goes into row 4.
            grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
        }

        // Held by reference, not copied: the request and the events must outlive the dialog.
        const t_openfilerequest &m_request;
        t_filedialogevents &m_events;
        QStringList m_filters;
        QLineEdit *m_nameBox = nullptr;
        QComboBox *m_typeBox = nullptr;
        QLabel *m_paintBox = nullptr;
        QLabel *m_infoLabel = nullptr;
        // Meaningful only while m_viewCurrent is true; typing or entering a folder clears the flag
        // and leaves the old path here.
        QString m_viewPath;
        bool m_viewCurrent = false;
        QString m_nameBeforeTypeChange;
        bool m_shown = false;
        int m_placesWidth = 0;
    };

} // namespace

// Builds Qt's form of one filter pair: "Mail" with "*.eml; *.msg" gives "Mail (*.eml *.msg)". In
// Qt "*.*" would match only names containing a dot, so it becomes "*", which matches them all.
QString QtNameFilter(std::string_view description, std::string_view patterns)
{
    QStringList list;
    for (const QString &p : Cp1251ToQString(patterns).split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        list.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return Cp1251ToQString(description) + QStringLiteral(" (") + list.join(u' ') + u')';
}

t_qtfiledialogservice::t_qtfiledialogservice(QWidget *owner)
    : m_owner(owner)
{
}

std::unique_ptr<t_iconhandle> t_qtfiledialogservice::ShellItemIcon(const std::string &path)
{
    return FileItemIcon(path, kLargeIcon);
}

std::string t_qtfiledialogservice::ShellTypeName(const std::string &path)
{
    return FileItemTypeName(path);
}

bool t_qtfiledialogservice::Run(
    const t_openfilerequest &request, t_filedialogevents &events, t_openfileresult &result)
{
    // Without a configured owner the active window is used, so that the modal dialog still belongs
    // to a window; if none is active it has no parent.
    QWidget *owner = m_owner != nullptr ? m_owner : QApplication::activeWindow();
    t_infofiledialog dialog(owner, request, events);
    // Must come before exec(), since the show event inside it already sends InitDone, and the
    // component needs its site by then.
    events.Attached(dialog);
    // WhenShown runs once the dialog's event loop has started.
    QTimer shown;
    shown.setSingleShot(true);
    if (WhenShown) {
        // The timer is declared after the dialog and so destroyed before it; the captured
        // reference cannot be used once the dialog is gone.
        QObject::connect(&shown, &QTimer::timeout, &dialog, [this, &dialog] { WhenShown(dialog); });
        shown.start(0);
    }
    // The closing steps run once, after a normal end and after an error
    // alike; the error goes on afterwards.
    bool confirmed = false;
    std::exception_ptr failure;
    try {
        // Confirmed runs only after acceptance, so a cancelled run does not touch result.
        confirmed = dialog.exec() == QDialog::Accepted && dialog.Confirmed(result);
    } catch (...) {
        failure = std::current_exception();
    }
    // The dialog object lives until Run returns, so the site can still be queried during Closing;
    // Detached then tells the component to let go of it.
    events.Closing();
    events.Detached();
    if (failure)
        std::rethrow_exception(failure);
    return confirmed;
}

} // namespace quillet
