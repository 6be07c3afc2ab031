#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class WindowSystem;

// The skin chooser: lists the skin folders, previews one, applies one on a double click.
class skinSelect_FORM : public QWidget
{
    Q_OBJECT
public:
    // windowSystem keeps it out of the task bar.
    explicit skinSelect_FORM(WindowSystem &windowSystem);

    // What a preview reads: the skin folders, and the bar shown for a skin without its own.
    void setPreviewSource(const QString &skinPath, const QPixmap &builtInBar);
    // With several folders of skin folders, a skin is read from the first that holds it.
    void setPreviewSource(const QStringList &skinFolders, const QPixmap &builtInBar);
    // The creation reaction: lists the skin folders in skinFolder once.
    void Form_Load(const QString &skinFolder);
    // The same over several folders, each name once (SkinFolderList).
    void Form_Load(const QStringList &skinFolders);
    // Previews the selected skin and fits the window to the preview.
    void skinList_LST_Click();
    // Asks for the selected skin to be applied.
    void skinList_LST_DblClick();

    QLabel *Label1[3] = {nullptr, nullptr, nullptr};
    QListWidget *skinList_LST = nullptr;
    QLabel *bar_PCT = nullptr;
    QLabel *facePreview_PCT = nullptr;

signals:
    void skinChosen(const QString &name);
    // One entry for the log.
    void logEntry(const QString &entry);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedSkin() const;
    void fitToPreview();
    // A picture that is there but cannot be shown is logged; a missing one is not.
    void logRefused(const QString &skin, const QString &file, const QString &problem);

    WindowSystem &m_windowSystem;
    QStringList m_skinFolders;
    QPixmap m_builtInBar;
};
