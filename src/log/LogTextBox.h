#pragma once

#include <QPlainTextEdit>

// The log's text box. Entries bring their own CR LF line ends; each line is kept as one
// paragraph of the document, so appending never rewrites what is there, and the text is
// given back (and copied) with CR LF exactly as it was written.
class LogTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit LogTextBox(QWidget *parent = nullptr);

    void append(const QString &entry);
    QString text() const;

    static QString withLineEnds(QString raw);

protected:
    QMimeData *createMimeDataFromSelection() const override;
};
