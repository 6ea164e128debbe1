/*
 * Runs a print job on a borrowed QPrinter. BeginDoc opens a painter on the printer and puts a
 * canvas over it, the drawing goes through PageCanvas, NewPage moves on, and EndDoc or Abort
 * closes the job. The canvas refers to the painter, so it is released first on either way out.
 * Failures pass through Fail, which drops the job and raises a message in the interface language,
 * encoded as CP1251.
 */
#include "platform/gui/qt_printer.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/message_error.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_text.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace quillet {

namespace {

    // Why the printer gave up, as far as it can be told: QPrinter keeps no
    // reason of its own. A PDF file that cannot be written is asked again the
    // way the print dialog checks it, without truncating or leaving a file.
    std::string Reason(const QPrinter &printer)
    {
        const QString file = printer.outputFileName();
        if (!file.isEmpty()) {
            QFile probe(file);
            // Asked before open(), which creates a missing file: afterwards the probe's own file
            // could not be told from one already there.
            const bool existed = probe.exists();
            QString why;
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
                why = probe.errorString();
            } else {
                probe.close();
                if (!existed)
                    probe.remove();
                why = RussianUI ? QString::fromUtf8("файл не записан")
                                : QStringLiteral("the file was not written");
            }
            // The two-argument arg() substitutes both in one pass, so a "%2" within the file name
            // stays as it is.
            return QStringToCp1251(QStringLiteral("\"%1\": %2").arg(file, why));
        }
        const QString name = printer.printerName().isEmpty()
            ? (RussianUI ? QString::fromUtf8("принтер по умолчанию")
                         : QStringLiteral("the default printer"))
            : QStringLiteral("\"%1\"").arg(printer.printerName());
        if (printer.printerState() == QPrinter::Aborted)
            return QStringToCp1251(name
                + (RussianUI ? QString::fromUtf8(": задание прервано")
                             : QStringLiteral(": the job was aborted")));
        return QStringToCp1251(name
            + (RussianUI ? QString::fromUtf8(": задание не принято")
                         : QStringLiteral(": the job was refused")));
    }

} // namespace

t_qtprinter::t_qtprinter(QPrinter &printer)
    : m_printer(printer)
{
}

t_qtprinter::~t_qtprinter()
{
    Abort();
}

int t_qtprinter::Copies() const
{
    return m_printer.copyCount();
}

void t_qtprinter::SetCopies(int copies)
{
    m_printer.setCopyCount(std::max(1, copies));
}

void t_qtprinter::SetTitle(std::string_view title)
{
    m_printer.setDocName(Cp1251ToQString(title));
}

t_pagemetrics t_qtprinter::PageMetrics() const
{
    const QRect paper = m_printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = m_printer.pageRect(QPrinter::DevicePixel).toRect();
    return { page.left() - paper.left(), page.top() - paper.top(), paper.height() };
}

void t_qtprinter::Fail(const char *english, const char *russian)
{
    // The reason is read first, because Abort() on an active job can itself change the printer's
    // state.
    const std::string reason = Reason(m_printer);
    Abort();
    // Only the prefix is converted: the literals are UTF-8, while reason is already CP1251.
    RaiseMessageError(Utf8ToCp1251(RussianUI ? russian : english) + reason);
}

void t_qtprinter::BeginDoc()
{
    // A job still open is cancelled, not finished, before the new one starts.
    Abort();
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_printer)) {
        m_painter.reset();
        Fail("The print job was not started: ", "Печать не началась: ");
    }
    m_canvas = std::make_unique<t_qtcanvas>(*m_painter);
}

void t_qtprinter::NewPage()
{
    if (!m_painter || !m_printer.newPage())
        Fail("A new page was not started: ", "Новая страница не начата: ");
}

void t_qtprinter::EndDoc()
{
    m_canvas.reset();
    // Without an open job this is false, so EndDoc before BeginDoc fails too. The printer's state
    // is checked only after end(), which is what completes the output.
    const bool ended = m_painter && m_painter->end();
    m_painter.reset();
    if (!ended || m_printer.printerState() == QPrinter::Error)
        Fail("The print job was not finished: ", "Печать не завершена: ");
}

void t_qtprinter::Abort()
{
    m_canvas.reset();
    if (m_painter && m_painter->isActive()) {
        // Cancelled while the painter is still active, so that end() closes a dropped job instead
        // of completing it. With no active painter, Abort() leaves the printer alone and can be
        // called repeatedly.
        m_printer.abort();
        m_painter->end();
    }
    m_painter.reset();
}

Canvas &t_qtprinter::PageCanvas()
{
    if (!m_canvas)
        throw std::logic_error("no print job is open");
    return *m_canvas;
}

QPrinter &SharedPrinter()
{
    // Never destroyed: a printer outliving the application object would be
    // torn down after the Qt data it uses.
    static auto *const printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

} // namespace quillet
