/*
 * Stores log text as document paragraphs and converts it back to CR LF on the way out. Entries
 * enter through append; text() and the clipboard copy both leave through withLineEnds, so they
 * agree on line ends.
 */
#include "log/LogTextBox.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

LogTextBox::LogTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void LogTextBox::append(const QString &entry)
{
    QString text = entry;
    // CR LF must go first: the other order would turn each pair into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A separate cursor keeps the insertion from replacing what the user has selected.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // The caret at the end brings the newest entry into view.
    setTextCursor(cursor);
}

QString LogTextBox::withLineEnds(QString raw)
{
    // Qt's raw and selected text mark a paragraph's end with U+2029, not LF.
    raw.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    raw.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return raw;
}

QString LogTextBox::text() const
{
    return withLineEnds(document()->toRawText());
}

QMimeData *LogTextBox::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(withLineEnds(textCursor().selectedText()));
    return data;
}
